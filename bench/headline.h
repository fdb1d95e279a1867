#pragma once
// The headline lines a benchmark ends with, "name: value" in plain text. A figure is never faked: one that
// could not be measured gets a line naming it and why, without the "name: value" form, so nothing reading
// the headlines takes it for a result.
#include <cmath>
#include <cstdio>
#include <string>

namespace zq::bench {

class CHeadlines {
public:
    // Prints the figure; a negative or non-finite value is no figure and counts as Missing.
    void Figure(const char* name, double value, const char* format = "%.2f", const std::string& reason = "no figure") {
        if (!std::isfinite(value) || value < 0) {
            Missing(name, reason);
            return;
        }
        std::printf("%s: ", name);
        std::printf(format, value);
        std::printf("\n");
    }
    // Measured and failed: the run ends non-zero (after the other headlines).
    void Missing(const char* name, const std::string& reason) {
        std::printf("%s not measured - %s\n", name, reason.c_str());
        m_failed = true;
    }
    // Cannot be measured on this machine (a program or tool is not there): said, and not a failure.
    void Skipped(const char* name, const std::string& reason) { std::printf("%s skipped - %s\n", name, reason.c_str()); }
    int ExitCode() const { return m_failed ? 1 : 0; }

private:
    bool m_failed = false;
};

}  // namespace zq::bench
