// The program killed outright (SIGKILL) at random moments while it edits a design and autosaves,
// some of them in the middle of a write: every restart offers the design as the last completed
// autosave holds it, and no file in the recovery folder is ever left damaged.
//
// The program runs as a child process of this test binary: the real start-up (every window, the
// autosave with its lock) in a process of its own, driven through the lapping chart.
#include "core/document/design_file.h"
#include "core/recovery/recovery.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/lapping/design_form.h"
#include "ui/recovery/autosave.h"
#include "ui/recovery/recovery_form.h"
#include "ui/ui_test_env.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace kentra;
using namespace kentra::test;
using kentra::ui::Autosave;
namespace fs = std::filesystem;

namespace {

constexpr char kChildVariable[] = "KENTRA_KILL_TEST_STATE";

// Lines the program writes as it goes: "S <fingerprint>" when a copy starts, "D" when it is on
// disk, "R <root>" with its private folder. Plain write(2): what was written survives SIGKILL.
void logLine(int fd, const std::string& line) {
    const std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) != ssize_t(l.size())) std::abort();
}

struct Log {
    std::vector<uint64_t> started; // fingerprints, in order
    size_t done = 0;               // copies completed
    std::string root;
};

Log readLog(const std::string& path) {
    Log log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 2 && line[0] == 'S') log.started.push_back(std::stoull(line.substr(2)));
        if (line == "D") ++log.done;
        if (line.size() > 2 && line[0] == 'R') log.root = line.substr(2);
    }
    return log;
}

} // namespace

// The program under test; it only runs when the kill test starts it.
TEST(AutosaveKillChild, EditsAndAutosavesUntilKilled) {
    const char* state = std::getenv(kChildVariable);
    if (!state) GTEST_SKIP() << "started by AutosaveKillTest only";
    ::setenv("XDG_STATE_HOME", state, 1);
    const int log =
        ::open((std::string(state) + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    logLine(log, "R " + fs::path(programDir()).parent_path().string());

    resetSettings();
    ui::createWindows();
    Main->show();
    DesignForm->showChart();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Autosave && Autosave->lock());
    QObject::connect(Autosave, &ui::TAutosave::writeStarted, Autosave,
                     [log] { logLine(log, "S " + std::to_string(Autosave->copyFingerprint())); });
    QObject::connect(Autosave, &ui::TAutosave::written, Autosave, [log](bool ok) {
        if (ok) logLine(log, "D");
    });

    // Recovery as at every start: the one design offered is taken up again.
    RecoveryScan scan = scanRecoveryFolder(Autosave->lock()->folder(), MachineDefaults{});
    if (!scan.offers.empty()) {
        TRecoveryForm form(std::move(scan.offers), Main);
        form.btRecover->click();
        ASSERT_TRUE(Main->isModified());
    } else {
        // A design large enough that a write takes a while.
        Main->edCourse->setText(QStringLiteral("3000"));
        QTest::keyClick(Main->edCourse, Qt::Key_Return);
    }

    Autosave->timer()->start(25);
    int clicks = 0;
    QTimer editor;
    QObject::connect(&editor, &QTimer::timeout, [&clicks] {
        const TDesignForm* f = DesignForm;
        const int w = f->cellSize();
        const int column = 1 + (clicks++ * 7) % 9;
        QTest::mouseClick(
            DesignForm->ChartImage, Qt::LeftButton, Qt::NoModifier,
            QPoint(f->renderer.grid().width() - column * w - w / 2 - f->ChartHScrollBar->value(),
                   f->renderer.chartHeight() - w / 2 - f->ChartVScrollBar->value()));
    });
    editor.start(3);
    QTest::qWait(60000); // killed long before
    FAIL() << "not killed";
}

TEST(AutosaveKillTest, EveryRestartOffersTheLastCompletedAutosave) {
    char pattern[] = "/tmp/kentra-kill-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string state = pattern;
    const std::string recovery = state + "/kentra/recovery";
    const std::string logPath = state + "/log";
    std::mt19937 random(20261214);
    int killedWhileWriting = 0;

    for (int round = 0; round < 20; ++round) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QString::fromStdString(state));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        fs::remove(logPath);
        program.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=AutosaveKillChild.*")});
        ASSERT_TRUE(program.waitForStarted(5000));

        // Every other round waits for a write to be going on; the others kill at a random moment
        // after the first copy.
        const bool duringWrite = round % 2 == 1;
        const int extraMs = std::uniform_int_distribution<int>(0, 150)(random);
        QElapsedTimer clock;
        clock.start();
        qint64 firstCopyAt = -1;
        Log log;
        bool writing = false;
        while (clock.elapsed() < 20000) {
            log = readLog(logPath);
            writing = log.started.size() > log.done;
            if (log.done > 0 && firstCopyAt < 0) firstCopyAt = clock.elapsed();
            if (firstCopyAt >= 0) {
                if (duringWrite ? writing : clock.elapsed() - firstCopyAt >= extraMs) break;
            }
            ASSERT_NE(program.state(), QProcess::NotRunning) << "round " << round;
            QThread::usleep(300);
        }
        ASSERT_GE(firstCopyAt, 0) << "no autosave in round " << round;
        ::kill(pid_t(program.processId()), SIGKILL);
        program.waitForFinished(5000);
        const Log final = readLog(logPath);
        if (final.started.size() > final.done && final.started.size() == log.started.size())
            ++killedWhileWriting;
        if (!final.root.empty()) fs::remove_all(final.root);

        // The next start: one design, the last completed copy (or the one in flight when the kill
        // came after its rename and before its line).
        const RecoveryScan scan = scanRecoveryFolder(recovery, MachineDefaults{});
        EXPECT_TRUE(scan.setAside.empty()) << "round " << round;
        ASSERT_EQ(scan.offers.size(), 1u) << "round " << round;
        ASSERT_GE(final.done, 1u);
        const uint64_t got = designFingerprint(scan.offers[0].design);
        const uint64_t lastDone = final.started[final.done - 1];
        const bool inFlight = final.started.size() > final.done && got == final.started[final.done];
        EXPECT_TRUE(got == lastDone || inFlight) << "round " << round;
        for (const auto& e : fs::directory_iterator(recovery))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    EXPECT_GE(killedWhileWriting, 3);
    fs::remove_all(state);
}
