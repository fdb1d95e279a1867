#pragma once

namespace zq {

// SIGTERM and SIGINT as a readable descriptor, so that a quit request arrives on the UI thread like any other
// event. Open blocks both signals in the calling thread (call it before any other thread starts, so that they
// inherit the mask) and ignores SIGPIPE; -1 when the platform cannot.
class CQuitSignals {
public:
    CQuitSignals() = default;
    ~CQuitSignals();
    CQuitSignals(const CQuitSignals&) = delete;
    CQuitSignals& operator=(const CQuitSignals&) = delete;

    int Open();
    int Fd() const { return m_fd; }
    // Drains what is waiting; true when at least one signal came.
    bool Take();

private:
    int m_fd = -1;
};

}  // namespace zq
