/*
 * Keeps crash-recovery copies in one folder, where each program's files are named by an owner tag
 * (pid and random hex) with .lock, .trc and .rec endings. RecoveryLock::acquire creates the
 * owner's lock file and holds a flock on it. writeRecoveryCopy then saves the copy and its record
 * under that owner, and removeRecoveryCopy or the lock's destructor clean up. At start,
 * scanRecoveryFolder groups the folder's files by owner and skips owners whose lock is held or
 * whose process lives. It removes dead owners' leftovers, moves unreadable files into the damaged
 * subfolder and returns the readable copies, which adoptRecoveryCopy or discardRecoveryCopy then
 * settle.
 */
#include "core/recovery/recovery.h"

#include "core/document/design_file.h"
#include "core/io/file_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kentra {

namespace {

// The endings every owner's files share: <owner>.trc is the design copy, <owner>.rec its record,
// and <owner>.lock the file its program keeps flock-locked.
constexpr char kCopyExt[] = ".trc";
constexpr char kRecordExt[] = ".rec";
constexpr char kLockExt[] = ".lock";
constexpr char kDamagedFolder[] = "damaged";
// A record is a few lines; anything longer is not one of ours.
constexpr size_t kMaxRecordBytes = 16384;

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Creates each directory along an absolute path in turn, with mode 0700, treating existing ones as
// fine; e.g. "/a/b" tries "/a", then "/a/b". Relative or empty paths fail. The final stat makes
// the result true only when the whole path ends up a directory, so a plain file in the way gives
// false.
bool makeFolders(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (pos == std::string::npos) break;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Paths are bytes; a line break or a '%' in one must not break the record's lines.
std::string escapePath(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        // Control bytes, DEL and '%' itself become %XX with upper-case hex, e.g. "a\nb%" gives
        // "a%0Ab%25"; escaping '%' is what lets unescapePath tell an escape from a literal.
        if (c < 0x20 || c == '%' || c == 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Reverses escapePath: every '%' must be followed by exactly two hex digits, or the whole text is
// rejected; e.g. a trailing "%4" or "%G1" gives nothing.
std::optional<std::string> unescapePath(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (text.size() - i < 3) return std::nullopt;
        unsigned v = 0;
        const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, v, 16);
        if (ec != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += char(v);
        i += 2;
    }
    return out;
}

// Accepts only a whole decimal number, with an optional leading '-'; empty text, a '+', spaces,
// trailing characters or a value outside int64_t give nothing.
std::optional<int64_t> parseInt(std::string_view s) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Owner names are made here: digits, letters and '-', so they are safe in a file name.
bool validOwner(std::string_view owner) {
    // At most 64 lower-case letters, digits or '-'; randomTag's lower-case hex keeps names built
    // by acquire inside this set.
    if (owner.empty() || owner.size() > 64) return false;
    return std::all_of(owner.begin(), owner.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'; });
}

// The process id is the first part of an owner name.
int64_t ownerPid(std::string_view owner) {
    // With no '-' the whole name is parsed; anything not a number yields 0, which pidAlive treats
    // as dead. E.g. "1234-00ab" gives 1234.
    const size_t dash = owner.find('-');
    return parseInt(owner.substr(0, dash)).value_or(0);
}

// Sorted so scans handle owners in a fixed order; a folder that cannot be opened gives an empty
// list.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Signal 0 only probes. Success or EPERM (the process exists but belongs to another user) both
// count as alive. Ids outside 1..INT32_MAX are rejected before the pid_t cast.
bool pidAlive(int64_t pid) {
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Missing: no lock file. Held: some open file holds the flock. Free: the file is there but nobody
// holds it.
enum class LockState { Missing, Held, Free };

// Probes by trying a non-blocking exclusive flock on a fresh open: EWOULDBLOCK means a holder, and
// success means none. Because flock belongs to the open file description, this program's own lock
// also reads as Held here. Other flock errors count as Free.
LockState lockState(const std::string& lockPath) {
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return LockState::Missing;
    LockState state = LockState::Free;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) state = errno == EWOULDBLOCK ? LockState::Held : LockState::Free;
    ::close(fd); // also drops the lock just taken
    return state;
}

// A present lock file decides on its own, since a reused pid could look alive; only when the file
// is missing does the process id decide.
bool ownerAlive(const std::string& folder, const std::string& owner, int64_t pid) {
    switch (lockState(folder + "/" + owner + kLockExt)) {
    case LockState::Held:
        return true;
    case LockState::Free:
        return false;
    case LockState::Missing:
        break;
    }
    return pidAlive(pid);
}

// Temporary files of atomic writes that were cut off: ".<name>.<hex>.tmp".
void removeTempFilesOf(const std::string& folder, const std::vector<std::string>& entries,
                       const std::string& owner) {
    // E.g. owner "1234-ab" matches ".1234-ab.trc.3f.tmp"; the leading '.' is also why the owner
    // scan skips names starting with a dot.
    const std::string prefix = "." + owner + ".";
    for (const std::string& name : entries)
        if (name.rfind(prefix, 0) == 0 && endsWith(name, ".tmp")) ::unlink((folder + "/" + name).c_str());
}

// Moves folder/name to folder/damaged/name, creating that subfolder. movedTo is filled before the
// rename, so callers use it only when true comes back.
bool setAsideFile(const std::string& folder, const std::string& name, std::string& movedTo) {
    const std::string damaged = folder + "/" + kDamagedFolder;
    if (!makeFolders(damaged)) return false;
    movedTo = damaged + "/" + name;
    return ::rename((folder + "/" + name).c_str(), movedTo.c_str()) == 0;
}

// Sixteen lower-case hex digits from two random_device draws mixed with the clock, so two starts
// with the same pid normally get different owner names; acquire retries on a clash anyway.
std::string randomTag() {
    std::random_device rd;
    const uint64_t v = (uint64_t(rd()) << 32) ^ rd() ^ uint64_t(std::time(nullptr));
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

} // namespace

// An absolute XDG_STATE_HOME wins. Otherwise an absolute HOME, with one trailing '/' dropped, gets
// "/.local/state" appended, e.g. HOME="/home/u/" gives "/home/u/.local/state". Unset, empty or
// relative values count as absent, and a null lookup gives empty.
std::string userStateHome(const EnvLookup& env) {
    if (!env) return {};
    auto absolute = [](const std::optional<std::string>& v) {
        return v && !v->empty() && v->front() == '/' ? *v : std::string();
    };
    std::string v = absolute(env("XDG_STATE_HOME"));
    if (!v.empty()) return v;
    std::string home = absolute(env("HOME"));
    if (home.empty()) return {};
    if (home.back() == '/') home.pop_back();
    return home + "/.local/state";
}

// Trailing slashes are trimmed first, so XDG_STATE_HOME="/s//" gives "/s/kentra/recovery".
std::string recoveryFolder(const EnvLookup& env) {
    std::string state = userStateHome(env);
    if (state.empty()) return {};
    while (state.size() > 1 && state.back() == '/') state.pop_back();
    return state + "/kentra/recovery";
}

// One key per line under a "[Recovery]" header, e.g. "Path=/d/a%0Ab", "Time=1000", "Pid=42",
// "Owner=42-00ff00ff00ff00ff". Only the path is escaped; the owner is written as given.
std::string recordText(const RecoveryRecord& r) {
    std::string t = "[Recovery]\n";
    t += "Path=" + escapePath(r.originalPath) + "\n";
    t += "Time=" + std::to_string(r.savedAt) + "\n";
    t += "Pid=" + std::to_string(r.pid) + "\n";
    t += "Owner=" + r.owner + "\n";
    return t;
}

// Reads line by line, dropping a '\r' before each '\n' and skipping blank lines. The header may
// sit anywhere, unknown keys are ignored and a repeated key keeps its last value. A line without
// '=' or a bad value rejects the whole text, and the header and all four keys must appear. Time
// may be zero or negative; Pid must be positive.
std::optional<RecoveryRecord> parseRecord(std::string_view text) {
    RecoveryRecord r;
    bool header = false, path = false, time = false, pid = false, owner = false;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line == "[Recovery]") {
            header = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Path") {
            auto p = unescapePath(value);
            if (!p) return std::nullopt;
            r.originalPath = std::move(*p);
            path = true;
        } else if (key == "Time") {
            auto v = parseInt(value);
            if (!v) return std::nullopt;
            r.savedAt = *v;
            time = true;
        } else if (key == "Pid") {
            auto v = parseInt(value);
            if (!v || *v <= 0) return std::nullopt;
            r.pid = *v;
            pid = true;
        } else if (key == "Owner") {
            if (!validOwner(value)) return std::nullopt;
            r.owner = std::string(value);
            owner = true;
        }
    }
    if (!header || !path || !time || !pid || !owner) return std::nullopt;
    return r;
}

RecoveryLock::RecoveryLock(std::string folder, std::string owner, int fd)
    : folder_(std::move(folder)), owner_(std::move(owner)), fd_(fd) {}

// The name is removed while the flock is still held: a scan running in between finds no lock file
// and falls back on this live pid, instead of seeing a free lock that would mark the copy
// abandoned.
RecoveryLock::~RecoveryLock() {
    // The copy goes with the lock only when the program removed it: a lock file left without a
    // copy is harmless, a copy without a program is what recovery is for.
    ::unlink((folder_ + "/" + owner_ + kLockExt).c_str());
    if (fd_ >= 0) ::close(fd_);
}

// Up to eight tries at a fresh owner name. O_EXCL makes a clash with an existing file retry with a
// new tag, and a failed flock retries too. Any other open error, or a folder that cannot be made,
// gives null.
std::unique_ptr<RecoveryLock> RecoveryLock::acquire(const std::string& folder) {
    if (!makeFolders(folder)) return nullptr;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string owner = std::to_string(::getpid()) + "-" + randomTag();
        const std::string path = folder + "/" + owner + kLockExt;
        // Close-on-exec: a program started from here must not keep the lock after this one died.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Another start may have taken the file for a dead program's and removed it between the
        // open and the lock: only a lock on the file that is still there counts.
        struct stat held {
        }, named{};
        // Same inode and device means the locked file is still the one under this name.
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return std::unique_ptr<RecoveryLock>(new RecoveryLock(folder, owner, fd));
        ::close(fd);
    }
    return nullptr;
}

std::string RecoveryLock::copyPath() const {
    return folder_ + "/" + owner_ + kCopyExt;
}

std::string RecoveryLock::recordPath() const {
    return folder_ + "/" + owner_ + kRecordExt;
}

bool ownerRunning(const std::string& folder, const RecoveryRecord& r) {
    return ownerAlive(folder, r.owner, r.pid);
}

// The record is written only after the copy saved, so a failed copy never gets a fresh record; the
// first failing status is returned.
ReadStatus writeRecoveryCopy(const RecoveryLock& lock, const std::vector<uint8_t>& design,
                             const RecoveryRecord& r) {
    const ReadStatus copy = saveFileAtomic(lock.copyPath(), design);
    if (copy != ReadStatus::Ok) return copy;
    const std::string text = recordText(r);
    return saveFileAtomic(lock.recordPath(), text.data(), text.size());
}

void removeRecoveryCopy(const RecoveryLock& lock) {
    ::unlink(lock.recordPath().c_str());
    ::unlink(lock.copyPath().c_str());
}

RecoveryScan scanRecoveryFolder(const std::string& folder, const MachineDefaults& defaults) {
    RecoveryScan scan;
    if (folder.empty()) return scan;
    const std::vector<std::string> entries = folderEntries(folder);
    // Owners come from every .trc, .rec or .lock name with a valid owner part and no leading dot,
    // then are sorted and deduplicated, so each owner is handled once whatever files it left; e.g.
    // "42-ab.trc" and "42-ab.lock" give the single owner "42-ab".
    std::vector<std::string> owners;
    for (const std::string& name : entries) {
        for (const char* ext : {kCopyExt, kRecordExt, kLockExt}) {
            if (!endsWith(name, ext) || name.front() == '.') continue;
            const std::string owner = name.substr(0, name.size() - std::string_view(ext).size());
            if (validOwner(owner)) owners.push_back(owner);
        }
    }
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());

    for (const std::string& owner : owners) {
        const std::string copyPath = folder + "/" + owner + kCopyExt;
        const std::string recordPath = folder + "/" + owner + kRecordExt;
        const std::string lockPath = folder + "/" + owner + kLockExt;

        std::optional<RecoveryRecord> record;
        bool recordDamaged = false;
        // The record counts only when it fits whole within kMaxRecordBytes, parses, and names this
        // owner; an existing file failing any of these marks the record damaged.
        if (fileExists(recordPath)) {
            std::vector<uint8_t> bytes;
            bool whole = false;
            if (readFileHead(recordPath, kMaxRecordBytes, bytes, whole) && whole)
                record =
                    parseRecord(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            // A record naming another owner is not this copy's.
            if (record && record->owner != owner) record.reset();
            recordDamaged = !record;
        }
        // Without a usable record the pid comes from the owner name, which acquire builds from the
        // pid.
        const int64_t pid = record ? record->pid : ownerPid(owner);
        if (ownerAlive(folder, owner, pid)) continue;

        // From here the owner is gone, so its interrupted temporary writes can be removed.
        removeTempFilesOf(folder, entries, owner);
        const bool hasCopy = fileExists(copyPath);
        if (!hasCopy) {
            // Nothing left to recover: a removed copy's record or the lock of a closed program.
            if (!recordDamaged) ::unlink(recordPath.c_str());
            ::unlink(lockPath.c_str());
        }
        std::string moved;
        // A damaged record is moved aside whether or not a copy exists, so a copy below is offered
        // without it.
        if (recordDamaged && setAsideFile(folder, owner + kRecordExt, moved)) scan.setAside.push_back(moved);
        if (!hasCopy) continue;

        RecoveryOffer offer;
        offer.owner = owner;
        offer.copyPath = copyPath;
        offer.recordPath = recordPath;
        if (record) {
            offer.record = *record;
        } else {
            // Killed between writing its first copy and the record: the copy is whole, only the
            // path of the design is unknown.
            offer.record.owner = owner;
            offer.record.pid = pid;
            struct stat st {};
            // The copy's modification time stands in for the save time; if stat fails it stays 0
            // and sorts first.
            if (::stat(copyPath.c_str(), &st) == 0) offer.record.savedAt = int64_t(st.st_mtime);
        }
        std::vector<uint8_t> bytes;
        // Copies over 1 GiB, or ones that fail to open as a design, are not offered; their files
        // are moved aside when the rename succeeds, and the lock is removed.
        bool ok = readWholeFile(copyPath, bytes, 1ull << 30) == ReadStatus::Ok;
        if (ok) {
            const DesignFileResult read =
                openDesignFromMemory(bytes.data(), bytes.size(), offer.design, defaults, copyPath);
            ok = read.ok();
        }
        if (!ok) {
            if (setAsideFile(folder, owner + kCopyExt, moved)) scan.setAside.push_back(moved);
            // A record that parsed goes with its copy; a damaged one was already moved above.
            if (record && setAsideFile(folder, owner + kRecordExt, moved)) scan.setAside.push_back(moved);
            ::unlink(lockPath.c_str());
            continue;
        }
        scan.offers.push_back(std::move(offer));
    }
    // Stable, so owners with equal save times keep their name order.
    std::stable_sort(
        scan.offers.begin(), scan.offers.end(),
        [](const RecoveryOffer& a, const RecoveryOffer& b) { return a.record.savedAt < b.record.savedAt; });
    return scan;
}

// The rename replaces this program's own copy, if any, with the offered one. The record keeps the
// original path and save time but takes this program's pid and owner, so this program's lock now
// guards the copy. The old record and lock go even when the new record failed; the copy then sits
// under this program's name without a record, which a scan after this program ends still offers.
bool adoptRecoveryCopy(const RecoveryLock& lock, const RecoveryOffer& offer) {
    // The rename is the claim: of two programs starting together only one finds the copy.
    if (::rename(offer.copyPath.c_str(), lock.copyPath().c_str()) != 0) return false;
    RecoveryRecord r = offer.record;
    r.pid = ::getpid();
    r.owner = lock.owner();
    const std::string text = recordText(r);
    const bool ok = saveFileAtomic(lock.recordPath(), text.data(), text.size()) == ReadStatus::Ok;
    ::unlink(offer.recordPath.c_str());
    ::unlink((lock.folder() + "/" + offer.owner + kLockExt).c_str());
    return ok;
}

// The folder is taken from the copy path so the dead owner's lock file goes too; deletion errors
// are ignored.
void discardRecoveryCopy(const RecoveryOffer& offer) {
    ::unlink(offer.recordPath.c_str());
    ::unlink(offer.copyPath.c_str());
    const size_t slash = offer.copyPath.rfind('/');
    if (slash != std::string::npos)
        ::unlink((offer.copyPath.substr(0, slash) + "/" + offer.owner + kLockExt).c_str());
}

// Assigns field by field; velLayer is assigned through its pointer, so both documents must already
// have one, and 'to' keeps its own object rather than sharing from's.
void copyDesign(const Document& from, Document& to) {
    to.mainData = from.mainData;
    *to.velLayer = *from.velLayer;
    to.currentBar = from.currentBar;
    to.layerMode = from.layerMode;
    to.guideBarData = from.guideBarData;
    to.metaData = from.metaData;
    to.treatment = from.treatment;
    to.simulationData = from.simulationData;
    to.simulationImage = from.simulationImage;
    to.chartSettings = from.chartSettings;
    to.cost = from.cost;
}

} // namespace kentra
