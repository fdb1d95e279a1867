#pragma once
#include <string>

namespace zq {

// The program folder, always ending with '/': ZQ_PROGRAM_FOLDER when set (with or without the
// trailing '/'), else the executable's folder when it is writable (a portable install), else
// ${XDG_DATA_HOME:-~/.local/share}/zq/ (created when missing). Unlike the original platform the
// path is not lower-cased: file names here are case-sensitive.
std::string ProgramFolder();
// The same choice for a given executable folder (no override); used by ProgramFolder.
std::string ProgramFolderFrom(const std::string& exeFolder);

// The running executable's folder with a trailing '/', empty when it cannot be told.
std::string ExecutableFolder();

// The machine-wide fallback folder ${XDG_CONFIG_HOME:-~/.config}/zq/, where bare ini names
// ("common", "registry.ini") live. Not created here: writers create it.
std::string ConfigFallbackFolder();

}  // namespace zq
