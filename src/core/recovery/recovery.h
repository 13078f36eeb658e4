#pragma once
// Recovery copies of unsaved designs: what the autosave writes in the background and what the next
// start offers after a crash. Each running program holds a lock file in the recovery folder; a copy
// belongs to the program named in its record and is offered only once that program is gone.
#include "core/document/document.h"
#include "core/document/machine_defaults.h"
#include "core/io/read_status.h"
#include "core/settings/user_folders.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kentra {

// $XDG_STATE_HOME, else $HOME/.local/state; empty when neither gives an absolute path.
std::string userStateHome(const EnvLookup& env);
// <state>/kentra/recovery; empty without a state folder.
std::string recoveryFolder(const EnvLookup& env);

// The small text file beside a copy.
struct RecoveryRecord {
    std::string originalPath; // the design's own file; empty for a design never saved
    int64_t savedAt = 0;      // seconds since 1970 (UTC)
    int64_t pid = 0;          // the program that wrote the copy
    std::string owner;        // that program's lock name in the recovery folder
};
std::string recordText(const RecoveryRecord& r);
// Nothing for a text that is not a record (a pid or owner missing or malformed).
std::optional<RecoveryRecord> parseRecord(std::string_view text);

// The lock a running program holds on its own name in the recovery folder, for as long as it
// runs; the kernel drops it when the program dies however it dies.
class RecoveryLock {
public:
    // Creates the folder when needed. Null when no lock could be taken (no folder, no space).
    static std::unique_ptr<RecoveryLock> acquire(const std::string& folder);
    ~RecoveryLock();
    RecoveryLock(const RecoveryLock&) = delete;
    RecoveryLock& operator=(const RecoveryLock&) = delete;

    const std::string& folder() const { return folder_; }
    const std::string& owner() const { return owner_; }
    // This program's copy and its record.
    std::string copyPath() const;
    std::string recordPath() const;

private:
    RecoveryLock(std::string folder, std::string owner, int fd);
    std::string folder_;
    std::string owner_;
    int fd_ = -1;
};

// Whether the program that wrote a record still runs: its process exists and, when its lock file
// is there, the lock is held (a process id taken over by another program holds no lock).
bool ownerRunning(const std::string& folder, const RecoveryRecord& r);

// Writes the copy, then its record, each atomically: a copy is complete or absent, never half.
ReadStatus writeRecoveryCopy(const RecoveryLock& lock, const std::vector<uint8_t>& design,
                             const RecoveryRecord& r);
// Removes this program's copy and record (the record first: a copy without one is still offered).
void removeRecoveryCopy(const RecoveryLock& lock);

// A design a program that is gone left behind.
struct RecoveryOffer {
    std::string owner;
    std::string copyPath;
    std::string recordPath;
    RecoveryRecord record;
    Document design; // read in full: a copy offered is known to open
};

struct RecoveryScan {
    std::vector<RecoveryOffer> offers; // oldest first
    // Copies that could not be read, moved into the "damaged" folder beside the copies: where
    // they are now.
    std::vector<std::string> setAside;
};

// Looks at the folder: copies of running programs are left alone; leftovers of dead ones (locks,
// records without a copy, temporary files of interrupted writes) are removed; damaged copies are
// set aside; the rest are offered.
RecoveryScan scanRecoveryFolder(const std::string& folder, const MachineDefaults& defaults);

// Takes an offered copy over as this program's own copy, so that a crash before it is saved offers
// it again and a second program does not. False when another program took it first or the
// folder refused.
bool adoptRecoveryCopy(const RecoveryLock& lock, const RecoveryOffer& offer);
// Deletes an offered copy for good.
void discardRecoveryCopy(const RecoveryOffer& offer);

// A copy of everything a design file holds, for work on another thread.
void copyDesign(const Document& from, Document& to);

} // namespace kentra
