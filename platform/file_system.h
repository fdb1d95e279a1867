#pragma once
#include <string>

namespace zq {

// The few file-system operations the core needs; a Windows port reimplements this file.
bool FileExists(const std::string& path);  // a file or a folder
// One level only: the parent must exist. True when the folder exists afterwards.
bool CreateFolder(const std::string& path);
// Every missing level of the path (for the machine-wide folders the platform owns).
bool CreateFolders(const std::string& path);

enum class ReadStatus { kRead, kMissing, kUnreadable };
// Whole file into out; tells a file that does not exist from one that exists but cannot be read (out is
// then empty).
ReadStatus ReadFileStatus(const std::string& path, std::string& out);
// Whole file into out; false when it cannot be read (out is then empty).
inline bool ReadWholeFile(const std::string& path, std::string& out) {
    return ReadFileStatus(path, out) == ReadStatus::kRead;
}
// Replaces the file in one step: a temporary file in the same folder is written, flushed to disk
// and renamed over the target, so a crash leaves either the old or the new content, never a mix.
// A symbolic link is followed and its target rewritten (the link stays). An existing file keeps its
// permission bits; one the user may not write, or that is not a regular file, is refused. Temporaries of
// the same target that a killed save left behind are removed first.
bool WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace zq
