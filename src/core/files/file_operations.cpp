/*
 * Carries out the file manager's renames, folder creation and moves to the trash on Linux, using
 * renameat2 with RENAME_NOREPLACE so an existing target is not replaced. Every user-typed name
 * passes checkTypedName first, and existingNameNoCase catches names that differ only in case
 * before a rename or a new folder. moveToTrash follows the desktop trash layout: it reserves a
 * name by creating the .trashinfo file exclusively, then moves the entry into files/, removing the
 * info file again when the move fails.
 */
#include "core/files/file_operations.h"

#include "core/settings/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kentra {

namespace {

// Counted in bytes, not characters.
constexpr size_t kMaxNameBytes = 255;

bool present(const fs::path& p) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present; any error counts as absent.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

fs::path normalised(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
    // A trailing separator leaves an empty filename, which is dropped: "/a/b/" becomes "/a/b",
    // while "/" stays as it is.
    if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
    return p;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool within(const fs::path& inner, const fs::path& outer) {
    // /a/b/c is within /a/b, but /a/bc is not, because "bc" differs from "b"; empty components of
    // outer are skipped.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Renames without replacing: the kernel refuses when the target exists. File systems that do not
// know the flag get a check just before an ordinary rename.
FileOpResult renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return FileOpResult::Ok;
    if (errno == EEXIST) return FileOpResult::Exists;
    // Only EINVAL and ENOSYS, which mean the flag is not supported, fall back to the check and the
    // plain rename.
    if (errno != EINVAL && errno != ENOSYS) return FileOpResult::Failed;
    if (present(to)) return FileOpResult::Exists;
    return ::rename(from.c_str(), to.c_str()) == 0 ? FileOpResult::Ok : FileOpResult::Failed;
}

FileOpResult renameEntry(const fs::path& folder, const std::string& from, std::string_view to) {
    // A bad new name is reported before a missing source.
    if (checkTypedName(to) != NameCheck::Ok) return FileOpResult::BadName;
    if (checkTypedName(from) != NameCheck::Ok || !present(folder / from)) return FileOpResult::NotFound;
    if (from == to) return FileOpResult::Ok;
    // Names differing only in case count as one, as on the Windows file systems the designs
    // come from: another entry so spelled blocks the name.
    const std::string taken = existingNameNoCase(folder.string(), to);
    // A match that is the source itself, as in "Cloth" to "CLOTH", lets a case-only rename
    // through.
    if (!taken.empty() && taken != from) return FileOpResult::Exists;
    return renameNoReplace(folder / from, folder / std::string(to));
}

std::string percentEncoded(const std::string& path) {
    // Letters, digits and "/-_.~" stay; every other byte becomes % and two uppercase hex digits,
    // so a space becomes %20.
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried; writing zero bytes counts as failure so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

NameCheck checkTypedName(std::string_view name) {
    if (name.empty()) return NameCheck::Empty;
    if (name.size() > kMaxNameBytes) return NameCheck::TooLong;
    if (name == "." || name == "..") return NameCheck::BadCharacters;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return NameCheck::BadCharacters;
    return NameCheck::Ok;
}

std::string childPath(const std::string& folder, std::string_view name) {
    if (checkTypedName(name) != NameCheck::Ok) return {};
    return (fs::path(folder) / std::string(name)).string();
}

std::string existingNameNoCase(const std::string& folder, std::string_view name) {
    if (checkTypedName(name) != NameCheck::Ok) return {};
    // The exact spelling wins without reading the folder.
    if (present(fs::path(folder) / std::string(name))) return std::string(name);
    const std::string folded = foldCase(name);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // An unreadable folder or an error while iterating reads as "no such name".
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        if (foldCase(entry) == folded) return entry;
    }
    return {};
}

FileOpResult renameInFolder(const std::string& folder, std::string_view from, std::string_view to) {
    return renameEntry(fs::path(folder), std::string(from), to);
}

FileOpResult renameFolder(const std::string& path, std::string_view newName, std::string* newPath) {
    const fs::path p = normalised(path);
    // The root, or a path with no parent, is never renamed.
    if (p == p.root_path() || !p.has_parent_path()) return FileOpResult::Refused;
    std::error_code ec;
    // symlink_status means a link to a folder is not treated as a folder here.
    if (!fs::is_directory(fs::symlink_status(p, ec))) return FileOpResult::NotFound;
    const FileOpResult r = renameEntry(p.parent_path(), p.filename().string(), newName);
    // newPath is filled only on success.
    if (r == FileOpResult::Ok && newPath) *newPath = (p.parent_path() / std::string(newName)).string();
    return r;
}

FileOpResult makeFolder(const std::string& folder, std::string_view name) {
    if (checkTypedName(name) != NameCheck::Ok) return FileOpResult::BadName;
    // Any case variant of the name blocks it.
    if (!existingNameNoCase(folder, name).empty()) return FileOpResult::Exists;
    std::error_code ec;
    const bool made = fs::create_directory(fs::path(folder) / std::string(name), ec);
    if (ec) return FileOpResult::Failed;
    // create_directory returning false without an error means the folder appeared meanwhile.
    return made ? FileOpResult::Ok : FileOpResult::Exists;
}

std::string trashFolder(const EnvLookup& env) {
    const std::string data = userDataHome(env);
    // No user data folder means no trash.
    if (data.empty()) return {};
    return (fs::path(data) / "Trash").string();
}

FileOpResult moveToTrash(const std::string& path, const EnvLookup& env, std::time_t now) {
    const fs::path p = normalised(path);
    if (!present(p)) return FileOpResult::NotFound;
    if (p == p.root_path() || !p.has_parent_path()) return FileOpResult::Refused;
    const std::string trashText = trashFolder(env);
    if (trashText.empty()) return FileOpResult::Failed;
    const fs::path trash = normalised(trashText);
    std::error_code ec;
    const fs::path realTrash = fs::weakly_canonical(trash, ec);
    const fs::path realPath = fs::weakly_canonical(p, ec);
    // Refused when the trash lies inside the path, as written or after resolving links, or when
    // the path lies inside the trash. Trashing /home/u/.local would carry
    // /home/u/.local/share/Trash into itself.
    if (within(trash, p) || within(realTrash, realPath) || within(p, trash)) return FileOpResult::Refused;

    const fs::path files = trash / "files", info = trash / "info";
    fs::create_directories(files, ec);
    fs::create_directories(info, ec);
    if (!fs::is_directory(files) || !fs::is_directory(info)) return FileOpResult::Failed;

    std::tm tm{};
    char date[32] = "";
    // If the local time cannot be made, the deletion date is left empty.
    if (localtime_r(&now, &tm)) std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    const std::string record =
        "[Trash Info]\nPath=" + percentEncoded(p.string()) + "\nDeletionDate=" + date + "\n";

    const std::string base = p.filename().string();
    // Tries base, then base.2, base.3 and so on up to base.9999.
    for (int k = 1; k < 10000; ++k) {
        const std::string name = k == 1 ? base : base + "." + std::to_string(k);
        const fs::path infoFile = info / (name + ".trashinfo");
        // The info file is created exclusively first: it reserves the name in the trash.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return FileOpResult::Failed;
        }
        const bool written = writeAll(fd, record);
        ::close(fd);
        // The reservation is dropped when the record could not be written, or when files/ already
        // has that name, which moves on to the next number.
        if (!written || present(files / name)) {
            ::unlink(infoFile.c_str());
            if (!written) return FileOpResult::Failed;
            continue;
        }
        const fs::path target = files / name;
        int rc = ::renameat2(AT_FDCWD, p.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        // The same fallback as renameNoReplace, for file systems without the flag.
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS) && !present(target))
            rc = ::rename(p.c_str(), target.c_str());
        if (rc == 0) return FileOpResult::Ok;
        const int error = errno;
        ::unlink(infoFile.c_str());
        // Only a target that appeared meanwhile tries the next name; other errors, such as the
        // trash being on another file system, fail.
        if (error != EEXIST) return FileOpResult::Failed;
    }
    return FileOpResult::Failed;
}

std::string folderToDelete(const std::string& linePath, const std::string& currentFolder) {
    const fs::path line = normalised(linePath), current = normalised(currentFolder);
    // If the current folder is the line's folder or lies below it, the current folder is returned
    // instead: line /d with current /d/a gives /d/a.
    return within(current, line) ? current.string() : line.string();
}

} // namespace kentra
