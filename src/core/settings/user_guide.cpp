/*
 * Derives the documentation folder from the executable's folder through a fixed relative path, and
 * reports the user guide only when it is a regular file there.
 */
#include "core/settings/user_guide.h"

#include <filesystem>
#include <system_error>

namespace kentra {

namespace fs = std::filesystem;

#ifndef KENTRA_DOC_FROM_BIN
#define KENTRA_DOC_FROM_BIN "../share/doc/kentra"
#endif

std::string documentationDirectory(const std::string& exeDir) {
    if (exeDir.empty()) return {};
    // Purely lexical: for an executable in /usr/bin this gives /usr/share/doc/kentra whether or
    // not that folder exists.
    return (fs::path(exeDir) / KENTRA_DOC_FROM_BIN).lexically_normal().string();
}

std::string userGuideFile(const std::string& exeDir) {
    const std::string dir = documentationDirectory(exeDir);
    if (dir.empty()) return {};
    const fs::path guide = fs::path(dir) / kUserGuideFileName;
    std::error_code ec;
    return fs::is_regular_file(guide, ec) ? guide.string() : std::string();
}

} // namespace kentra
