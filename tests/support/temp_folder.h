#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zq::test {

// A fresh folder under /tmp, removed with everything in it when the object goes.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }  // ends with '/'
    std::string operator/(const std::string& name) const { return m_path + name; }

    void Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;  // empty when missing
    std::vector<std::string> Names(const std::string& sub = "") const;  // sorted entries of a folder

private:
    std::string m_path;
};

// Sets (or unsets, with nullopt) an environment variable for the object's lifetime.
class CScopedEnv {
public:
    CScopedEnv(std::string name, const std::optional<std::string>& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace zq::test
