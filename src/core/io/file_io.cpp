/*
 * Reads whole files or their first bytes into byte vectors, and saves a file by writing a
 * temporary file beside it and renaming that over the target. AtomicFileWriter owns the temporary
 * file from construction: write appends to it, commit syncs, closes and renames it, and abandon or
 * the destructor closes and deletes it. A writer never committed therefore leaves the target as it
 * was.
 */
#include "core/io/file_io.h"

#include "core/io/atomic_file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace kentra {

ReadStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadStatus::NotFound : ReadStatus::CannotOpen;
    struct stat st {};
    // fstat on the opened descriptor, so the type and size checked belong to the file actually
    // read; anything but a regular file is CannotOpen.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadStatus::CannotOpen;
    }
    if (uint64_t(st.st_size) > maxBytes) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR) continue;
        // 0 is end of file; a short read loops for the rest.
        if (r <= 0) break;
        got += size_t(r);
    }
    ::close(fd);
    out.resize(got); // a file that shrank meanwhile is read as far as it goes
    return ReadStatus::Ok;
}

ReadProblem unreadableReason(const std::string& path, uint64_t maxBytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadProblem::Missing : ReadProblem::Unreadable;
    if (S_ISDIR(st.st_mode)) return ReadProblem::Folder;
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > maxBytes) return ReadProblem::TooLarge;
    // Also reached for a regular file within maxBytes whose read failed for another reason.
    return ReadProblem::Unreadable;
}

static std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    // Examples: "a/b.kd" gives "a", "/b.kd" gives "/", and "b.kd" gives ".".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

static bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        ssize_t w = ::write(fd, p, size);
        if (w < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin.
        if (w <= 0) return false;
        p += w;
        size -= size_t(w);
    }
    return true;
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path) {
    const std::string folder = folderOf(path);
    const std::string base =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
        // The name is ".<base>.<16 hex digits>.tmp" in the target's own folder, because rename
        // replaces a file atomically only within one file system.
        tmp_ = folder + "/." + base + suffix;
        // O_EXCL never opens an existing file, so a name clash only costs a new random suffix; any
        // other error ends the attempts.
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) return;
    // Keep the permissions of a file being replaced.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

void AtomicFileWriter::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(tmp_.c_str());
    fd_ = -1;
}

bool AtomicFileWriter::write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    // A failed write deletes the temporary file, so every later write and the commit fail too.
    if (!writeAll(fd_, data, size)) abandon();
    return fd_ >= 0;
}

ReadStatus AtomicFileWriter::commit() {
    if (fd_ < 0) return ReadStatus::WriteError;
    // The data reaches the disk before the rename makes it the target; a failed close also fails
    // the save.
    bool ok = ::fdatasync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (!ok || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp_.c_str());
        return ReadStatus::WriteError;
    }
    // Syncing the folder makes the rename itself durable; if this fails, the result is still Ok.
    int dfd = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ReadStatus::Ok;
}

ReadStatus saveFileAtomic(const std::string& path, const void* data, size_t size) {
    AtomicFileWriter out(path);
    if (!out.write(data, size)) return ReadStatus::WriteError;
    return out.commit();
}

bool readFileHead(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out, bool& whole) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // One byte past maxBytes tells whether the file goes on. With maxBytes 4, a 5-byte file reads
    // 5, sets whole to false and keeps 4 bytes.
    out.resize(maxBytes + 1);
    size_t got = std::fread(out.data(), 1, out.size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return false;
    whole = got <= maxBytes;
    out.resize(std::min(got, maxBytes));
    return true;
}

} // namespace kentra
