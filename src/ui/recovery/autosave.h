#pragma once
// The background autosave: while the design has unsaved changes, a recovery copy is written every
// few minutes and after every 50 changes. The document is copied on the interface thread (it owns
// the document) and written on a worker through the atomic writer, so a large design never holds
// the interface for the time the disk takes.
#include "core/recovery/recovery.h"

#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>

class QThread;
class QTimer;

namespace kentra::ui {

class DesignSession;

class TAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int kChangesPerCopy = 50;

    // Without a lock (no recovery folder) nothing is ever written. A child of the session: it
    // outlives every window that edits the design.
    TAutosave(DesignSession& session, std::unique_ptr<RecoveryLock> lock, int minutes);
    // A normal end: the copy is removed (a crash never gets here, so its copy stays).
    ~TAutosave() override;

    // Minutes between copies; 0 turns the timer off (the change count still writes).
    void setInterval(int minutes);
    QTimer* timer() const { return timer_; }

    // Starts a copy when the design has changes no copy holds yet; a write still going runs this
    // again when it ends. True when a write started.
    bool autosave();
    bool writing() const { return worker_ != nullptr; }
    // Blocks until the write going on (if any) has ended.
    void waitForWrite();
    // Removes this program's copy (after Save, Save As, New, Open).
    void removeCopy();
    // Takes an offered copy over as this program's own, once it was opened as the design.
    bool adopt(const RecoveryOffer& offer);

    const RecoveryLock* lock() const { return lock_.get(); }
    int changesSinceCopy() const { return changes_; }
    bool hasCopy() const { return hasCopy_; }
    // The design of the copy written last or being written, as its fingerprint.
    uint64_t copyFingerprint() const { return lastWritten_; }
    // Of the last copy: the time the interface thread spent, and the worker's time.
    std::chrono::nanoseconds lastCopyTime{0};
    std::chrono::nanoseconds lastWriteTime{0};

signals:
    // A write started on the worker.
    void writeStarted();
    // A write ended.
    void written(bool ok);

private:
    struct Job;
    bool modified() const;
    void finishWrite();

    DesignSession& session_;
    std::unique_ptr<RecoveryLock> lock_;
    QTimer* timer_ = nullptr;
    QThread* worker_ = nullptr;
    std::shared_ptr<Job> job_;
    uint64_t writeSeq_ = 0;
    int changes_ = 0;
    bool again_ = false;
    bool hasCopy_ = false;
    bool failureReported_ = false;
    uint64_t baseline_ = 0;    // the design as opened, saved or made new
    uint64_t lastWritten_ = 0; // the design the copy on disk holds
    int journal_ = -1;         // where writes are told, for tests; -1 for none
};

// The program's autosave; null when there is none.
extern TAutosave* Autosave;

} // namespace kentra::ui
