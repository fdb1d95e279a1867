#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace zq {

namespace {

// A write may accept only part of the data, so the loop moves on by what was taken and repeats a
// call interrupted by a signal.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// "a/b" gives "a", "/x" gives "/", and a bare "x" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

// Follows links, so a link to nothing counts as absent, and a folder counts as present.
bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    struct stat st;
    // An existing folder is success; a file of that name is not.
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    // Starts at 1 to skip a leading slash: "/a/b/c" makes "/a" and "/a/b" here and the full path
    // last.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        const std::string level = path.substr(0, pos);
        if (!FileExists(level) && !CreateFolder(level)) return false;
    }
    return CreateFolder(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
}

ReadStatus ReadFileStatus(const std::string& path, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kUnreadable;
    // Straight into a buffer of the file's size, one byte more to meet the end in the next read; a file
    // that grows meanwhile, or one that tells no size, still reads to its end.
    struct stat st;
    const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    out.resize(sized ? size_t(st.st_size) + 1 : 8192);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return ReadStatus::kUnreadable;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return ReadStatus::kRead;
}

namespace {

// The file a path names once symbolic links in its last part are followed; it need not exist yet.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A missing target is accepted, since the file may be about to be created.
        if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        // One byte more than the link needs, because readlink cuts off silently: a completely
        // filled buffer is taken as truncated and refused.
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || size_t(n) >= link.size()) return false;
        link.resize(size_t(n));
        // A relative link counts from its own folder: "/d/a" pointing to "b" becomes "/d/b".
        target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
    }
    return false;  // a loop of links
}

// Temporaries of `target` ("<name>.tmp<pid>_<n>") left by a save that was killed midway: removed when their
// process is gone. A living process's (this one's other threads included) may still be writing.
void RemoveStaleTemporaries(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const size_t underscore = rest.find('_');
        auto number = [](const std::string& text, size_t most) {
            return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
        };
        if (underscore == std::string::npos || !number(rest.substr(0, underscore), 9) ||
            !number(rest.substr(underscore + 1), 10))
            continue;
        const pid_t pid = pid_t(std::stol(rest.substr(0, underscore)));
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = FolderOf(target) + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    static std::atomic<unsigned> counter{0};
    // Written where a link points, so the link stays and the temporary shares the target's folder.
    std::string target;
    if (!FollowLinks(path, target)) return false;
    struct stat old;
    const bool hadFile = ::stat(target.c_str(), &old) == 0;
    if (hadFile && !S_ISREG(old.st_mode)) return false;
    // The rename would replace even a file the user may not write.
    if (hadFile && ::access(target.c_str(), W_OK) != 0) return false;

    RemoveStaleTemporaries(target);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, content.data(), content.size());
    if (ok && hadFile) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace zq
