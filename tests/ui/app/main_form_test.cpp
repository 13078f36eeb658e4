// The main window driven through its controls: basic settings, bar selection, New, the Reopen
// list, open and save messages, the close question and the settings written at exit.
#include "core/design_text/design_text.h"
#include "core/document/design_file.h"
#include "core/io/bin_writer.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "ui/app/about_box.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/common/shared_messages.h"
#include "ui/files/file_manager_form.h"
#include "ui/design_check/design_text_command.h"
#include "ui/ui_test_env.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Each test starts from reset settings and creates the windows itself by calling start(). That
// lets a test first write program files such as the layer mode or Environment.ini, which the
// windows read when they are created. The hooks on TMain are static, so they outlive a test. Every
// test that sets saveAsChooser or the design text chooser sets it back before it ends.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override {
        // Runner lambdas capture the test's locals by reference. Clearing the static hook here
        // keeps a later test from calling into a finished test's stack frame.
        TMain::fileManagerRunner = nullptr;
        // Only tests that called start() have windows to destroy.
        if (Main) ui::destroyWindows();
    }
    static void start() { ui::createWindows(); }
    // Stands in for the next program start: anything that survives a restart went through what
    // destroyWindows writes and createWindows reads, such as the registry's recent files and the
    // machine settings.
    static void restart() {
        ui::destroyWindows();
        ui::createWindows();
    }
    // The edits commit only on Enter (the Tab case below shows that). Clearing first makes the
    // typed text replace the old value rather than append to it.
    static void enter(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static std::string scratch(const std::string& name) { return scratchDir() + "/" + name; }
    // Reads the document live through Main, so it shows the design after each action. It is only
    // valid once start() has run.
    static const MainData& data() { return Main->doc.mainData; }
    // Entry 34 of this table is the text of the question asked before a changed design is dropped.
    static QString mainText(int index) { return ui::tableText(Main->MainTable, index); }
};

TEST_F(MainWindowTest, BarAndCourseEditsClampAndCorrectTheText) {
    start();
    struct Case {
        const char* typed;
        int bars;
        const char* shown;
    };
    // Each case is the typed text, the bar count it must become and the text left in the edit. For
    // example, "9" becomes 6 bars, bar 5 is current and the edit shows "6". "0" rises to 1. A
    // number too big for an int also ends at the upper limit of 6.
    for (const Case& c :
         {Case{"9", 6, "6"}, Case{"0", 1, "1"}, Case{"4", 4, "4"}, Case{"99999999999999", 6, "6"}}) {
        enter(Main->edBar, QString::fromLatin1(c.typed));
        EXPECT_EQ(data().barCount, c.bars) << c.typed;
        EXPECT_EQ(int(Main->doc.velLayer->bars.size()), c.bars) << c.typed;
        // A new bar count also moves the selection to the last bar.
        EXPECT_EQ(Main->currentBar(), c.bars - 1) << c.typed;
        EXPECT_EQ(Main->edBar->text(), QString::fromLatin1(c.shown)) << c.typed;
    }

    // The course count has an upper limit of 5000, and every bar's laps are resized to match.
    enter(Main->edCourse, QStringLiteral("7000"));
    EXPECT_EQ(data().courseCount, 5000);
    EXPECT_EQ(Main->edCourse->text(), QStringLiteral("5000"));
    for (const Vel& bar : Main->doc.velLayer->bars) EXPECT_EQ(bar.laps.size(), 5000u);

    // A design always keeps one course: every window reads course 0.
    enter(Main->edCourse, QStringLiteral("0"));
    EXPECT_EQ(data().courseCount, 1);
    EXPECT_EQ(Main->edCourse->text(), QStringLiteral("1"));
}

// The expected values are the defaults after resetSettings: gauge 28, density 20, width 105, 2
// bars and 16 courses. None of these entries may change any of them.
TEST_F(MainWindowTest, SettingsEditsIgnoreInvalidEntriesAndKeysOtherThanEnter) {
    start();
    struct Case {
        QLineEdit* TMain::*edit;
        const char* typed;
    };
    // Member pointers let one loop drive different edits. Rejected forms include a trailing
    // letter, an empty entry, a negative number, two dots, a lone dot, exponent notation, a
    // decimal comma and a trailing space.
    for (const Case& c :
         {Case{&TMain::edMGauge, "12a"}, Case{&TMain::edMGauge, ""}, Case{&TMain::edMGauge, "-3"},
          Case{&TMain::edMCPC, "2.5.1"}, Case{&TMain::edMCPC, "."}, Case{&TMain::edMCPC, "1e3"},
          Case{&TMain::edMWidth, "4,5"}, Case{&TMain::edBar, "3 "}, Case{&TMain::edCourse, "x"}}) {
        // Main->*c.edit picks the case's edit on the live window.
        enter(Main->*c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(data().gauge, 28) << c.typed;
        EXPECT_DOUBLE_EQ(data().cpc, 20.0) << c.typed;
        EXPECT_DOUBLE_EQ(data().width, 105.0) << c.typed;
        EXPECT_EQ(data().barCount, 2) << c.typed;
        EXPECT_EQ(data().courseCount, 16) << c.typed;
        // The ignored entry gives way to the value in force.
        EXPECT_EQ((Main->*c.edit)->text(), (Main->*c.edit == Main->edMCPC     ? QStringLiteral("20")
                                            : Main->*c.edit == Main->edMWidth ? QStringLiteral("105")
                                            : Main->*c.edit == Main->edMGauge ? QStringLiteral("28")
                                            : Main->*c.edit == Main->edBar    ? QStringLiteral("2")
                                                                              : QStringLiteral("16")))
            << c.typed;
    }
    // Typing without Enter changes nothing.
    Main->edBar->clear();
    // Typing leaves the edit showing "5", but Tab only moves the focus, so the bar count stays 2.
    QTest::keyClicks(Main->edBar, QStringLiteral("5"));
    QTest::keyClick(Main->edBar, Qt::Key_Tab);
    EXPECT_EQ(data().barCount, 2);
}

TEST_F(MainWindowTest, GaugeDensityAndWidthTakeValidEntries) {
    start();
    // Counts the machineSettingsChanged emissions, one for each accepted gauge, density or width
    // entry.
    int changes = 0;
    QObject::connect(&Main->session(), &ui::DesignSession::machineSettingsChanged, [&] { ++changes; });
    // The density is set without Enter. Entering the gauge then also takes 18.5 from the density
    // edit, so committing one field reads the text of the others.
    Main->edMCPC->setText(QStringLiteral("18.5"));
    enter(Main->edMGauge, QStringLiteral("32"));
    EXPECT_EQ(data().gauge, 32);
    EXPECT_DOUBLE_EQ(data().cpc, 18.5);

    // A trailing dot still parses, giving 21.
    enter(Main->edMCPC, QStringLiteral("21."));
    EXPECT_DOUBLE_EQ(data().cpc, 21.0);

    {
        // Scoped so the message about the corrected width is counted here alone. Width .5 is below
        // the lower limit of 1, so it is corrected to 1 with one message.
        ScriptedAnswers answers;
        enter(Main->edMWidth, QStringLiteral(".5"));
        EXPECT_DOUBLE_EQ(data().width, 1.0);
        EXPECT_EQ(Main->edMWidth->text(), QStringLiteral("1"));
        ASSERT_EQ(answers.asked().size(), 1);
    }
    enter(Main->edMWidth, QStringLiteral("106.68"));
    EXPECT_DOUBLE_EQ(data().width, 106.68);
    // There are four changes: gauge 32, density 21, width 1 and width 106.68.
    EXPECT_EQ(changes, 4);

    // A simulation window that cannot re-derive its geometry stops the chain.
    Main->session().simulationGeometry = [] { return false; };
    enter(Main->edMGauge, QStringLiteral("40"));
    EXPECT_EQ(data().gauge, 40);
    EXPECT_EQ(changes, 4);
}

// Densities and width beyond what any machine has become the nearest limit, and a message names
// the field: a gauge of 0 or a width of 99,999,999 made every figure of the design absurd.
TEST_F(MainWindowTest, MachineFiguresOutsideTheirRangeAreCorrectedWithAMessage) {
    start();
    struct Case {
        QLineEdit* TMain::*edit;
        QLabel* TMain::*label;
        const char* typed;
        const char* shown;
    };
    // Each field's lower limit is 1. The upper limits are 100 for gauge, 200 for density and 400
    // for width, as each pair of cases shows.
    for (const Case& c : {Case{&TMain::edMGauge, &TMain::lbMGauge, "0", "1"},
                          Case{&TMain::edMGauge, &TMain::lbMGauge, "99999999", "100"},
                          Case{&TMain::edMCPC, &TMain::lbMCPC, "0", "1"},
                          Case{&TMain::edMCPC, &TMain::lbMCPC, "99999999", "200"},
                          Case{&TMain::edMWidth, &TMain::lbMWidth, "0", "1"},
                          Case{&TMain::edMWidth, &TMain::lbMWidth, "99999999", "400"}}) {
        // Tags any failure in this loop with the typed text, since there are two cases per field.
        SCOPED_TRACE(c.typed);
        ScriptedAnswers answers;
        enter(Main->*c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ((Main->*c.edit)->text(), QString::fromLatin1(c.shown));
        ASSERT_EQ(answers.asked().size(), 1);
        // The message must name the field by its label caption, with the '&' mnemonic marker
        // removed, and must contain the corrected value.
        EXPECT_TRUE(answers.asked()[0].contains((Main->*c.label)->text().remove(u'&')));
        EXPECT_TRUE(answers.asked()[0].contains(QString::fromLatin1(c.shown)));
    }
    // The upper-limit case is the last one for each field, so the design ends at the three maxima.
    EXPECT_EQ(data().gauge, 100);
    EXPECT_DOUBLE_EQ(data().cpc, 200);
    EXPECT_DOUBLE_EQ(data().width, 400);
}

TEST_F(MainWindowTest, GbNamingSelectsBarsFromTheEnd) {
    // Written before start() so the new window reads guide bar naming. That naming shows the GB
    // group and hides the layer group.
    writeLayerMode(programDir(), BarNaming::GuideBar);
    start();
    EXPECT_FALSE(Main->gbGB->isHidden());
    EXPECT_TRUE(Main->gbLayer->isHidden());
    // With 3 bars the GB buttons count from the end: sbGB[0] is bar 2 and sbGB[2] is bar 0, that
    // is, bar = barCount - 1 - button index.
    enter(Main->edBar, QStringLiteral("3"));
    EXPECT_TRUE(Main->sbGB[0]->isChecked()); // the last bar is GB 1

    QTest::mouseClick(Main->sbGB[0], Qt::LeftButton);
    EXPECT_EQ(Main->currentBar(), 2);
    QTest::mouseClick(Main->sbGB[2], Qt::LeftButton);
    EXPECT_EQ(Main->currentBar(), 0);
    EXPECT_TRUE(Main->sbGB[2]->isChecked());
    EXPECT_FALSE(Main->sbGB[0]->isChecked());

    // sbGB[3] is disabled with 3 bars. Calling sbGBClick(4) directly, past the disabled button,
    // leaves both the current bar and the checked button as they were.
    EXPECT_FALSE(Main->sbGB[3]->isEnabled());
    Main->sbGBClick(4);
    EXPECT_EQ(Main->currentBar(), 0);
    EXPECT_TRUE(Main->sbGB[2]->isChecked());
    EXPECT_FALSE(Main->sbGB[3]->isChecked());
}

TEST_F(MainWindowTest, LayerNamingSelectsBarsByNumber) {
    start();
    EXPECT_TRUE(Main->gbGB->isHidden());
    enter(Main->edBar, QStringLiteral("3"));
    int refreshes = 0;
    // Counts bar refreshes. The one click below must make exactly one, and the rejected
    // sbLClick(5) must make none.
    QObject::connect(&Main->session(), &ui::DesignSession::barRefreshed, [&] { ++refreshes; });
    QTest::mouseClick(Main->sbL[1], Qt::LeftButton);
    EXPECT_EQ(Main->currentBar(), 1);
    EXPECT_TRUE(Main->sbL[1]->isChecked());
    Main->sbLClick(5);
    EXPECT_EQ(Main->currentBar(), 1);
    EXPECT_EQ(refreshes, 1);
    // Only the buttons for existing bars are enabled: k = 1..3 with 3 bars.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(Main->sbL[size_t(k - 1)]->isEnabled(), k <= 3) << k;
}

TEST_F(MainWindowTest, NewAsksAndResetsOnlyWhenNotCancelled) {
    start();
    enter(Main->edBar, QStringLiteral("4"));
    enter(Main->edCourse, QStringLiteral("30"));
    // Saving clears the changed state and gives the design a file name. The gauge entry that
    // follows marks it changed again, so New has to ask.
    Main->saveDesign(scratch("before_new.trc"), 0);
    ASSERT_EQ(data().fileName, scratch("before_new.trc"));
    enter(Main->edMGauge, QStringLiteral("32"));

    ScriptedAnswers answers;
    // Cancel at the question leaves the bar count, course count and file name untouched.
    answers.push(QMessageBox::Cancel);
    Main->New1Click();
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), mainText(34));
    EXPECT_FALSE(mainText(34).isEmpty());
    EXPECT_EQ(data().barCount, 4);
    EXPECT_EQ(data().courseCount, 30);
    EXPECT_EQ(data().fileName, scratch("before_new.trc"));

    int fileManagerRuns = 0;
    // Counts runs of the hooked file manager. A No answer must reset the design without opening
    // it.
    TMain::fileManagerRunner = [&](TMain&, const ui::FileManagerCallbacks&) { ++fileManagerRuns; };
    answers.push(QMessageBox::No);
    Main->New1Click();
    EXPECT_EQ(fileManagerRuns, 0);
    // After No, the design is back to the defaults: 2 bars of 16 courses, no file name, bar 0
    // current and an empty status field.
    EXPECT_EQ(data().barCount, 2);
    EXPECT_EQ(data().courseCount, 16);
    EXPECT_TRUE(data().fileName.empty());
    EXPECT_EQ(Main->currentBar(), 0);
    EXPECT_EQ(Main->edBar->text(), QStringLiteral("2"));
    EXPECT_TRUE(Main->stFileName->text().isEmpty());
    EXPECT_EQ(Main->doc.velLayer->bars.size(), 2u);
    EXPECT_EQ(Main->doc.velLayer->bars[0].laps.size(), 16u);
}

TEST_F(MainWindowTest, NewWithYesLetsTheUserSaveFirst) {
    start();
    enter(Main->edBar, QStringLiteral("5"));
    // Answering Yes runs the file manager before the reset, so it still sees 5 bars.
    // completeFileName adds the extension that the check below opens as saved_by_new.trc.
    TMain::fileManagerRunner = [&](TMain& m, const ui::FileManagerCallbacks& cb) {
        EXPECT_EQ(m.doc.mainData.barCount, 5); // still the old design
        cb.saveDesign(scratch(cb.completeFileName("saved_by_new", 0)), 2);
    };
    ScriptedAnswers answers;
    answers.push(QMessageBox::Yes);
    Main->New1Click();
    EXPECT_EQ(data().barCount, 2);

    // A separate Document reads the file back, so the check does not depend on Main's state.
    Document check;
    check.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(scratch("saved_by_new.trc"), check, MachineDefaults{}).ok());
    EXPECT_EQ(check.mainData.barCount, 5);
}

TEST_F(MainWindowTest, ReopenListKeepsTenDistinctFilesMostRecentFirst) {
    start();
    // Eleven saves, d0 to d10: the list keeps the ten newest, so d0 drops out and d1 is last.
    for (int i = 0; i < 11; ++i) Main->saveDesign(scratch("d" + std::to_string(i) + ".trc"), 0);
    QStringList list = Main->recentFiles();
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.front(), QString::fromStdString(scratch("d10.trc")));
    EXPECT_EQ(list.back(), QString::fromStdString(scratch("d1.trc")));

    // Opening a listed file moves it to the top and leaves it there once.
    Main->openDesign(scratch("d5.trc"));
    Main->openDesign(scratch("d5.trc"));
    list = Main->recentFiles();
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.front(), QString::fromStdString(scratch("d5.trc")));
    EXPECT_EQ(list.count(QString::fromStdString(scratch("d5.trc"))), 1);
    // The others keep their order behind it, with d10 next.
    EXPECT_EQ(list.at(1), QString::fromStdString(scratch("d10.trc")));

    // The registry holds the same list and the next start reads it back.
    Registry& reg = ui::app().registry;
    // The registry section "Recent Files" holds one key per position, from "0" for the newest to
    // "9" for the oldest.
    EXPECT_EQ(reg.readString("Recent Files", "0"), scratch("d5.trc"));
    EXPECT_EQ(reg.readString("Recent Files", "9"), scratch("d1.trc"));
    restart();
    EXPECT_EQ(Main->recentFiles(), list);
    // After the restart the Reopen menu has one action for each entry and is enabled.
    EXPECT_EQ(Main->mnReopen->actions().size(), 10);
    EXPECT_TRUE(Main->mnReopen->isEnabled());
}

TEST_F(MainWindowTest, ReplacingTheDesignAsksOnlyWhenItChanged) {
    start();
    enter(Main->edBar, QStringLiteral("3"));
    Main->saveDesign(scratch("three.trc"), 0);
    EXPECT_FALSE(Main->isModified());
    // Saving also clears the window's modified marker, the [*] in its title.
    EXPECT_FALSE(Main->isWindowModified());

    // Unchanged: Reopen and the file manager's open replace it without a question.
    ScriptedAnswers answers;
    // The newest Reopen entry is three.trc, which was just saved. Neither path asks anything while
    // the design is unchanged.
    Main->mnReopen->actions().front()->trigger();
    Main->fileManagerCallbacks().openDesign(scratch("three.trc"));
    EXPECT_TRUE(answers.asked().isEmpty());

    // Changed: Cancel keeps the changes, No drops them.
    enter(Main->edBar, QStringLiteral("6"));
    EXPECT_TRUE(Main->isModified());
    EXPECT_TRUE(Main->isWindowModified());
    // Cancel is pushed once for each path: the Reopen entry and the file manager's open both ask
    // the close question, and each keeps the 6 bars.
    answers.push(QMessageBox::Cancel);
    Main->mnReopen->actions().front()->trigger();
    EXPECT_EQ(data().barCount, 6);
    answers.push(QMessageBox::Cancel);
    Main->fileManagerCallbacks().openDesign(scratch("three.trc"));
    EXPECT_EQ(data().barCount, 6);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().back(), mainText(34));

    // Yes, then the file manager closed without saving: still nothing is dropped.
    TMain::fileManagerRunner = [](TMain&, const ui::FileManagerCallbacks&) {};
    answers.push(QMessageBox::Yes);
    Main->mnReopen->actions().front()->trigger();
    EXPECT_EQ(data().barCount, 6);

    answers.push(QMessageBox::No);
    // No drops the changes: the file's 3 bars return, the status shows only the bare file name,
    // and the design counts as unchanged.
    Main->mnReopen->actions().front()->trigger();
    EXPECT_EQ(data().barCount, 3);
    EXPECT_EQ(Main->stFileName->text(), QStringLiteral("three.trc"));
    EXPECT_FALSE(Main->isModified());
}

TEST_F(MainWindowTest, SaveWritesToTheOpenedFileAndSaveAsAsksForAName) {
    start();
    std::string asked;
    // Replaces the Save As dialog. The returned path becomes the design's file, and "asked"
    // records that the dialog was reached.
    TMain::saveAsChooser = [&](TMain&) {
        asked = "yes";
        return scratch("named.trc");
    };
    // A new design has no file yet: Save asks for a name.
    enter(Main->edBar, QStringLiteral("4"));
    Main->Save1->trigger();
    EXPECT_EQ(asked, "yes");
    EXPECT_EQ(Main->currentPath(), scratch("named.trc"));
    EXPECT_FALSE(Main->isModified());

    // From then on Save writes to that file without asking.
    asked.clear();
    // A changed course count makes Save worth checking: the file reopened below must hold 24
    // courses, written without a second question.
    enter(Main->edCourse, QStringLiteral("24"));
    Main->Save1->trigger();
    EXPECT_TRUE(asked.empty());
    Document check;
    check.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(scratch("named.trc"), check, MachineDefaults{}).ok());
    EXPECT_EQ(check.mainData.courseCount, 24);

    // The standard keys reach the commands.
    EXPECT_EQ(Main->Save1->shortcut(), QKeySequence(QKeySequence::Save));
    // Save As has no standard key here, so the test checks the explicit Ctrl+Shift+S, as it does
    // Ctrl+Q for Exit.
    EXPECT_EQ(Main->SaveAs1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(Main->New1->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(Main->OpenSave1->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(Main->Exit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(Main->findChild<QAction*>(QStringLiteral("Help1"))->shortcut(), QKeySequence(Qt::Key_F1));
    TMain::saveAsChooser = nullptr;
}

TEST_F(MainWindowTest, DamagedFilesNeverReplaceTheDesignOrGetSavedOverUnnoticed) {
    start();
    enter(Main->edBar, QStringLiteral("5"));
    Main->saveDesign(scratch("whole.trc"), 0);
    std::ifstream in(scratch("whole.trc"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The two cuts below, at byte 12000 and at 200 bytes short of the end, only test their cases
    // if the whole file is longer than both.
    ASSERT_GT(bytes.size(), 25100u);
    // Writes the first size bytes of the saved file under a new name.
    auto writeCut = [&](const std::string& name, size_t size) {
        std::ofstream(scratch(name), std::ios::binary) << bytes.substr(0, size);
    };
    ScriptedAnswers answers;

    // Cut in the preview: nothing of the design is in it; the open design stays as it was.
    writeCut("half.trc", 12000);
    // The changed course count makes the open ask the close question first, answered No. The
    // second question is the failure message 71, hence two entries.
    enter(Main->edCourse, QStringLiteral("40"));
    answers.push(QMessageBox::No);
    Main->openDesignAsking(scratch("half.trc"));
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked().back().startsWith(ui::messageText(71)));
    EXPECT_EQ(data().barCount, 5);
    EXPECT_EQ(data().courseCount, 40);
    // The failed open leaves the open design, its 40 courses and its path as they were.
    EXPECT_EQ(Main->currentPath(), scratch("whole.trc"));

    // Cut in the lapping: opened with the message, as a changed design.
    writeCut("part.trc", bytes.size() - 200);
    answers.push(QMessageBox::No);
    Main->openDesignAsking(scratch("part.trc"));
    EXPECT_TRUE(answers.asked().back().startsWith(ui::messageText(71)));
    EXPECT_EQ(data().barCount, 5);
    EXPECT_TRUE(Main->isModified());
    EXPECT_TRUE(Main->incompleteOriginal());

    // Save asks for a name; saving over the damaged file warns first.
    std::string chooser;
    // Returns an empty name. Save on the damaged design reaches this chooser instead of writing
    // back to part.trc, and the empty name writes nothing.
    TMain::saveAsChooser = [&](TMain&) {
        chooser = "asked";
        return std::string();
    };
    Main->Save1->trigger();
    EXPECT_EQ(chooser, "asked");
    const size_t before = answers.asked().size();
    // Saving onto the damaged file asks message 90 only. Cancel ends the save there, so the file
    // keeps its cut size.
    answers.push(QMessageBox::Cancel);
    Main->saveDesign(scratch("part.trc"), 0);
    ASSERT_EQ(answers.asked().size(), before + 1);
    EXPECT_EQ(answers.asked().back(), ui::messageText(90));
    EXPECT_EQ(fs::file_size(scratch("part.trc")), bytes.size() - 200);
    TMain::saveAsChooser = nullptr;
}

TEST_F(MainWindowTest, AnImportedDesignHasNoFileAndSaveAsksForOne) {
    start();
    enter(Main->edBar, QStringLiteral("3"));
    Main->saveDesign(scratch("a.trc"), 0);
    // The size before the import is kept only to confirm the first save wrote something.
    const auto sizeBefore = fs::file_size(scratch("a.trc"));
    {
        Document six;
        six.startUp(MachineDefaults{});
        six.setBarCount(6);
        // The stored name inside the text must not reach the status bar or the current path after
        // import.
        six.mainData.fileName = "six_bar.trc";
        ASSERT_TRUE(saveDesignText(scratch("six.ktd"), six, BarNaming::Layer));
    }
    // Replaces the file dialog of the text import so it returns six.ktd.
    ui::setDesignTextChooser([&](QWidget*, bool) { return QString::fromStdString(scratch("six.ktd")); });

    // A changed design: the close question comes first, and Yes lets the user save it.
    enter(Main->edCourse, QStringLiteral("24"));
    int fileManagerRuns = 0;
    // On Yes the file manager saves the changed design, 3 bars and 24 courses, over a.trc before
    // the import replaces it.
    TMain::fileManagerRunner = [&](TMain&, const ui::FileManagerCallbacks& cb) {
        ++fileManagerRuns;
        cb.saveDesign(scratch("a.trc"), 0);
    };
    ScriptedAnswers answers;
    answers.push(QMessageBox::Yes);
    Main->ImportText1->trigger();
    ASSERT_FALSE(answers.asked().isEmpty());
    EXPECT_EQ(answers.asked().front(), mainText(34));
    EXPECT_EQ(fileManagerRuns, 1);
    EXPECT_EQ(data().barCount, 6);
    // An imported design has no file path.
    EXPECT_TRUE(Main->currentPath().empty());
    EXPECT_TRUE(Main->stFileName->text().isEmpty()) << "not the name stored in the text";

    // Save asks for a name: the file open before is not replaced by the imported design.
    std::string chooser;
    // An empty name means nothing is written. a.trc keeps the size it had after the save during
    // the import and still holds the 3-bar design.
    TMain::saveAsChooser = [&](TMain&) {
        chooser = "asked";
        return std::string();
    };
    const auto savedA = fs::file_size(scratch("a.trc"));
    Main->Save1->trigger();
    EXPECT_EQ(chooser, "asked");
    EXPECT_EQ(fs::file_size(scratch("a.trc")), savedA);
    Document check;
    check.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(scratch("a.trc"), check, MachineDefaults{}).ok());
    EXPECT_EQ(check.mainData.barCount, 3);
    EXPECT_EQ(check.mainData.courseCount, 24);
    EXPECT_GT(sizeBefore, 0u);
    TMain::saveAsChooser = nullptr;
    ui::setDesignTextChooser({});
}

TEST_F(MainWindowTest, StatusBarNamesTheFileOpenedNotTheNameStoredInside) {
    start();
    Main->saveDesign(scratch("satin_3bar.trc"), 0);
    // The copy's contents name satin_3bar.trc, while the file on disk is rnd.trc.
    fs::copy_file(scratch("satin_3bar.trc"), scratch("rnd.trc"));
    Main->openDesign(scratch("rnd.trc"));
    EXPECT_EQ(data().fileName, scratch("satin_3bar.trc")) << "the stored name is kept";
    EXPECT_EQ(Main->stFileName->text(), QStringLiteral("rnd.trc"));
    EXPECT_EQ(Main->currentPath(), scratch("rnd.trc"));
}

TEST_F(MainWindowTest, OpenFailuresNameTheFileAndWhatIsWrong) {
    start();
    enter(Main->edBar, QStringLiteral("3"));
    Main->saveDesign(scratch("whole.trc"), 0);
    std::ifstream in(scratch("whole.trc"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each damaged file is derived from the same valid design. One has other bytes in front of it,
    // one is cut at byte 12000, one is empty, one is a folder with the design's extension and one
    // does not exist.
    std::ofstream(scratch("picture.trc"), std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << bytes;
    std::ofstream(scratch("cut.trc"), std::ios::binary) << bytes.substr(0, 12000);
    std::ofstream(scratch("empty.trc"), std::ios::binary).close();
    fs::create_directory(scratch("folder.trc"));
    const struct {
        const char* file;
        QString reason;
    } cases[] = {
        {"picture.trc", QStringLiteral("picture.trc: not a design file")},
        {"cut.trc", QStringLiteral("cut.trc: cut off at byte 12000")},
        {"empty.trc", QStringLiteral("empty.trc: the file is empty")},
        {"folder.trc", QStringLiteral("folder.trc: a folder, not a file")},
        {"missing.trc", QStringLiteral("missing.trc: no such file")},
    };
    // The design is unchanged since its save, so each open asks only its failure message. That
    // message starts with message 71 and ends with the file name and the reason.
    for (const auto& c : cases) {
        ScriptedAnswers answers;
        Main->openDesign(scratch(c.file));
        ASSERT_EQ(answers.asked().size(), 1) << c.file;
        EXPECT_TRUE(answers.asked().front().startsWith(ui::messageText(71))) << c.file;
        EXPECT_TRUE(answers.asked().front().endsWith(c.reason)) << answers.asked().front().toStdString();
        EXPECT_EQ(data().barCount, 3) << c.file;
        // No failed open changes the design or its path.
        EXPECT_EQ(Main->currentPath(), scratch("whole.trc")) << c.file;
    }
}

TEST_F(MainWindowTest, RecentFilesHoldTheFullPathOfStoredBareNames) {
    start();
    // A design saved elsewhere keeps its bare stored name.
    Main->doc.mainData.fileName = "sharkskin.trc";
    {
        // Written through BinWriter rather than saveDesign, so the bare stored name is kept inside
        // the file.
        BinWriter w;
        ASSERT_TRUE(writeDesign(Main->doc, 0, w));
        std::ofstream(scratch("sharkskin.trc"), std::ios::binary)
            .write(reinterpret_cast<const char*>(w.buffer().data()), std::streamsize(w.buffer().size()));
    }
    Main->openDesign(scratch("sharkskin.trc"));
    EXPECT_EQ(data().fileName, "sharkskin.trc");
    ASSERT_FALSE(Main->recentFiles().isEmpty());
    // The recent list takes the full path of the file opened, not the bare name stored in it.
    EXPECT_EQ(Main->recentFiles().front(), QString::fromStdString(scratch("sharkskin.trc")));
    // Bare names left in the registry by earlier versions are dropped.
    ui::app().registry.writeString("Recent Files", "1", "old.trc");
    restart();
    EXPECT_EQ(Main->recentFiles(), QStringList{QString::fromStdString(scratch("sharkskin.trc"))});
}

TEST_F(MainWindowTest, LoweringTheBarCountCanBeUndone) {
    start();
    enter(Main->edBar, QStringLiteral("3"));
    // Marks bar 2 so the undo can be shown to restore that bar's data, not just the count.
    Main->doc.velLayer->bars[2].laps[0].first = 7;
    enter(Main->edBar, QStringLiteral("1"));
    ASSERT_EQ(data().barCount, 1);
    ASSERT_TRUE(Main->undo->canUndo());
    // The undo restores the layer only. syncBarCountToLayer then brings the bar count, the edit
    // and the enabled layer buttons back to 3.
    ASSERT_TRUE(Main->undo->undo(*Main->doc.velLayer));
    Main->syncBarCountToLayer();
    EXPECT_EQ(data().barCount, 3);
    EXPECT_EQ(Main->edBar->text(), QStringLiteral("3"));
    EXPECT_EQ(Main->doc.velLayer->bars[2].laps[0].first, 7);
    EXPECT_TRUE(Main->sbL[2]->isEnabled());
}

TEST_F(MainWindowTest, OpenAndSaveFailuresShowTheirMessages) {
    start();
    enter(Main->edBar, QStringLiteral("3"));
    ScriptedAnswers answers;

    const std::string newer = scratch("newer.trc");
    {
        std::ofstream f(newer, std::ios::binary);
        // The leading 4-byte field holds 103, which the reader reports as a version error. The
        // zeros after it give the file some length, and the failed open is not added to the recent
        // list.
        const char v103[4] = {103, 0, 0, 0};
        f.write(v103, 4);
        f << std::string(30000, '\0');
    }
    Main->openDesign(newer);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked().back().startsWith(QStringLiteral("version error\n\nnewer.trc: ")))
        << answers.asked().back().toStdString();
    EXPECT_EQ(data().barCount, 3);
    EXPECT_TRUE(Main->recentFiles().isEmpty());

    Main->openDesign(scratch("missing.trc"));
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked().back().startsWith(ui::messageText(71)));
    EXPECT_FALSE(ui::messageText(71).isEmpty());
    EXPECT_EQ(data().barCount, 3);

    // A failed save keeps the name the design had: nothing was written under the new one.
    Main->saveDesign(scratch("kept.trc"), 0);
    Main->saveDesign(scratchDir() + "/no/such/folder/x.trc", 0);
    // Each save first asks whether to simulate again (answered Cancel here).
    ASSERT_EQ(answers.asked().size(), 5);
    EXPECT_EQ(answers.asked().at(2), ui::messageText(80));
    EXPECT_EQ(answers.asked().at(3), ui::messageText(80));
    EXPECT_EQ(answers.asked().back(), ui::messageText(69));
    EXPECT_EQ(data().fileName, scratch("kept.trc"));
    EXPECT_EQ(Main->recentFiles(), QStringList{QString::fromStdString(scratch("kept.trc"))});
}

TEST_F(MainWindowTest, CloseAsksWhenChangedAndCancelKeepsTheProgramRunning) {
    start();
    Main->show();
    enter(Main->edCourse, QStringLiteral("20"));
    int fileManagerRuns = 0;
    TMain::fileManagerRunner = [&](TMain&, const ui::FileManagerCallbacks& cb) {
        ++fileManagerRuns;
        cb.saveDesign(scratch("at_close.trc"), 0);
    };
    ScriptedAnswers answers;
    answers.push(QMessageBox::Cancel);
    // Cancel refuses the close event: close() returns false and the window stays shown.
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    answers.push(QMessageBox::Yes);
    // Yes runs the file manager, which saves, and the close goes ahead.
    EXPECT_TRUE(Main->close());
    EXPECT_EQ(fileManagerRuns, 1);
    // Two questions, and the one before saving.
    EXPECT_EQ(answers.asked().count(mainText(34)), 2);
}

TEST_F(MainWindowTest, AnUnchangedDesignClosesWithoutAQuestion) {
    start();
    Main->show();
    ScriptedAnswers answers;
    EXPECT_TRUE(Main->close());
    EXPECT_TRUE(answers.asked().isEmpty());
}

TEST_F(MainWindowTest, MachineSettingsReturnTruncatedAtTheNextStart) {
    start();
    enter(Main->edBar, QStringLiteral("5"));
    enter(Main->edCourse, QStringLiteral("48"));
    Main->edMCPC->setText(QStringLiteral("18.7"));
    enter(Main->edMGauge, QStringLiteral("32"));
    enter(Main->edMWidth, QStringLiteral("106.68"));
    restart();
    EXPECT_EQ(data().barCount, 5);
    EXPECT_EQ(data().courseCount, 48);
    EXPECT_EQ(data().gauge, 32);
    // Density 18.7 and width 106.68 come back as 18 and 106 after a restart. The gauge, bar count
    // and course count return whole, and the current bar goes back to 0.
    EXPECT_EQ(Main->edMCPC->text(), QStringLiteral("18"));
    EXPECT_EQ(Main->edMWidth->text(), QStringLiteral("106"));
    EXPECT_EQ(Main->currentBar(), 0);
}

TEST_F(MainWindowTest, CaptionsComeFromTheMainTableAndMissingEntriesAreEmpty) {
    // A Korean file whose "Main" table ends early; CP949 bytes decode as Korean.
    writeProgramFile("Environment.ini", "[Environment]\nLanguage=Korean\n");
    // The program files are written before start() so the window reads them. The Main table's
    // length is 3 but it holds only entries 0 and 1.
    writeProgramFile("Korean.tdw",
                     "[Common]\nLength=28\n27=\xc0\xce\xbc\xe2\n"
                     "[Main]\nLength=3\n0=\xb9\xd9 \xbc\xb1\xc5\xc3\n1=\xeb\xa9\x94\xec\x9d\xb8\n");
    start();
    EXPECT_EQ(Main->gbLayer->title(), QStringLiteral("바 선택"));
    EXPECT_EQ(Main->gbGB->title(), QStringLiteral("바 선택"));
    EXPECT_EQ(Main->gbMainMenu->title(), QStringLiteral("메인"));
    // An empty entry gives this group box its English title, while the bar label and the New entry
    // stay empty.
    EXPECT_EQ(Main->gbBasic->title(), QStringLiteral("Basic Settings Menu")); // empty entry: English
    EXPECT_TRUE(Main->lbBar->text().isEmpty());
    EXPECT_TRUE(Main->New1->text().isEmpty());
    EXPECT_EQ(Main->sbPrint->toolTip(), QStringLiteral("인쇄"));
    // The window title does not come from the table, and [*] is where Qt shows the modified
    // marker.
    EXPECT_EQ(Main->windowTitle(), QStringLiteral("Kentra CAD System 3.2.1[*]"));
}

TEST_F(MainWindowTest, KoreanTextsOfTheAboutBoxAndFileManagerAndTheDesktopFont) {
    writeProgramFile("Environment.ini", "[Environment]\nLanguage=Korean\n");
    start();
    EXPECT_EQ(AboutBox->windowTitle(), QStringLiteral("정보"));
    EXPECT_EQ(AboutBox->Comments->text(), QStringLiteral("트리코 디자인"));
    TFileManagerForm form(Main);
    // The filter text is message kTricotFilterMessage in the chosen language.
    form.setFilter(ui::messageText(ui::kTricotFilterMessage));
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.FilterComboBox->itemText(0), QStringLiteral("트리코 파일(*.trc)"));
    EXPECT_TRUE(form.StatusPanel[1]->text().startsWith(QStringLiteral("현재 여유 공간 :  ")))
        << form.StatusPanel[1]->text().toStdString();
    // The free-space text must have its placeholders filled, so no '%' is left in it.
    EXPECT_FALSE(form.StatusPanel[1]->text().contains(u'%'));
    // Without a font setting the windows take the desktop's font, not a Windows one.
    EXPECT_EQ(ui::app().defaultFontName, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_NE(ui::app().defaultFontName, QStringLiteral("Microsoft Sans Serif"));
}

TEST_F(MainWindowTest, EveryCommandHasItsWindow) {
    start();
    // Each menu command must be enabled, with its text reported on failure.
    for (QAction* a : {Main->New1, Main->OpenSave1, Main->Exit1, Main->Environment1, Main->About1,
                       Main->Design1, Main->Simulation1, Main->Treatment1, Main->InOut1, Main->Property1,
                       Main->Composition1, Main->TotalCost1, Main->Yarn1, Main->Upload1, Main->Print1,
                       Main->YarnMaker1, Main->Capture1, Main->ExportText1, Main->ImportText1,
                       Main->findChild<QAction*>(QStringLiteral("Help1"))})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(Main->sbFileManager->isEnabled());
    EXPECT_TRUE(Main->sbDesign->isEnabled());
    EXPECT_TRUE(Main->sbSimulation->isEnabled());
    EXPECT_TRUE(Main->sbTreatment->isEnabled());
    EXPECT_TRUE(Main->sbGuideBar->isEnabled());
    EXPECT_TRUE(Main->sbCapture->isEnabled());
    EXPECT_TRUE(Main->sbPrint->isEnabled());
    // Tools holds the design check; its two older entries have no window and stay out of sight.
    EXPECT_TRUE(Main->mnTools->menuAction()->isVisible());
    EXPECT_TRUE(Main->DesignCheck1->isEnabled());
    // Testing1 and Transfering1 stay hidden while the Tools menu itself shows.
    EXPECT_FALSE(Main->Testing1->isVisible());
    EXPECT_FALSE(Main->Transfering1->isVisible());
}

TEST_F(MainWindowTest, CommandPanelStaysAtTheRightEdge) {
    start();
    // At each size, including one smaller than usual, the command panel keeps its fixed size. It
    // stays at the top right of the central widget: x = client width - kPanelWidth, y = 0.
    for (QSize size : {QSize(900, 700), QSize(1400, 1000), QSize(400, 300)}) {
        Main->resize(size);
        QApplication::processEvents();
        QWidget* client = Main->centralWidget();
        EXPECT_EQ(Main->pnCommand->geometry(),
                  QRect(client->width() - TMain::kPanelWidth, 0, TMain::kPanelWidth, TMain::kPanelHeight));
    }
}

} // namespace
