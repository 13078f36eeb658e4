#pragma once
// Where the user guide is: the documentation folder beside the program's executable folder
// (share/doc/kentra of an installation; a build tree copies docs/ to the same relative place).
#include <string>

namespace kentra {

inline constexpr char kUserGuideFileName[] = "user-guide.md";

// The documentation folder for an executable in exeDir (it need not exist).
std::string documentationDirectory(const std::string& exeDir);
// The user guide's path; empty when it is not there.
std::string userGuideFile(const std::string& exeDir);

} // namespace kentra
