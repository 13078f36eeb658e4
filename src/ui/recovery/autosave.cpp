#include "ui/recovery/autosave.h"

#include "core/document/design_file.h"
#include "core/document/sha256.h"
#include "core/io/bin_writer.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"

#include <QThread>
#include <QTimer>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kentra::ui {

TAutosave* Autosave = nullptr;

namespace {
constexpr int kFailureMessage = 241;

// With KENTRA_AUTOSAVE_JOURNAL naming a file, every write is told there as it goes: "S <SHA-256 of
// the copy's bytes>" before the copy goes to disk, "D" once it is there. A test that kills the
// program at any moment reads from it which copy the recovery folder must hold. Plain write(2)
// with O_APPEND: a line written survives the program's death.
int openJournal() {
    const QByteArray path = qgetenv("KENTRA_AUTOSAVE_JOURNAL");
    if (path.isEmpty()) return -1;
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void journalLine(int fd, const std::string& line) {
    if (fd < 0) return;
    const std::string l = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd, l.data(), l.size());
}
} // namespace

struct TAutosave::Job {
    Document design;
    RecoveryRecord record;
    bool ok = false;
    std::chrono::nanoseconds writeTime{0};
};

TAutosave::TAutosave(DesignSession& session, std::unique_ptr<RecoveryLock> lock, int minutes)
    : QObject(&session), session_(session), lock_(std::move(lock)) {
    Autosave = this;
    journal_ = openJournal();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { autosave(); });
    setInterval(minutes);
    baseline_ = lastWritten_ = designFingerprint(session_.doc);
    connect(&session_, &DesignSession::designEdited, this, [this] {
        if (++changes_ >= kChangesPerCopy) autosave();
    });
    for (auto signal :
         {&DesignSession::designSaved, &DesignSession::designReset, &DesignSession::designOpened})
        connect(&session_, signal, this, [this] { removeCopy(); });
}

TAutosave::~TAutosave() {
    // The session's document may be gone by now: only the worker's own copy is touched.
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    if (lock_) removeRecoveryCopy(*lock_);
    if (journal_ >= 0) ::close(journal_);
    if (Autosave == this) Autosave = nullptr;
}

void TAutosave::setInterval(int minutes) {
    if (minutes <= 0) {
        timer_->stop();
        return;
    }
    timer_->start(minutes * 60 * 1000);
}

bool TAutosave::modified() const {
    if (session_.designModified) return session_.designModified();
    return designFingerprint(session_.doc) != baseline_;
}

bool TAutosave::autosave() {
    if (!lock_) return false;
    if (worker_) {
        again_ = true;
        return false;
    }
    if (!modified()) {
        // Undone back to the saved design: a copy would only offer what the file holds.
        if (hasCopy_) removeCopy();
        changes_ = 0;
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    const uint64_t fingerprint = designFingerprint(session_.doc);
    if (hasCopy_ && fingerprint == lastWritten_) {
        changes_ = 0;
        return false;
    }
    auto job = std::make_shared<Job>();
    copyDesign(session_.doc, job->design);
    job->record.originalPath = session_.designPath ? session_.designPath() : std::string();
    job->record.savedAt = int64_t(std::time(nullptr));
    job->record.pid = ::getpid();
    job->record.owner = lock_->owner();
    lastWritten_ = fingerprint;
    changes_ = 0;
    job_ = job;
    const RecoveryLock* lock = lock_.get();
    worker_ = QThread::create([job, lock, journal = journal_] {
        const auto begin = std::chrono::steady_clock::now();
        BinWriter w;
        // Compressed: the fabric picture is most of a design file and compresses well.
        job->ok = writeDesign(job->design, 2, w);
        if (job->ok) {
            if (journal >= 0) journalLine(journal, "S " + sha256Hex(w.buffer().data(), w.buffer().size()));
            job->ok = writeRecoveryCopy(*lock, w.buffer(), job->record) == ReadStatus::Ok;
            if (job->ok) journalLine(journal, "D");
        }
        job->writeTime = std::chrono::steady_clock::now() - begin;
    });
    // A write already collected by waitForWrite leaves its queued call behind: it must not
    // finish a later write.
    const uint64_t seq = ++writeSeq_;
    connect(worker_, &QThread::finished, this, [this, seq] {
        if (worker_ && seq == writeSeq_) finishWrite();
    });
    lastCopyTime = std::chrono::steady_clock::now() - start;
    emit writeStarted();
    worker_->start();
    return true;
}

void TAutosave::finishWrite() {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    const std::shared_ptr<Job> job = std::move(job_);
    lastWriteTime = job->writeTime;
    if (job->ok) {
        hasCopy_ = true;
        failureReported_ = false;
    } else {
        // The next attempt may write what this one could not.
        lastWritten_ = 0;
        // Told once, until a copy is written again: a full disk must not bring a message a minute.
        if (!failureReported_) session_.showStatus(messageText(kFailureMessage));
        failureReported_ = true;
    }
    emit written(job->ok);
    if (again_) {
        again_ = false;
        autosave();
    }
}

void TAutosave::waitForWrite() {
    if (worker_) finishWrite();
}

void TAutosave::removeCopy() {
    // A write still going would put the copy back after it was removed.
    again_ = false;
    waitForWrite();
    again_ = false;
    if (lock_) removeRecoveryCopy(*lock_);
    hasCopy_ = false;
    changes_ = 0;
    baseline_ = lastWritten_ = designFingerprint(session_.doc);
}

bool TAutosave::adopt(const RecoveryOffer& offer) {
    if (!lock_) return false;
    waitForWrite();
    if (!adoptRecoveryCopy(*lock_, offer)) return false;
    hasCopy_ = true;
    changes_ = 0;
    lastWritten_ = designFingerprint(session_.doc);
    return true;
}

} // namespace kentra::ui
