#pragma once
#include <string>

namespace zq {

// The client's single-instance lock: an advisory lock on "<runtime dir>/<name>.lock", the folder of the hall
// link's socket (so one user's clients share it, and a test that gives each client a runtime folder of its own
// can run several). The lock ends with the process, however it ends.
class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    enum class Result { kAcquired, kHeldElsewhere, kFailed };
    // kHeldElsewhere: another live process holds the lock. kFailed: the folder or file is unusable (`error`).
    Result Acquire(const std::string& name, std::string& error);
    void Release();
    bool Held() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace zq
