/*
 * Tests crash recovery. Each running program holds a RecoveryLock in the recovery folder and keeps
 * a design copy and a text record there. scanRecoveryFolder offers only copies whose owner's lock
 * is no longer held, moves unreadable ones into a damaged subfolder and clears leftovers. Dead
 * programs are real: a forked child writes its copy and is killed with SIGKILL, so none of its
 * cleanup runs. adoptRecoveryCopy hands an offered copy to a new lock only once, and
 * discardRecoveryCopy deletes it.
 */
#include "core/recovery/recovery.h"

#include "core/document/design_file.h"
#include "core/io/file_io.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kentra;
namespace fs = std::filesystem;

namespace {

struct RecoveryFolder : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // Only this top temporary folder is made here; the kentra/recovery path under it is not
        // created by the fixture.
        char pattern[] = "/tmp/kentra-recovery-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = fs::path(pattern) / "kentra" / "recovery";
    }
    void TearDown() override {
        std::error_code ec;
        // Removes the whole temporary tree, two levels above dir, and ignores errors through ec so
        // teardown cannot fail a test.
        fs::remove_all(dir.parent_path().parent_path(), ec);
    }
    std::string folder() const { return dir.string(); }

    static std::vector<uint8_t> designBytes(int courses) {
        Document doc;
        MachineDefaults d;
        d.course = courses;
        doc.startUp(d);
        doc.velLayer->bars[0].laps[0].first = 3;
        BinWriter w;
        EXPECT_TRUE(writeDesign(doc, 2, w));
        return w.buffer();
    }

    // A program that took its lock, wrote a copy of a design of `courses` courses and died as a
    // SIGKILL leaves it. Returns its owner name.
    std::string deadProgramCopy(int courses, const std::string& originalPath, bool withRecord = true) {
        int out[2];
        // The pipe carries the child's owner name back, which exists only after the child has
        // taken its lock.
        EXPECT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto lock = RecoveryLock::acquire(folder());
            if (!lock) ::_exit(1);
            RecoveryRecord r{originalPath, 1700000000 + courses, ::getpid(), lock->owner()};
            const std::vector<uint8_t> bytes = designBytes(courses);
            // Without a record, only the copy is written atomically at the lock's copy path, as if
            // the program died between the two writes.
            if (withRecord) {
                if (writeRecoveryCopy(*lock, bytes, r) != ReadStatus::Ok) ::_exit(2);
            } else if (saveFileAtomic(lock->copyPath(), bytes) != ReadStatus::Ok) {
                ::_exit(2);
            }
            const std::string owner = lock->owner();
            // The owner is sent only after the files are on disk, and the child then waits in
            // pause, so it still holds its lock when killed.
            if (::write(out[1], owner.data(), owner.size()) != ssize_t(owner.size())) ::_exit(3);
            ::pause();
            ::_exit(0);
        }
        ::close(out[1]);
        char buf[128] = {};
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ::close(out[0]);
        ::kill(pid, SIGKILL);
        // Reaping the killed child makes sure it is gone before the caller scans the folder.
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An empty result means the child failed before sending its owner.
        return n > 0 ? std::string(buf, size_t(n)) : std::string();
    }
};

} // namespace

TEST(RecoveryRecordText, RoundTripsAnyPathAndRefusesWhatIsNoRecord) {
    // A path holding a percent sign and a newline must survive the text form unchanged.
    const RecoveryRecord r{"/home/a/50% done\nnew.trc", 1700000123, 4242, "4242-00ab"};
    const auto back = parseRecord(recordText(r));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->originalPath, r.originalPath);
    EXPECT_EQ(back->savedAt, r.savedAt);
    EXPECT_EQ(back->pid, r.pid);
    EXPECT_EQ(back->owner, r.owner);
    // CR LF line ends are accepted, and an empty Path still makes a valid record.
    EXPECT_EQ(parseRecord("[Recovery]\r\nPath=\r\nTime=1\r\nPid=7\r\nOwner=7-a\r\n")->originalPath, "");
    // Refused are an empty text, a missing Owner, a negative Pid, a bad percent escape and a
    // non-numeric Time. Also refused are an owner leading out of the folder, text without the
    // [Recovery] header, and binary data.
    for (const char* bad :
         {"", "[Recovery]\nPath=\nTime=1\nPid=7\n", "[Recovery]\nPath=\nTime=1\nPid=-7\nOwner=7-a\n",
          "[Recovery]\nPath=%4\nTime=1\nPid=7\nOwner=7-a\n", "[Recovery]\nPath=\nTime=x\nPid=7\nOwner=7-a\n",
          "[Recovery]\nPath=\nTime=1\nPid=7\nOwner=../../etc\n", "Path=\nTime=1\nPid=7\nOwner=7-a\n",
          "\x89PNG garbage"})
        EXPECT_FALSE(parseRecord(bad)) << bad;
}

TEST(RecoveryFolders, FollowTheStateFolderRules) {
    auto env = [](std::map<std::string, std::string> vars) -> EnvLookup {
        return [vars](const std::string& n) -> std::optional<std::string> {
            auto it = vars.find(n);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    };
    // An absolute XDG_STATE_HOME is used with its trailing slash dropped. A relative one is
    // ignored in favour of HOME/.local/state, and with neither variable no folder is given.
    EXPECT_EQ(recoveryFolder(env({{"XDG_STATE_HOME", "/s/"}, {"HOME", "/h"}})), "/s/kentra/recovery");
    EXPECT_EQ(recoveryFolder(env({{"XDG_STATE_HOME", "rel"}, {"HOME", "/h"}})),
              "/h/.local/state/kentra/recovery");
    EXPECT_EQ(recoveryFolder(env({})), "");
}

TEST_F(RecoveryFolder, OnlyCopiesOfProgramsNoLongerRunningAreOffered) {
    auto mine = RecoveryLock::acquire(folder());
    ASSERT_TRUE(mine);
    const std::vector<uint8_t> bytes = designBytes(12);
    // This process's own copy, under a lock it still holds, counts as running.
    ASSERT_EQ(writeRecoveryCopy(*mine, bytes, {"/d/mine.trc", 1, ::getpid(), mine->owner()}), ReadStatus::Ok);
    EXPECT_TRUE(ownerRunning(folder(), {"", 1, ::getpid(), mine->owner()}));

    const std::string dead = deadProgramCopy(20, "/d/lost.trc");
    ASSERT_FALSE(dead.empty());
    RecoveryRecord deadRecord{"", 0, 0, dead};
    // The owner name begins with the process id, before the first dash.
    deadRecord.pid = std::stoll(dead.substr(0, dead.find('-')));
    EXPECT_FALSE(ownerRunning(folder(), deadRecord));
    // The process id taken by a running program (this one) that holds no such lock: still gone.
    deadRecord.pid = ::getpid();
    // Liveness follows the lock, not the pid, so a reused pid does not make a dead owner look
    // alive.
    EXPECT_FALSE(ownerRunning(folder(), deadRecord));

    // Only the killed child's copy is offered, read back as a design with its 20 courses.
    const RecoveryScan scan = scanRecoveryFolder(folder(), MachineDefaults{});
    ASSERT_EQ(scan.offers.size(), 1u);
    EXPECT_EQ(scan.offers[0].owner, dead);
    EXPECT_EQ(scan.offers[0].record.originalPath, "/d/lost.trc");
    EXPECT_EQ(scan.offers[0].design.mainData.courseCount, 20);
    EXPECT_TRUE(scan.setAside.empty());
    // This program's own copy stays where it is.
    EXPECT_TRUE(fs::exists(mine->copyPath()));
    EXPECT_TRUE(fs::exists(mine->recordPath()));
}

TEST_F(RecoveryFolder, ASecondRunningProgramsCopyIsNeitherOfferedNorRemoved) {
    // The other program runs as a child that keeps its lock until told to go.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto lock = RecoveryLock::acquire(folder());
        if (!lock ||
            writeRecoveryCopy(*lock, designBytes(8), {"", 5, ::getpid(), lock->owner()}) != ReadStatus::Ok)
            ::_exit(1);
        char c = 1;
        // Signals that the copy is written, then blocks until the parent writes to go. The child
        // leaves with _exit, so none of its own cleanup runs.
        if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // While the child holds its lock, its copy is neither offered nor deleted.
    const RecoveryScan whileRunning = scanRecoveryFolder(folder(), MachineDefaults{});
    EXPECT_TRUE(whileRunning.offers.empty());
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3u); // copy, record, lock
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Once the child has exited, the same copy becomes an offer.
    EXPECT_EQ(scanRecoveryFolder(folder(), MachineDefaults{}).offers.size(), 1u);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST_F(RecoveryFolder, DamagedCopiesAreSetAsideAndLeftoversCleared) {
    const std::string damaged = deadProgramCopy(30, "/d/broken.trc");
    const std::string noRecord = deadProgramCopy(40, "", false);
    const std::string removed = deadProgramCopy(50, "/d/saved.trc");
    ASSERT_FALSE(damaged.empty() || noRecord.empty() || removed.empty());
    // Cut the first copy short; the third one's copy was removed but not its record; an
    // interrupted write of the second left its temporary file.
    const fs::path cut = dir / (damaged + ".trc");
    // Halving the file makes the first design unreadable.
    fs::resize_file(cut, fs::file_size(cut) / 2);
    fs::remove(dir / (removed + ".trc"));
    std::ofstream(dir / ("." + noRecord + ".trc.0123456789abcdef.tmp")) << "half";

    const RecoveryScan scan = scanRecoveryFolder(folder(), MachineDefaults{});
    ASSERT_EQ(scan.offers.size(), 1u);
    // A copy whose record never got written is whole: offered without a path.
    EXPECT_EQ(scan.offers[0].owner, noRecord);
    EXPECT_EQ(scan.offers[0].record.originalPath, "");
    EXPECT_EQ(scan.offers[0].design.mainData.courseCount, 40);
    ASSERT_EQ(scan.setAside.size(), 2u);
    // Set-aside files are moved into the damaged subfolder and still exist there.
    for (const std::string& p : scan.setAside) {
        EXPECT_TRUE(fs::exists(p)) << p;
        EXPECT_EQ(fs::path(p).parent_path().filename(), "damaged");
    }
    EXPECT_FALSE(fs::exists(cut));
    // Afterwards the folder holds only the damaged subfolder and the intact copy's files; the
    // orphan record and the temporary file are gone.
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "damaged" || name.rfind(noRecord, 0) == 0) << name;
        EXPECT_NE(e.path().extension(), ".tmp") << name;
    }
    // Set aside once: the next start offers the same and reports nothing more.
    const RecoveryScan again = scanRecoveryFolder(folder(), MachineDefaults{});
    EXPECT_EQ(again.offers.size(), 1u);
    EXPECT_TRUE(again.setAside.empty());
}

TEST_F(RecoveryFolder, AdoptingClaimsACopyOnceAndDiscardDeletesIt) {
    deadProgramCopy(10, "/d/a.trc");
    deadProgramCopy(11, "/d/b.trc");
    RecoveryScan scan = scanRecoveryFolder(folder(), MachineDefaults{});
    ASSERT_EQ(scan.offers.size(), 2u);
    auto mine = RecoveryLock::acquire(folder());
    // Two locks taken by one process get different owners, like two programs starting at once.
    auto other = RecoveryLock::acquire(folder());
    ASSERT_TRUE(mine && other);
    ASSERT_TRUE(adoptRecoveryCopy(*mine, scan.offers[0]));
    // Two programs starting together: the second finds the copy gone.
    EXPECT_FALSE(adoptRecoveryCopy(*other, scan.offers[0]));
    // After adopting, mine's record keeps the offered copy's original path but carries mine's own
    // owner name.
    const auto record = parseRecord([&] {
        std::ifstream in(mine->recordPath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->originalPath, "/d/a.trc");
    EXPECT_EQ(record->owner, mine->owner());
    // Discarding deletes the second offer, so no later scan offers it.
    discardRecoveryCopy(scan.offers[1]);
    // Both are this program's or gone now.
    EXPECT_TRUE(scanRecoveryFolder(folder(), MachineDefaults{}).offers.empty());
    EXPECT_TRUE(fs::exists(mine->copyPath()));
}
