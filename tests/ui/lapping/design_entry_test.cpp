// The lapping chart, the text editor and the design view driven through their controls.
#include "core/document/design_file.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/design_view_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/lapping/floating_window.h"
#include "ui/rulers/cv_ruler_2d.h"
#include "ui/settings/environment.h"
#include "ui/ui_test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// Fixture for the chart, editor and design-view cases: each case starts from default settings
// files and freshly created windows, with the main window and the chart shown.
class DesignEntryTest : public ::testing::Test {
protected:
    // Settings are reset before the windows exist, so the new forms read the defaults and not what
    // an earlier case saved.
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        DesignForm->showChart();
        // Pending events are processed so the chart has its laid-out size before a case computes
        // cell points from it.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The floating-window hook is a static, so a lambda set by one case would otherwise answer
        // the input windows of the next.
        TFloatingWindow::runner = nullptr;
        // Windows are destroyed only if the main form still exists, since a case may destroy and
        // recreate them itself.
        if (Main) ui::destroyWindows();
    }
    // Returns a mutable reference into the velocity layer, so cases can set a bar's laps or
    // threading directly, without an undo step.
    static Vel& bar(int b) { return Main->doc.velLayer->bars[size_t(b)]; }
    // The point on the chart image at the centre of a cell.
    static QPoint cellPoint(int column, int row) {
        const TDesignForm* f = DesignForm;
        const int w = f->cellSize();
        // Columns count leftwards from the right edge and rows upwards from the chart bottom, both
        // less the scroll offset: with a 10-pixel cell, a 300-pixel grid and no scroll, column 7
        // gives 300 - 70 - 5 = 225.
        const int x = f->renderer.grid().width() - column * w - w / 2 - f->ChartHScrollBar->value();
        const int y = f->renderer.chartHeight() - row * w - w / 2 - f->ChartVScrollBar->value();
        return {x, y};
    }
    // A left click at the cell's centre, with optional modifiers such as Shift or Ctrl.
    static void click(int column, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(DesignForm->ChartImage, Qt::LeftButton, mods, cellPoint(column, row));
    }
};

TEST_F(DesignEntryTest, ChartClicksEditLappingAndUndoRestoresIt) {
    // Zoom 4 is the default, and a chart wider than 200 pixels keeps column 7 on the image.
    ASSERT_EQ(DesignForm->zoom(), 4);
    ASSERT_GT(DesignForm->ChartImage->width(), 200);
    Main->doc.currentBar = 0;
    // Course 0 starts at 5/5, so the click's effect and the later undo are both visible.
    bar(0).laps[0] = {5, 5, 5};
    const CourseLap before = bar(0).laps[0];

    // A plain click on column 7 writes the pair 7/8 into course 0, shows it in the entry fields
    // with Y 1, and records exactly one undo step.
    click(7, 0);
    EXPECT_EQ(bar(0).laps[0].first, 7);
    EXPECT_EQ(bar(0).laps[0].second, 8);
    EXPECT_EQ(DesignForm->edXIn->text(), QStringLiteral("7"));
    EXPECT_EQ(DesignForm->edXVia->text(), QStringLiteral("8"));
    EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("1"));
    EXPECT_EQ(Main->undo->undoCount(), 1u);

    click(7, 0); // a second plain click reverses the overlap
    EXPECT_EQ(bar(0).laps[0].first, 8);
    EXPECT_EQ(bar(0).laps[0].second, 7);

    // Ctrl sets the first point alone; the top course shows Y 0.
    const int top = Main->doc.mainData.courseCount - 1;
    // Set directly, so it adds no undo step; the undo count below covers only the three clicks.
    bar(0).laps[size_t(top)] = {1, 2, 2};
    // The scroll is reset so the top course is computed from a known offset.
    DesignForm->ChartVScrollBar->setValue(0);
    // With Ctrl the pointer picks the nearest needle line: press on line 4.
    QTest::mouseClick(DesignForm->ChartImage, Qt::LeftButton, Qt::ControlModifier,
                      cellPoint(4, top) + QPoint(DesignForm->cellSize() / 2, 0));
    EXPECT_EQ(bar(0).laps[size_t(top)].first, 4);
    EXPECT_EQ(bar(0).laps[size_t(top)].second, 2);
    EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("0"));

    // Ctrl+Z in an entry field undoes through the store, Ctrl+Y redoes.
    QTest::keyClick(DesignForm->edY, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(DesignForm->edY, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(DesignForm->edY, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bar(0).laps[0].first, before.first);
    EXPECT_EQ(bar(0).laps[0].second, before.second);
    // One redo replays only the first click, so course 0 reads 7/8 again.
    QTest::keyClick(DesignForm->ChartImage, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(bar(0).laps[0].first, 7);
    EXPECT_EQ(bar(0).laps[0].second, 8);
}

TEST_F(DesignEntryTest, RepeatViewClickSplitsTheThreadingRun) {
    Main->doc.currentBar = 0;
    // Bar 0 gets one threading run and empty laps, so the click below can only change the
    // threading.
    bar(0).threading = {WaleState{0, 6, 1, 0}};
    for (CourseLap& l : bar(0).laps) l = {0, 0, 0};
    // Checking the first repeat-layer box switches bar 0's repeat view on, and the chart click
    // then edits threading instead of lapping.
    QTest::mouseClick(DesignForm->cbRepeatLayer[0], Qt::LeftButton);
    ASSERT_TRUE(DesignForm->cbRepeatLayer[0]->isChecked());
    ASSERT_EQ(bar(0).repeatView, 1);

    // A click on column 2 splits the run into three: 2 needles, a single unthreaded needle, then
    // 3, so the total stays 2 + 1 + 3 = 6.
    click(2, 0);
    ASSERT_EQ(bar(0).threading.size(), 3u);
    EXPECT_EQ(bar(0).threading[0].needleCount, 2);
    EXPECT_EQ(bar(0).threading[1].needleCount, 1);
    EXPECT_EQ(bar(0).threading[1].threaded, 0);
    EXPECT_EQ(bar(0).threading[2].needleCount, 3);
    // One undo merges the split back into the single run.
    QTest::keyClick(DesignForm->ChartImage, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bar(0).threading.size(), 1u);
}

TEST_F(DesignEntryTest, EntryFieldsAndBlockOperations) {
    Main->doc.currentBar = 0;
    const int courses = Main->doc.mainData.courseCount;
    // Each value goes in through Return, so the field's own handler validates, clamps and applies
    // it.
    auto enter = [](QLineEdit* e, const char* text) {
        e->setText(QString::fromLatin1(text));
        QTest::keyClick(e, Qt::Key_Return);
    };
    enter(DesignForm->edY, "0"); // clamped to 1
    EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("1"));
    // X in and X via are entered for course Y 1 (index 0); applying the via point writes the pair
    // and moves Y on to 2.
    enter(DesignForm->edXIn, "3");
    enter(DesignForm->edXVia, "4");
    EXPECT_EQ(bar(0).laps[0].first, 3);
    EXPECT_EQ(bar(0).laps[0].second, 4);
    EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("2"));
    const CourseLap second = bar(0).laps[1];
    enter(DesignForm->edXVia, "4x"); // rejected: nothing changes
    EXPECT_EQ(bar(0).laps[1], second);
    EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("2"));

    // Shift-selection of rows 0..1, then Repeat 0 fills every course with the pair.
    bar(0).laps[1] = {1, 2, 1};
    // The Shift click starts a block selection on row 0.
    click(3, 0, Qt::ShiftModifier);
    QTest::mouseMove(DesignForm->ChartImage, cellPoint(3, 1));
    // A plain mouse move carries no modifier, so a move event with Shift held is sent by hand to
    // stretch the selection to row 1.
    QMouseEvent move(QEvent::MouseMove, QPointF(cellPoint(3, 1)), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::ShiftModifier);
    QCoreApplication::sendEvent(DesignForm->ChartImage, &move);
    ASSERT_EQ(Main->doc.velLayer->cursorMode, 0);
    // The hook takes the place of the floating window's interactive run: it checks that the repeat
    // input is prefilled with 0 and accepts it.
    TFloatingWindow::runner = [](TFloatingWindow& w) {
        EXPECT_EQ(w.edit->text(), QStringLiteral("0"));
        return true;
    };
    // Repeat copies the selected rows up the bar: from course 2 on, even courses get row 0's 3/4
    // and odd ones row 1's 1/2, so course 5 reads 1/2.
    DesignForm->Repeat1Click();
    for (int c = 2; c < courses; ++c) {
        EXPECT_EQ(bar(0).laps[size_t(c)].first, c % 2 ? 1 : 3) << c;
        EXPECT_EQ(bar(0).laps[size_t(c)].second, c % 2 ? 2 : 4) << c;
    }
    // Undo takes the whole fill back as one step, so course 2 no longer holds 3.
    DesignForm->Undo1Click();
    EXPECT_NE(bar(0).laps[2].first, 3);
}

TEST_F(DesignEntryTest, Mode2EnterAppliesToTheBoxOfItsBar) {
    struct Case {
        int layerMode;
        int box;
        int bar;
    };
    // Each case pairs a layer mode and a 1-based text box with the bar it edits: box 1 is bar 0 in
    // mode 0 but bar 1 in mode 1.
    for (const Case& c : {Case{0, 1, 0}, Case{0, 2, 1}, Case{1, 1, 1}, Case{1, 2, 0}}) {
        Main->doc.layerMode = barNamingOf(c.layerMode);
        EditorForm->showEditor();
        for (CourseLap& l : bar(c.bar).laps) l = {0, 0, 0};
        const size_t undos = Main->undo->undoCount();
        QPlainTextEdit* memo = EditorForm->memoHorzData[size_t(c.box - 1)];
        memo->clear();
        // Typed rather than set, so the memo sees real key input before Return applies it.
        QTest::keyClicks(memo, QStringLiteral("10 12"));
        QTest::keyClick(memo, Qt::Key_Return);
        // Each digit pair is one course, first digit then second: "10" gives 1/0 and "12" gives
        // 1/2, repeated over every course, so course 3 reads 1/2.
        for (size_t k = 0; k < bar(c.bar).laps.size(); ++k) {
            EXPECT_EQ(bar(c.bar).laps[k].first, 1) << c.layerMode << " " << k;
            EXPECT_EQ(bar(c.bar).laps[k].second, k % 2 ? 2 : 0) << c.layerMode << " " << k;
        }
        // One Enter is one undo step, however many courses it wrote.
        EXPECT_EQ(Main->undo->undoCount(), undos + 1);
    }
    // A box without a bar does nothing.
    Main->doc.layerMode = BarNaming::Layer;
    const size_t undos = Main->undo->undoCount();
    QTest::keyClicks(EditorForm->memoHorzData[4], QStringLiteral("10"));
    QTest::keyClick(EditorForm->memoHorzData[4], Qt::Key_Return);
    EXPECT_EQ(Main->undo->undoCount(), undos);
}

// What the editor shows reads back unchanged: `0,25 25,0` used to show as `025 250`, and Enter on
// that turned course 1 into 2-5. A 10 KB paste is refused with a message and changes nothing.
TEST_F(DesignEntryTest, Mode2TextReadsBackAndAbsurdPastesAreRefused) {
    Main->doc.layerMode = BarNaming::Layer;
    EditorForm->showEditor();
    QPlainTextEdit* memo = EditorForm->memoHorzData[0];
    memo->clear();
    // Commas separate the two points of a pair once a point has more than one digit.
    QTest::keyClicks(memo, QStringLiteral("0,25 25,0"));
    QTest::keyClick(memo, Qt::Key_Return);
    // After Enter the memo shows the pairs with their commas kept, so the text can be read back as
    // it was typed.
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("0,25 25,0 ")));
    // A second Enter applies the shown text, and the values must come through unchanged.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(bar(0).laps[0].first, 0);
    EXPECT_EQ(bar(0).laps[0].second, 25);
    EXPECT_EQ(bar(0).laps[1].first, 25);
    EXPECT_EQ(bar(0).laps[1].second, 0);

    const auto before = bar(0).laps;
    const size_t undos = Main->undo->undoCount();
    // No answers are pushed, so the refusal message gets Cancel and the case can read the text it
    // showed.
    ScriptedAnswers answers;
    // 10 KB of one digit, far longer than any bar's courses.
    memo->setPlainText(QString(10 * 1024, u'7'));
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(bar(0).laps, before);
    EXPECT_EQ(Main->undo->undoCount(), undos);
    // Exactly one message, which quotes part of the refused text.
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].contains(QStringLiteral("777")));
    // The one-line field refuses a point too large to be a needle position and names the number in
    // its message.
    EditorForm->edHorzData[0]->setText(QStringLiteral("10 1234567-0"));
    QTest::keyClick(EditorForm->edHorzData[0], Qt::Key_Return);
    EXPECT_EQ(bar(0).laps, before);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked()[1].contains(QStringLiteral("1234567")));
}

TEST_F(DesignEntryTest, Mode1OkAndLayerFileRoundTrip) {
    Main->doc.currentBar = 0;
    EditorForm->showEditor();
    EditorForm->ShowLappingText();
    // The default lapping of bar 0 shows as "2 3" on the first line of the Mode 1 text.
    EXPECT_TRUE(EditorForm->mmData->toPlainText().startsWith(QStringLiteral("2 3")));
    const QString path = QString::fromStdString(scratchDir() + "/bar.lay");
    // Extra spaces, a line that is not a pair, and a third line are all written to the file and
    // must survive the round trip.
    EditorForm->mmData->setPlainText(QStringLiteral("4 5   (1)\nx\n6 7"));
    ASSERT_TRUE(EditorForm->SaveLayer(path));
    EditorForm->mmData->clear();
    EditorForm->LoadLayer(path);
    // OK applies the loaded text line by line, one course per line.
    QTest::mouseClick(EditorForm->sbOK, Qt::LeftButton);
    EXPECT_EQ(bar(0).laps[0].first, 4);
    EXPECT_EQ(bar(0).laps[0].second, 5);
    EXPECT_EQ(bar(0).laps[1].first, 1); // "x" leaves the course
    EXPECT_EQ(bar(0).laps[2].first, 6);
}

TEST_F(DesignEntryTest, ElApplyOnlyWhenTheTotalMatchesTheCourses) {
    // The defaults give 16 courses; the totals below are compared with this count.
    ASSERT_EQ(Main->doc.mainData.courseCount, 16);
    EditorForm->showEditor();
    EditorForm->pcEditor->setCurrentWidget(EditorForm->tsEL);
    // Checking EL mode also opens the input window that later composes the group text.
    EditorForm->cbELmode->click();
    ASSERT_TRUE(EditorForm->cbELmode->isChecked());
    ASSERT_NE(InputMode3DataForm, nullptr);
    EditorForm->pcLayer->setCurrentIndex(0);
    // Every course starts at 4/4, so an application that does not happen leaves 4 in course 0.
    for (CourseLap& l : bar(0).laps) l = {4, 4, 4};

    // Two pairs times 3 give 6, which the total label shows.
    EditorForm->ELMemo[0]->setPlainText(QStringLiteral("(10 12) * 3"));
    EXPECT_EQ(EditorForm->lb3T[0]->text(), QStringLiteral("6"));
    // A total of 6 differs from the 16 courses, so the apply button stays unchecked and the
    // lapping is untouched.
    QTest::mouseClick(EditorForm->sbEL[0], Qt::LeftButton);
    EXPECT_FALSE(EditorForm->sbEL[0]->isChecked());
    EXPECT_EQ(bar(0).laps[0].first, 4);

    // Composed through the input window: Edit appends the group.
    EditorForm->ELMemo[0]->clear();
    InputMode3DataForm->RzEditData->setText(QStringLiteral("10 12"));
    InputMode3DataForm->RzEditRepeat->setText(QStringLiteral("8"));
    // Edit appends the data and repeat count as one group, whose total of 2 times 8 = 16 matches
    // the courses, so apply is accepted below.
    QTest::mouseClick(InputMode3DataForm->RzEditBtn, Qt::LeftButton);
    EXPECT_EQ(EditorForm->ELMemo[0]->toPlainText(), QStringLiteral("(10 12) * 8"));
    EXPECT_EQ(EditorForm->lb3T[0]->text(), QStringLiteral("16"));
    QTest::mouseClick(EditorForm->sbEL[0], Qt::LeftButton);
    EXPECT_TRUE(EditorForm->sbEL[0]->isChecked());
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(bar(0).laps[k].first, 1) << k;
        EXPECT_EQ(bar(0).laps[k].second, k % 2 ? 2 : 0) << k;
    }
    // The chart settings keep both the group text and its total as strings.
    EXPECT_EQ(Main->doc.chartSettings.el[0].text, "(10 12) * 8");
    EXPECT_EQ(Main->doc.chartSettings.el[0].total, "16");

    // A press on the chart leaves EL mode and closes the input window.
    click(3, 3);
    EXPECT_FALSE(EditorForm->cbELmode->isChecked());
    EXPECT_EQ(InputMode3DataForm, nullptr);
}

TEST_F(DesignEntryTest, ChartSettingsRoundTripThroughASavedDesign) {
    // Zoom, background, the second repeat-layer box and the second EL text are all changed from
    // their defaults, so each one's return can be told apart.
    DesignForm->SetZoom(2);
    DesignForm->SetBackground(1);
    QTest::mouseClick(DesignForm->cbRepeatLayer[1], Qt::LeftButton);
    EditorForm->ELMemo[1]->setPlainText(QStringLiteral("(23 21) * 8"));
    const std::string path = scratchDir() + "/chart_settings.trc";
    {
        ScriptedAnswers answers; // questions before saving are declined
        // The one pushed No declines the question asked before saving, and the design is still
        // written.
        answers.push(QMessageBox::No);
        Main->saveDesign(path, 0);
    }

    // Fresh windows show zoom 4 again, proving the values below come from the opened file and not
    // from forms left alive.
    ui::destroyWindows();
    ui::createWindows();
    ASSERT_EQ(DesignForm->zoom(), 4);
    Main->openDesign(path);
    EXPECT_EQ(DesignForm->zoom(), 2);
    EXPECT_EQ(DesignForm->cbChartBGColor->currentIndex(), 1);
    EXPECT_TRUE(DesignForm->cbRepeatLayer[1]->isChecked());
    EXPECT_FALSE(DesignForm->cbRepeatLayer[0]->isChecked());
    EXPECT_EQ(bar(1).repeatView, 1);
    EXPECT_EQ(EditorForm->ELMemo[1]->toPlainText(), QStringLiteral("(23 21) * 8"));
    // The total is worked out again from the loaded text: (23 21) * 8 is 2 × 8 = 16.
    EXPECT_EQ(EditorForm->lb3T[1]->text(), QStringLiteral("16"));
}

TEST_F(DesignEntryTest, DesignViewOpensFromTheChartAndPansOnlyWhenLarger) {
    // The enlarge button toggles the design view: this press opens it and the second one hides it.
    QTest::mouseClick(DesignForm->sbEnlarge, Qt::LeftButton);
    ASSERT_TRUE(DesignView_F->isVisible());
    EXPECT_FALSE(DesignView_F->canvas().empty());
    EXPECT_EQ(DesignView_F->layout().cellWidth, 20);
    // The view pans only if a scroll bar is enabled, meaning the picture is larger than the
    // window.
    const bool fits = !DesignView_F->layout().horizontalEnabled && !DesignView_F->layout().verticalEnabled;
    QTest::mousePress(DesignView_F, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(DesignView_F->panning(), !fits);
    QTest::mouseRelease(DesignView_F, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseClick(DesignForm->sbEnlarge, Qt::LeftButton);
    EXPECT_FALSE(DesignView_F->isVisible());
}

TEST_F(DesignEntryTest, DesignCommandMinimisesAndRestoresTheChartThatFollowsTheMainWindow) {
    QMdiSubWindow* frame = DesignForm->subWindow();
    ASSERT_TRUE(frame);
    // A first size and geometry are set, and the second resize must move the chart with the main
    // window.
    Main->resize(1000, 700);
    QCoreApplication::processEvents();
    const QRect before = frame->geometry();
    Main->resize(1300, 800); // a chart the user has not moved keeps the right half
    QCoreApplication::processEvents();
    EXPECT_GT(frame->geometry().width(), before.width());
    // QRect::right is left + width - 1, so the chart's right edge touches the MDI area's last
    // pixel column.
    EXPECT_EQ(frame->geometry().right(), Main->MdiArea->width() - 1);

    // The Design command minimises a shown chart, and the Window menu's check mark is refreshed
    // only when the menu is about to show.
    Main->Design1->trigger();
    EXPECT_TRUE(frame->isMinimized());
    Main->mnWindow->aboutToShow();
    EXPECT_FALSE(Main->Design1->isChecked());
    // The toolbar button brings the minimised chart back.
    QTest::mouseClick(Main->sbDesign, Qt::LeftButton);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    Main->mnWindow->aboutToShow();
    EXPECT_TRUE(Main->Design1->isChecked());
}

TEST_F(DesignEntryTest, EveryEditorPageShowsTheLappingAsItIsNow) {
    Main->doc.currentBar = 0;
    EditorForm->showEditor();
    EditorForm->ShowLappingText();
    // First line of the Mode 1 text with runs of spaces collapsed, so the column padding does not
    // matter.
    const auto mode1First = [] { return EditorForm->mmData->toPlainText().section(u'\n', 0, 0).simplified(); };

    // Mode 2 Enter: Mode 1 follows, so its OK cannot put the old lapping back.
    EditorForm->pcEditor->setCurrentWidget(EditorForm->tsHorz);
    QPlainTextEdit* memo = EditorForm->memoHorzData[0];
    memo->clear();
    QTest::keyClicks(memo, QStringLiteral("45 54"));
    // Mode 2 Enter repeats "45 54" over every course: course 0 gets 4/5 and course 1 gets 5/4.
    QTest::keyClick(memo, Qt::Key_Return);
    EditorForm->pcEditor->setCurrentWidget(EditorForm->tsVert);
    EXPECT_EQ(mode1First(), QStringLiteral("4 5 (1)"));
    // OK on the Mode 1 page must write back the lapping that Mode 2 just set, not the text shown
    // before it.
    QTest::mouseClick(EditorForm->sbOK, Qt::LeftButton);
    EXPECT_EQ(bar(0).laps[1].first, 5);
    EXPECT_EQ(bar(0).laps[1].second, 4);

    // Mode 1 OK: Mode 2 follows.
    EditorForm->mmData->setPlainText(QStringLiteral("7 8\n8 7"));
    QTest::mouseClick(EditorForm->sbOK, Qt::LeftButton);
    // Mode 1 OK changes only the two courses it lists; courses 2 and 3 still hold the repeated 45
    // 54.
    EXPECT_TRUE(EditorForm->memoHorzData[0]->toPlainText().startsWith(QStringLiteral("78 87 45 54")));

    // A change made elsewhere while the editor was hidden shows when it comes back.
    EditorForm->hide();
    // Changed directly while the editor is hidden, so only the editor's show must bring the new
    // pair onto both pages.
    bar(0).laps[0] = {3, 2, 2};
    EditorForm->show();
    EXPECT_EQ(mode1First(), QStringLiteral("3 2 (1)"));
    EXPECT_TRUE(EditorForm->memoHorzData[0]->toPlainText().startsWith(QStringLiteral("32 ")));
}

TEST_F(DesignEntryTest, ClosingTheChartMinimisesItAndTheCommandsBringItBack) {
    QMdiSubWindow* frame = DesignForm->subWindow();
    ASSERT_TRUE(frame);
    // Closing the chart's frame only minimises it; the frame object stays the form's sub-window.
    frame->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(DesignForm->subWindow(), frame); // still there
    EXPECT_TRUE(frame->isMinimized());
    Main->mnWindow->aboutToShow();
    EXPECT_FALSE(Main->Design1->isChecked());
    // The Design command brings the minimised frame back, and the menu check follows once the menu
    // is about to show.
    Main->Design1->trigger();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    Main->mnWindow->aboutToShow();
    EXPECT_TRUE(Main->Design1->isChecked());
}

TEST_F(DesignEntryTest, NewShowsEveryBarOfTheNewDesign) {
    // The program's environment file asks for 3 bars in a new design.
    writeProgramFile("Environment.ini", "[Main]\nBar=3\n");
    Main->edBar->setText(QStringLiteral("1"));
    // The current design is set to 1 bar first, so going to 3 can only come from New.
    QTest::keyClick(Main->edBar, Qt::Key_Return);
    ASSERT_EQ(Main->doc.mainData.barCount, 1);
    ScriptedAnswers answers;
    // No declines the question New asks before replacing the design.
    answers.push(QMessageBox::No);
    Main->New1Click();
    ASSERT_EQ(Main->doc.mainData.barCount, 3);
    for (int b = 0; b < 3; ++b) {
        EXPECT_TRUE(DesignForm->cbLayer[size_t(b)]->isChecked()) << b;
        EXPECT_TRUE(bar(b).showLapping) << b;
    }
}

TEST_F(DesignEntryTest, BarsAddedByTheBarCountAreDrawn) {
    for (const BarNaming naming : {BarNaming::Layer, BarNaming::GuideBar}) {
        // Each naming selects its own set of bar boxes, so both are checked.
        Main->session().setBarNaming(naming);
        // Going down to 2 and back up to 5 makes bars 2 to 4 newly added, which must be shown and
        // drawn.
        Main->edBar->setText(QStringLiteral("2"));
        QTest::keyClick(Main->edBar, Qt::Key_Return);
        Main->edBar->setText(QStringLiteral("5"));
        QTest::keyClick(Main->edBar, Qt::Key_Return);
        ASSERT_EQ(Main->doc.mainData.barCount, 5);
        const auto& boxes = naming == BarNaming::GuideBar ? DesignForm->cbBar : DesignForm->cbLayer;
        for (int b = 0; b < 5; ++b) {
            // Maps the 0-based bar to the 1-based box that shows it under this naming and bar
            // count.
            const int k = boxOfBar(b, naming, 5);
            EXPECT_TRUE(boxes[size_t(k - 1)]->isChecked()) << "bar " << b << " naming " << int(naming);
            EXPECT_TRUE(boxes[size_t(k - 1)]->isEnabled()) << b;
            EXPECT_TRUE(bar(b).showLapping) << b;
        }
    }
}

TEST_F(DesignEntryTest, NewAndOpenStartTheEntryFieldsOver) {
    // The saved design gets 24 courses, more than New's 16.
    Main->edCourse->setText(QStringLiteral("24"));
    QTest::keyClick(Main->edCourse, Qt::Key_Return);
    Main->saveDesign(scratchDir() + "/fields.trc", 0);
    for (int round = 0; round < 2; ++round) {
        // Fields left holding values from the design before.
        DesignForm->edY->setText(QStringLiteral("20"));
        DesignForm->edXIn->setText(QStringLiteral("3"));
        DesignForm->edXVia->setText(QStringLiteral("4"));
        ScriptedAnswers answers;
        answers.push(QMessageBox::No);
        if (round == 0)
            Main->New1Click(); // 16 courses: Y 20 would edit course 4
        else
            Main->openDesign(scratchDir() + "/fields.trc");
        EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("1")) << round;
        EXPECT_TRUE(DesignForm->edXIn->text().isEmpty()) << round;
        EXPECT_TRUE(DesignForm->edXVia->text().isEmpty()) << round;
        // Enter without new positions edits nothing.
        std::vector<CourseLap> before = bar(Main->doc.currentBar).laps;
        ScriptedAnswers conversion;
        // An Ok is pushed for any question the Return below may raise, so nothing waits for a
        // click.
        conversion.push(QMessageBox::Ok);
        // Return in the via field with both X fields empty must neither change the lapping nor add
        // an undo step.
        QTest::keyClick(DesignForm->edXVia, Qt::Key_Return);
        const std::vector<CourseLap>& after = bar(Main->doc.currentBar).laps;
        ASSERT_EQ(after.size(), before.size());
        for (size_t c = 0; c < after.size(); ++c) {
            EXPECT_EQ(after[c].first, before[c].first) << c;
            EXPECT_EQ(after[c].second, before[c].second) << c;
        }
        EXPECT_FALSE(Main->undo->canUndo()) << "no undo step for an edit that did not happen";
    }
}

TEST_F(DesignEntryTest, TheBarNamingAppliesAtOnce) {
    Main->edBar->setText(QStringLiteral("3"));
    QTest::keyClick(Main->edBar, Qt::Key_Return);
    EditorForm->ELMemo[0]->setPlainText(QStringLiteral("(10 12) * 8"));
    // Stores the memo's EL text in the chart settings of bar 0.
    EditorForm->WriteElState();
    const std::string firstBarEl = Main->doc.chartSettings.el[0].text;
    ASSERT_FALSE(firstBarEl.empty());

    Main->Environment1->trigger();
    ASSERT_TRUE(Environment);
    // Choosing guide-bar naming in the environment window applies at once: the layer panels hide,
    // the guide-bar ones show, and the tabs are renamed.
    QTest::mouseClick(Environment->rbGB, Qt::LeftButton);
    EXPECT_EQ(Main->doc.layerMode, BarNaming::GuideBar);
    EXPECT_TRUE(Main->gbLayer->isHidden());
    EXPECT_FALSE(Main->gbGB->isHidden());
    EXPECT_TRUE(DesignForm->ModePanel1->isHidden());
    EXPECT_FALSE(DesignForm->ModePanel2->isHidden());
    EXPECT_EQ(EditorForm->pcLayer->tabText(0), QStringLiteral("GB 1"));
    // Bar index 0 is "GB 3" of three bars: its EL text moved to that page and stays its own.
    EXPECT_EQ(EditorForm->ELMemo[2]->toPlainText(), QStringLiteral("(10 12) * 8"));
    EXPECT_EQ(Main->doc.chartSettings.el[0].text, firstBarEl);
    // Under this naming the guide-bar button with index 1 selects bar index 2.
    Main->sbGBClick(1);
    EXPECT_EQ(Main->currentBar(), 2);

    // Switching back restores the layer tabs, and bar 0's EL text returns to the first page.
    QTest::mouseClick(Environment->rbLayer, Qt::LeftButton);
    EXPECT_EQ(Main->doc.layerMode, BarNaming::Layer);
    EXPECT_FALSE(Main->gbLayer->isHidden());
    EXPECT_EQ(EditorForm->pcLayer->tabText(0), QStringLiteral("Layer 1"));
    EXPECT_EQ(EditorForm->ELMemo[0]->toPlainText(), QStringLiteral("(10 12) * 8"));
    Environment->hide();
}

TEST_F(DesignEntryTest, TheCourseRulerNumbersOnlyTheDesignsCourses) {
    // 16 courses on a chart taller than 16 cells: nothing is labelled above 16.
    DesignForm->subWindow()->resize(600, 900);
    QCoreApplication::processEvents();
    const QImage shot = DesignForm->ChartRuler->grab().toImage();
    const int T = DesignForm->ChartRuler->Thick();
    const int top16 = DesignForm->ChartImage->geometry().top();
    ASSERT_GT(top16, 40) << "the chart must leave empty ruler above its top course";
    // The right band above the chart's top holds no label pixels (only white and its frame).
    int dark = 0;
    // The scan keeps 2 to 3 pixels away from the frame, and stops 20 pixels above the chart so the
    // label of course 16 is left out; any pixel darker than mid-grey counts.
    for (int y = 2; y < top16 - 20; ++y)
        for (int x = shot.width() - T + 3; x < shot.width() - 3; ++x)
            if (qGray(shot.pixel(x, y)) < 128) ++dark;
    EXPECT_EQ(dark, 0);
}

TEST(RulerLabels, StepKeepsLabelsApart) {
    struct Case {
        double unitPixels;
        int extent;
        int step;
    };
    // The step depends on both pixels per unit and extent: 10 pixels per unit gives step 5 over 18
    // units but 2 over 12.
    for (const Case& c : {Case{20, 10, 1}, Case{5, 10, 5}, Case{5, 16, 5}, Case{10, 18, 5}, Case{10, 12, 2}})
        EXPECT_EQ(ui::rulerLabelStep(c.unitPixels, c.extent), c.step) << c.unitPixels << " " << c.extent;
}

} // namespace
