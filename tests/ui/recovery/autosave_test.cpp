// Autosave and recovery driven through the real windows: copies written while the design has
// changes, removed when it is saved or given up, and offered after a program died.
#include "core/document/design_file.h"
#include "core/io/file_io.h"
#include "core/recovery/recovery.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/lapping/design_form.h"
#include "ui/recovery/autosave.h"
#include "ui/recovery/recovery_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/ui_test_env.h"

#include "support/test_paths.h"
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kentra;
using namespace kentra::test;
using kentra::ui::Autosave;
namespace fs = std::filesystem;

namespace {

// A process id that no program has any more.
int64_t deadPid() {
    // A child that exits at once is reaped, so the returned id belongs to no running process
    // unless the system hands it out again.
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and the stdio flushing that the child would otherwise repeat
    // from its copy of the test process.
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// What a program killed after its autosave leaves: copy, record and its lock file, no longer held.
std::string plantDeadCopy(const std::string& folder, const std::string& example,
                          const std::string& originalPath, int64_t savedAt) {
    const int64_t pid = deadPid();
    // The owner name, pid-savedAt, names the copy, the record and the lock file alike.
    const std::string owner = std::to_string(pid) + "-" + std::to_string(savedAt);
    fs::create_directories(folder);
    fs::copy_file(example, folder + "/" + owner + ".trc", fs::copy_options::overwrite_existing);
    const std::string record = recordText({originalPath, savedAt, pid, owner});
    // The temporary stream writes the record and closes at the end of the statement.
    std::ofstream(folder + "/" + owner + ".rec") << record;
    // The lock file is left empty and held by no process.
    std::ofstream(folder + "/" + owner + ".lock");
    return owner;
}

std::string example(const char* name) {
    return std::string(kentra::test::examplesDir()) + "/" + name;
}

class AutosaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        DesignForm->showChart();
        QCoreApplication::processEvents();
        // Every test here needs the autosave object and its lock.
        ASSERT_TRUE(Autosave && Autosave->lock());
        Autosave->setInterval(0);
        // Pictures drawn in the background would count as changes to the copies here.
        SimulationForm->cbLive->setChecked(false);
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
        std::error_code ec;
        // The error_code overload keeps a missing folder from throwing in TearDown.
        fs::remove_all(folder(), ec);
    }
    static std::string folder() { return recoveryFolder(systemEnvironment()); }
    static std::string copyPath() { return Autosave->lock()->copyPath(); }
    static bool hasCopy() { return fs::exists(copyPath()); }

    // One edit through the chart: a click that moves the current bar's first course.
    void edit() {
        const TDesignForm* f = DesignForm;
        const int w = f->cellSize();
        // Clicks alternate between columns 2 and 5, counted from the grid's right edge, and aim at
        // the middle of a cell in the bottom row, with the scroll offsets subtracted.
        const int column = 2 + (clicks_++ % 2) * 3;
        const QPoint p(f->renderer.grid().width() - column * w - w / 2 - f->ChartHScrollBar->value(),
                       f->renderer.chartHeight() - w / 2 - f->ChartVScrollBar->value());
        QTest::mouseClick(DesignForm->ChartImage, Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }
    // The design a copy holds, as its fingerprint.
    static uint64_t copyFingerprint(const std::string& path) {
        // A fresh Document, so the fingerprint is of the copy alone and not of the open design.
        Document doc;
        EXPECT_TRUE(openDesign(path, doc, MachineDefaults{}).ok());
        return designFingerprint(doc);
    }
    int clicks_ = 0;
};

TEST_F(AutosaveTest, TimerWritesOnlyAChangedDesignInTheBackground) {
    QSignalSpy written(Autosave, &ui::TAutosave::written);
    Autosave->timer()->start(20);
    // Timer ticks on an unmodified design write nothing.
    QTest::qWait(120);
    EXPECT_EQ(written.count(), 0);
    EXPECT_FALSE(hasCopy());

    edit();
    ASSERT_TRUE(Main->isModified());
    ASSERT_TRUE(written.wait(3000));
    // The written signal's argument is true for a successful write.
    EXPECT_TRUE(written.at(0).at(0).toBool());
    EXPECT_EQ(copyFingerprint(copyPath()), designFingerprint(Main->doc));
    // Nothing new since: the timer writes nothing more.
    QTest::qWait(120);
    EXPECT_EQ(written.count(), 1);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(readWholeFile(Autosave->lock()->recordPath(), bytes), ReadStatus::Ok);
    const auto record = parseRecord(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, ::getpid());
    // The design was never saved, so the record names no original path.
    EXPECT_EQ(record->originalPath, "");
}

TEST_F(AutosaveTest, EveryFiftyChangesWriteACopy) {
    QSignalSpy written(Autosave, &ui::TAutosave::written);
    for (int i = 0; i < ui::TAutosave::kChangesPerCopy - 1; ++i) edit();
    // waitForWrite lets any background write finish before the counts are read.
    Autosave->waitForWrite();
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(Autosave->changesSinceCopy(), ui::TAutosave::kChangesPerCopy - 1);
    // The kChangesPerCopy-th change writes a copy and resets the counter to 0.
    edit();
    Autosave->waitForWrite();
    EXPECT_EQ(written.count(), 1);
    EXPECT_TRUE(hasCopy());
    EXPECT_EQ(Autosave->changesSinceCopy(), 0);
}

TEST_F(AutosaveTest, SaveNewOpenAndExitRemoveTheCopy) {
    const std::string saved = scratchDir() + "/autosaved.trc";
    // Each call makes a change, forces an autosave and waits for it, so a copy exists before the
    // step that should remove it.
    auto autosaved = [this] {
        edit();
        Autosave->autosave();
        Autosave->waitForWrite();
        return hasCopy();
    };
    ASSERT_TRUE(autosaved());
    Main->saveDesign(saved, 0);
    EXPECT_FALSE(hasCopy());

    ASSERT_TRUE(autosaved());
    {
        ScriptedAnswers answers;
        // No declines saving, so New goes ahead and the copy is removed without the design being
        // written.
        answers.push(QMessageBox::No); // do not save the changes
        Main->New1Click();
    }
    EXPECT_FALSE(hasCopy());

    ASSERT_TRUE(autosaved());
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::No);
        Main->openDesignAsking(example("tricot.trc"));
    }
    EXPECT_FALSE(hasCopy());

    ASSERT_TRUE(autosaved());
    const std::string lockFile = folder() + "/" + Autosave->lock()->owner() + ".lock";
    ASSERT_TRUE(fs::exists(lockFile));
    const std::string copy = copyPath();
    // Closing the windows removes both the copy and the lock file.
    ui::destroyWindows();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(lockFile));
    fs::remove(saved);
}

TEST_F(AutosaveTest, AFailedAutosaveIsToldOnceInTheStatusBar) {
    // Nothing can be renamed over a folder.
    fs::create_directories(copyPath());
    // Message 241 is the failure text expected in the status bar.
    const QString failure = ui::messageText(241);
    ASSERT_FALSE(failure.isEmpty());
    edit();
    ASSERT_TRUE(Autosave->autosave());
    Autosave->waitForWrite();
    EXPECT_EQ(Main->statusBar()->currentMessage(), failure);
    // The message is cleared by hand; a second failure in a row must not show it again.
    Main->statusBar()->clearMessage();
    edit();
    ASSERT_TRUE(Autosave->autosave());
    Autosave->waitForWrite();
    EXPECT_TRUE(Main->statusBar()->currentMessage().isEmpty());
    // Once a copy is written again, a new failure is told again.
    fs::remove(copyPath());
    edit();
    ASSERT_TRUE(Autosave->autosave());
    Autosave->waitForWrite();
    // With the folder gone, the next autosave writes a regular file.
    EXPECT_TRUE(fs::is_regular_file(copyPath()));
}

TEST_F(AutosaveTest, RecoveredDesignOpensChangedUnderItsOwnPathAndIsOfferedOnlyOnce) {
    const std::string original = scratchDir() + "/recovered_locknit.trc";
    fs::copy_file(example("tricot.trc"), original, fs::copy_options::overwrite_existing);
    // Two dead copies: locknit's design recorded as unsaved changes to original, and an untitled
    // satin design.
    const std::string owner = plantDeadCopy(folder(), example("locknit.trc"), original, 1700000000);
    plantDeadCopy(folder(), example("satin_3bar.trc"), "", 1700000100);

    RecoveryScan scan = scanRecoveryFolder(folder(), MachineDefaults{});
    ASSERT_EQ(scan.offers.size(), 2u);
    TRecoveryForm form(std::move(scan.offers), Main);
    ASSERT_EQ(form.lvDesigns->topLevelItemCount(), 2);
    EXPECT_EQ(form.lvDesigns->topLevelItem(0)->text(1), QString::fromStdString(original));
    // The untitled copy is listed with message 238 in place of a path.
    EXPECT_EQ(form.lvDesigns->topLevelItem(1)->text(1), ui::messageText(238));
    EXPECT_FALSE(form.lvDesigns->topLevelItem(0)->icon(0).isNull());
    // A picture of the recovery window is written only when KENTRA_SHOTS_DIR names a folder.
    if (const char* shots = std::getenv("KENTRA_SHOTS_DIR"); shots && *shots) {
        EXPECT_TRUE(shoot(&form, QString::fromLocal8Bit(shots), "recovery.png"));
    }

    form.lvDesigns->setCurrentItem(form.lvDesigns->topLevelItem(0));
    form.btRecover->click();
    Document expected;
    ASSERT_TRUE(openDesign(example("locknit.trc"), expected, MachineDefaults{}).ok());
    // Recovering opens the copy's content, not the original file, which still holds tricot.
    ASSERT_EQ(Main->doc.velLayer->bars.size(), expected.velLayer->bars.size());
    for (size_t b = 0; b < expected.velLayer->bars.size(); ++b)
        EXPECT_EQ(Main->doc.velLayer->bars[b].laps, expected.velLayer->bars[b].laps) << b;
    EXPECT_TRUE(Main->isModified());
    EXPECT_EQ(Main->currentPath(), original);
    // Taken over as this program's copy: no other start offers it now.
    EXPECT_FALSE(fs::exists(folder() + "/" + owner + ".trc"));
    EXPECT_TRUE(hasCopy());
    const RecoveryScan rest = scanRecoveryFolder(folder(), MachineDefaults{});
    ASSERT_EQ(rest.offers.size(), 1u);
    EXPECT_EQ(rest.offers[0].record.originalPath, "");

    // Save goes to the original file and ends the copy.
    Main->Save1Click();
    EXPECT_FALSE(Main->isModified());
    EXPECT_FALSE(hasCopy());
    Document written;
    ASSERT_TRUE(openDesign(original, written, MachineDefaults{}).ok());
    EXPECT_EQ(written.velLayer->bars[0].laps, expected.velLayer->bars[0].laps);

    // Discard deletes the other one.
    TRecoveryForm second(scanRecoveryFolder(folder(), MachineDefaults{}).offers, Main);
    // Discard on the remaining offer leaves the folder with nothing to offer.
    second.btDiscard->click();
    EXPECT_TRUE(scanRecoveryFolder(folder(), MachineDefaults{}).offers.empty());
    fs::remove(original);
}

TEST_F(AutosaveTest, ADamagedCopyIsReportedAndSetAsideNotOpened) {
    const std::string damaged = scratchDir() + "/damaged_copy.trc";
    std::vector<uint8_t> bytes;
    ASSERT_EQ(readWholeFile(example("locknit.trc"), bytes), ReadStatus::Ok);
    // Half the bytes of a real design, so it cannot be opened.
    bytes.resize(bytes.size() / 2);
    ASSERT_EQ(saveFileAtomic(damaged, bytes), ReadStatus::Ok);
    const std::string owner = plantDeadCopy(folder(), damaged, "/somewhere/locknit.trc", 1700000000);
    const uint64_t before = designFingerprint(Main->doc);
    ScriptedAnswers answers;
    // The damaged copy gives a single message that starts with text 240 and names its owner, and
    // the open design is untouched.
    ui::offerRecovery(Main);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked().at(0).startsWith(ui::messageText(240)));
    EXPECT_TRUE(answers.asked().at(0).contains(QString::fromStdString(owner)));
    EXPECT_EQ(designFingerprint(Main->doc), before);
    // The copy is moved into the damaged subfolder, so later starts do not offer it again.
    EXPECT_TRUE(fs::exists(folder() + "/damaged/" + owner + ".trc"));
    EXPECT_FALSE(fs::exists(folder() + "/" + owner + ".trc"));
    fs::remove(damaged);
}

} // namespace
