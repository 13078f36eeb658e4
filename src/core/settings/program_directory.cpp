/*
 * Finds the folder the program reads its data and settings from, and keeps a per-user copy of the
 * shipped data up to date. resolveProgramDirectory tries a folder recorded in the registry first.
 * It then seeds the per-user XDG data folder from the shipped data (the executable's folder or the
 * installed share folder) and uses that folder. Only after both does it fall back to the shipped
 * folder itself. A folder counts as holding data when the marker file is a regular file in it, and
 * seeding never overwrites a file whose time is as new as its source's.
 */
#include "core/settings/program_directory.h"

#include "core/io/file_io.h"
#include "core/settings/environment_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <system_error>

namespace kentra {

namespace fs = std::filesystem;

#ifndef KENTRA_DATA_FROM_BIN
// Relative to the executable's folder: for an executable in /usr/bin this normalizes to
// /usr/share/kentra.
#define KENTRA_DATA_FROM_BIN "../share/kentra"
#endif

bool holdsDataFiles(const std::string& dir) {
    if (dir.empty()) return false;
    std::error_code ec;
    // The error-code overload makes an unreadable folder count as not holding data instead of
    // throwing.
    return fs::is_regular_file(fs::path(dir) / kDataMarkerFile, ec);
}

bool isWritableFolder(const std::string& dir) {
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec)) return false;
    // access() says yes to root on a read-only mount; creating a file says what really happens.
    std::random_device rd;
    std::string probe = (fs::path(dir) / (".kentra-probe-" + std::to_string(rd()))).string();
    // O_EXCL makes creation fail when a file of that name already exists, so a name clash gives
    // false rather than a later unlink of a file this call did not create.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::string userProgramDirectory(const EnvLookup& env) {
    std::string data = userDataHome(env);
    return data.empty() ? std::string() : data + "/kentra";
}

bool seedDataFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (!fs::is_directory(to, ec)) return false;
    bool ok = true;
    // Iteration stops at the first error from opening or advancing, and that error makes the final
    // result false.
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        fs::path target = fs::path(to) / e.path().filename();
        std::error_code ec2;
        // Links are skipped before the directory test, because is_directory follows links and
        // would otherwise descend into linked folders.
        if (e.is_symlink(ec2)) continue;
        if (e.is_directory(ec2)) {
            // The recursive call comes first, so every subfolder is still seeded after an earlier
            // failure.
            ok = seedDataFolder(e.path().string(), target.string()) && ok;
            continue;
        }
        if (!e.is_regular_file(ec2)) continue;
        fs::perms p = e.status(ec2).permissions();
        // Any execute bit marks the file as a program rather than data, and it is left behind.
        if ((p & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none)
            continue;
        auto sourceTime = e.last_write_time(ec2);
        if (ec2) {
            ok = false;
            continue;
        }
        if (fs::exists(target, ec2)) {
            auto targetTime = fs::last_write_time(target, ec2);
            // A target as new as its source or newer is kept as the user's; when the target's time
            // cannot be read, the file is copied again.
            if (!ec2 && targetTime >= sourceTime) continue;
        }
        // Through a temporary file: a copy cut short (a full disk) must not stay behind as a
        // newer file, which later starts would keep as the user's own change.
        std::vector<uint8_t> bytes;
        if (readWholeFile(e.path().string(), bytes) != ReadStatus::Ok ||
            saveFileAtomic(target.string(), bytes) != ReadStatus::Ok) {
            ok = false;
            continue;
        }
        // Keep the source's time, so that only files the user changes count as newer later.
        fs::last_write_time(target, sourceTime, ec2);
    }
    return ok && !ec;
}

std::string installedDataDirectory(const std::string& exeDir) {
    if (exeDir.empty()) return {};
    // lexically_normal folds the ".." without touching the disk, so the result may name a folder
    // that does not exist; holdsDataFiles then rejects it.
    const std::string dir = (fs::path(exeDir) / KENTRA_DATA_FROM_BIN).lexically_normal().string();
    return holdsDataFiles(dir) ? dir : std::string();
}

std::string shippedDataFolder(const std::string& exeDir) {
    // A build tree holds the data beside its executable, and that wins over an installed share
    // folder.
    if (holdsDataFiles(exeDir)) return exeDir;
    return installedDataDirectory(exeDir);
}

ProgramDirectory resolveProgramDirectory(const std::string& exeDir, Registry& registry,
                                         const EnvLookup& env) {
    const std::string user = userProgramDirectory(env);
    const std::string recorded = registry.readString(kRegCommon, kRegDefaultDir);
    // Earlier versions recorded the per-user folder itself; that one is still refreshed below.
    if (!recorded.empty() && recorded != user && holdsDataFiles(recorded))
        return {recorded, ProgramDirectory::Source::Registry};

    const std::string shipped = shippedDataFolder(exeDir);
    if (!user.empty()) {
        // The seeding result is not checked: the per-user folder is used whenever it ends up
        // holding the marker file, even if some files failed to copy.
        if (!shipped.empty()) seedDataFolder(shipped, user);
        if (holdsDataFiles(user)) return {user, ProgramDirectory::Source::UserFolder};
    }
    // Example: with neither XDG_DATA_HOME nor HOME set the user folder is empty, so the shipped
    // folder is returned, or the executable's folder when there is none.
    return {shipped.empty() ? exeDir : shipped, ProgramDirectory::Source::Fallback};
}

ProgramPaths programPaths(const std::string& programDir, const Registry& registry) {
    ProgramPaths p;
    p.programDirectory = programDir;
    p.settingsFile = settingsFilePath(programDir, settings::kEnvironmentIni);
    p.registryFile = registry.path();
    p.designFolder = (fs::path(programDir) / kDesignFolderName).string();
    p.uploadFolder = (fs::path(programDir) / kUploadFolderName).string();
    return p;
}

} // namespace kentra
