/*
 * Keeps undo and redo history as whole serialized VelLayer states appended to two scratch files,
 * with only each state's start offset held in memory. storeStep appends the current layer to the
 * undo file and empties the redo side. undo and redo both go through step, which reads the newest
 * state from one file, appends the live layer to the other, swaps the read content in and
 * truncates the source file back to that state's start. Each state runs from its offset to the
 * next offset, or to the end of the file for the newest.
 */
#include "core/document/undo_store.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/document/vel_layer.h"
#include "core/io/bin_reader.h"
#include "core/io/bin_writer.h"

namespace kentra {

// O_TRUNC makes a reopened file start empty, and mode 0600 gives read and write to the owner only.
static int openScratch(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// Returns -1 both for a closed descriptor and for a failed fstat, so callers treat any negative
// size as failure.
static int64_t sizeOf(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

static bool writeAt(int fd, const std::vector<uint8_t>& bytes, int64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + int64_t(done)));
        // pwrite may write fewer bytes than asked, so the loop resumes at the first unwritten
        // byte. A signal interruption is retried, and any other error or a zero-byte write fails
        // the whole write.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

static bool readAt(int fd, std::vector<uint8_t>& bytes, int64_t offset, size_t size) {
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        ssize_t r = ::pread(fd, bytes.data() + done, size - done, off_t(offset + int64_t(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

// Appends the layer as one state; on a failed write the file is cut back to where it was.
static bool appendState(int fd, const VelLayer& layer, std::vector<int64_t>& offsets) {
    // The state goes at the current end of the file, and that offset becomes its recorded start.
    int64_t end = sizeOf(fd);
    if (end < 0) return false;
    BinWriter w;
    layer.write(w);
    if (!writeAt(fd, w.buffer(), end)) {
        // A partial state left behind (truncation failing too) is cut off by the next
        // truncation at an older offset; no offset points at it.
        [[maybe_unused]] int cut = ::ftruncate(fd, off_t(end));
        return false;
    }
    // The offset is recorded only after the whole state is written, so no offset ever marks a
    // partial state.
    offsets.push_back(end);
    return true;
}

undodata::undodata() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kentra-undo-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // On failure the paths stay empty and both descriptors stay -1, so ok() is false and the
    // destructor removes nothing.
    if (!::mkdtemp(buf.data())) return;
    folder_ = buf.data();
    undoPath_ = folder_ + "/temp.und";
    redoPath_ = folder_ + "/temp.rnd";
    undoFd_ = openScratch(undoPath_);
    redoFd_ = openScratch(redoPath_);
}

undodata::~undodata() {
    if (undoFd_ >= 0) ::close(undoFd_);
    if (redoFd_ >= 0) ::close(redoFd_);
    if (!undoPath_.empty()) ::unlink(undoPath_.c_str());
    if (!redoPath_.empty()) ::unlink(redoPath_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
}

int64_t undodata::undoFileSize() const {
    return sizeOf(undoFd_);
}
int64_t undodata::redoFileSize() const {
    return sizeOf(redoFd_);
}

void undodata::clear() {
    // If truncation fails, reopening with O_TRUNC empties the file instead. If that also fails,
    // the descriptor becomes -1 and ok() turns false.
    if (undoFd_ >= 0 && ::ftruncate(undoFd_, 0) != 0) {
        ::close(undoFd_);
        undoFd_ = openScratch(undoPath_);
    }
    if (redoFd_ >= 0 && ::ftruncate(redoFd_, 0) != 0) {
        ::close(redoFd_);
        redoFd_ = openScratch(redoPath_);
    }
    undoOffsets_.clear();
    redoOffsets_.clear();
}

bool undodata::storeStep(const VelLayer& layer) {
    if (!ok()) return false;
    if (!appendState(undoFd_, layer, undoOffsets_)) return false;
    // A new edit makes every redo state stale.
    redoOffsets_.clear();
    return ::ftruncate(redoFd_, 0) == 0;
}

bool undodata::step(VelLayer& layer, int fromFd, std::vector<int64_t>& fromOffsets, int toFd,
                    std::vector<int64_t>& toOffsets) {
    if (!ok() || fromOffsets.empty()) return false;
    const int64_t p = fromOffsets.back();
    const int64_t end = sizeOf(fromFd);
    // Example: with offsets {0, 5000} and a 9000-byte file, the newest state is the 4000 bytes at
    // 5000. A file shorter than its last offset is refused.
    if (end < p) return false;
    std::vector<uint8_t> bytes;
    if (!readAt(fromFd, bytes, p, size_t(end - p))) return false;
    BinReader r(bytes);
    VelLayer restored;
    if (!restored.read(r)) return false;
    // The live layer is saved to the other file before its content is replaced, so a failed save
    // leaves both the layer and the source file unchanged.
    if (!appendState(toFd, layer, toOffsets)) return false;
    layer.takeContent(std::move(restored));
    fromOffsets.pop_back();
    // Cutting the file at p drops the consumed state, so the next-older state becomes the file's
    // tail.
    return ::ftruncate(fromFd, off_t(p)) == 0;
}

// Undo moves a state from the undo file to the redo file; redo moves it the other way.
bool undodata::undo(VelLayer& layer) {
    return step(layer, undoFd_, undoOffsets_, redoFd_, redoOffsets_);
}
bool undodata::redo(VelLayer& layer) {
    return step(layer, redoFd_, redoOffsets_, undoFd_, undoOffsets_);
}

} // namespace kentra
