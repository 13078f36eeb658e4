// The guide bar window driven through its grids, inputs and buttons.
#include "core/bar_setup/run_in.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/common/app_context.h"
#include "ui/ui_test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// Every test gets two bars of four courses, with bar 0 current and the guide bar form shown. The
// document is sized before RefreshBarControls so that the controls reflect these counts.
class GuideBarWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        Main->doc.setBarCount(2);
        Main->doc.setCourseCount(4);
        Main->doc.currentBar = 0;
        GuideBar_F->show();
        GuideBar_F->RefreshBarControls();
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
    }
    TGuideBar_F& form() { return *GuideBar_F; }
    // This is always bar 0, matching the currentBar that SetUp sets.
    Vel& bar() { return Main->doc.velLayer->bars[0]; }
    // Mimics typing into the threading grid: the old selection is cleared, then the current cell
    // is set. When lastRow is below row, the cells down to lastRow in the same column are selected
    // too; the default of -1 means a single cell. Finally the text is typed and Return is pressed.
    void threadingInput(int row, int column, const QString& text, int lastRow = -1) {
        form().sgThreading->clearSelection();
        form().sgThreading->setCurrentCell(row, column);
        if (lastRow > row)
            form().sgThreading->setRangeSelected(QTableWidgetSelectionRange(row, column, lastRow, column),
                                                 true);
        form().edThreadingInput->setText(text);
        QTest::keyClick(form().edThreadingInput, Qt::Key_Return);
    }
};

TEST_F(GuideBarWindowTest, ThreadingInputsAppendAndEditRuns) {
    // SetUp leaves bar 0 with exactly one threading run.
    ASSERT_EQ(bar().threading.size(), 1u);
    // 4 in the needle column of the first empty row appends (A, 4, In, X).
    threadingInput(1, 2, QStringLiteral("4"));
    ASSERT_EQ(bar().threading.size(), 2u);
    EXPECT_EQ(bar().threading[1], (WaleState{0, 4, 1, 0}));
    EXPECT_EQ(form().sgThreading->item(1, 1)->text(), QStringLiteral("In"));
    EXPECT_EQ(form().sgThreading->item(1, 4)->text(), QStringLiteral("X"));
    // An accepted entry empties the input field, ready for the next one.
    EXPECT_TRUE(form().edThreadingInput->text().isEmpty());
    // The optimization caption is refreshed after the entry and ends with 5.
    EXPECT_TRUE(form().rbOptimization->text().endsWith(QStringLiteral("   5")));

    // Yarn letters: "c" is index 2, clamped to the last yarn of the table.
    const int yarns = int(Main->doc.velLayer->yarns.size());
    // Column 3 holds the yarn. std::min keeps the expectation valid whatever number of yarns the
    // table holds.
    threadingInput(0, 3, QStringLiteral("c"));
    EXPECT_EQ(bar().threading[0].yarnIndex, std::min(2, yarns - 1));

    // Refused: a width beyond the bound, a needle count below 1, text that is no number.
    ScriptedAnswers answers;
    // Four entries are refused here, and exactly three "Data Out Of Bound!" messages are expected.
    for (const char* text : {"99999999", "0", "-3"}) threadingInput(0, 2, QString::fromLatin1(text));
    threadingInput(0, 2, QStringLiteral("abc"));
    EXPECT_EQ(answers.asked().size(), 3);
    for (const QString& q : answers.asked()) EXPECT_EQ(q, QStringLiteral("Data Out Of Bound!"));
    // None of the refused entries reaches the run, so its needle count stays 1.
    EXPECT_EQ(bar().threading[0].needleCount, 1);

    // Clicks toggle In/Out and the mark; the mark column of the first empty row appends.
    form().sgThreadingClick(0, 1);
    EXPECT_EQ(bar().threading[0].threaded, 0);
    EXPECT_TRUE(form().sgThreading->item(0, 4)->text().isEmpty());
    // Row 1 is an existing run, so its mark turns on. Row 2 is the first empty row, so clicking
    // its mark column appends a third run.
    form().sgThreadingClick(1, 4);
    EXPECT_EQ(bar().threading[1].mark, 1);
    form().sgThreadingClick(2, 4);
    EXPECT_EQ(bar().threading.size(), 3u);
}

TEST_F(GuideBarWindowTest, PopupAddDeleteAndRepeat) {
    // Two runs are selected in rows 0 and 1. Repeating them 3 times yields 2 × 3 = 6 runs, and
    // runs 4 and 5 are copies of the originals.
    bar().threading = {WaleState{0, 2, 1, 0}, WaleState{0, 1, 1, 1}};
    form().RefreshGrids();
    form().sgThreading->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 1), true);
    ASSERT_TRUE(form().repeatSelectedRuns(3));
    ASSERT_EQ(bar().threading.size(), 6u);
    EXPECT_EQ(bar().threading[4], (WaleState{0, 2, 1, 0}));
    EXPECT_EQ(bar().threading[5], (WaleState{0, 1, 1, 1}));
    ScriptedAnswers answers;
    // A repeat count of 0 is refused with one message, and the call returns false.
    EXPECT_FALSE(form().repeatSelectedRuns(0));
    EXPECT_EQ(answers.asked().size(), 1);

    // Delete the selected runs; a selection reaching below the last run deletes nothing.
    form().sgThreading->clearSelection();
    // Row 6 lies past the last run (index 5), so the whole delete is refused and run 4 survives
    // too.
    form().sgThreading->setRangeSelected(QTableWidgetSelectionRange(6, 1, 6, 1), true);
    form().sgThreading->setRangeSelected(QTableWidgetSelectionRange(4, 1, 4, 1), true);
    form().pmDeleteClick();
    EXPECT_EQ(bar().threading.size(), 6u);
    form().sgThreading->clearSelection();
    // Deleting rows 1 and 2 from A,B,A,B,A,B leaves A,B,A,B, so run 1 is B again.
    form().sgThreading->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
    form().pmDeleteClick();
    ASSERT_EQ(bar().threading.size(), 4u);
    EXPECT_EQ(bar().threading[1], (WaleState{0, 1, 1, 1}));

    // Row 1 is remembered from this click. pmAddClick then inserts a new run there, with one
    // needle, In, and no mark.
    form().sgThreadingClick(1, 0); // remembers the row for the popup
    form().pmAddClick();
    ASSERT_EQ(bar().threading.size(), 5u);
    EXPECT_EQ(bar().threading[1], (WaleState{0, 1, 1, 0}));
}

TEST_F(GuideBarWindowTest, CourseInputsClicksAndDefaults) {
    // The second value of each lap alternates 1,0,1,0; the Raise header test below relies on this
    // pattern.
    bar().laps = {CourseLap{1, 1}, CourseLap{1, 0}, CourseLap{1, 1}, CourseLap{1, 0}};
    // Range 0..3 with Raise and "0" sets courses 1..3.
    form().edCourseStart->setText(QStringLiteral("0"));
    form().edCourseEnd->setText(QStringLiteral("3"));
    form().cbbData->setCurrentIndex(2);
    form().edCourseInput->setText(QStringLiteral("0"));
    QTest::keyClick(form().edCourseInput, Qt::Key_Return);
    EXPECT_EQ(bar().raiseFlags, (std::vector<uint8_t>{1, 1, 1, 0}));
    // The range start is cleared once the input has been applied.
    EXPECT_TRUE(form().edCourseStart->text().isEmpty());

    // Without a range the grid's column decides; a negative run-in becomes 0.
    form().sgCourse->setCurrentCell(1, 1);
    form().edCourseInput->setText(QStringLiteral("-5"));
    QTest::keyClick(form().edCourseInput, Qt::Key_Return);
    EXPECT_EQ(bar().courseStates[1].runIn, 0);
    form().sgCourse->setCurrentCell(2, 3);
    form().edCourseInput->setText(QStringLiteral("80"));
    QTest::keyClick(form().edCourseInput, Qt::Key_Return);
    EXPECT_EQ(bar().courseStates[2].runInRatio, 80);
    EXPECT_EQ(form().sgCourse->item(2, 3)->text(), QStringLiteral("80%"));

    // The Raise header clears when any flag is set, else flags the courses that lay in.
    form().courseHeaderClick(4);
    EXPECT_EQ(bar().raiseFlags, (std::vector<uint8_t>{0, 0, 0, 0}));
    form().courseHeaderClick(4);
    EXPECT_EQ(bar().raiseFlags, (std::vector<uint8_t>{1, 0, 1, 0}));
    // Column 5 sets the force flag of the clicked course.
    form().sgCourseClick(1, 5);
    EXPECT_EQ(bar().forceFlags[1], 1);

    // Formula defaults, then "Default" copies them into the run-in.
    form().btFormula->click();
    const std::vector<int> expected = formulaDefaultRunIns(Main->doc, 0);
    ASSERT_EQ(expected.size(), 4u);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bar().courseStates[size_t(c)].defaultRunIn, expected[size_t(c)]);
    form().btDefault->click();
    for (int c = 0; c < 4; ++c) EXPECT_EQ(bar().courseStates[size_t(c)].runIn, expected[size_t(c)]);
}

TEST_F(GuideBarWindowTest, BarSettingsFollowTheCurrentBar) {
    // Each of these settings is stored per bar, under the index of the current bar.
    form().rbFormula[0]->click();
    form().cbNoTension->click();
    form().edInOutDescription->setText(QString::fromUtf8("앞 바"));
    QTest::keyClick(form().edInOutDescription, Qt::Key_Return);
    // Manual enables the complete-needle field. An entry of -4 is stored as 1 repeat needle, and
    // optimization repeat is switched off.
    form().rbManual->click();
    EXPECT_TRUE(form().edCompleteNeedle->isEnabled());
    form().edCompleteNeedle->setText(QStringLiteral("-4"));
    QTest::keyClick(form().edCompleteNeedle, Qt::Key_Return);
    EXPECT_EQ(Main->doc.velLayer->repeatNeedles, 1);
    EXPECT_EQ(Main->doc.velLayer->repeatByOptimization, 0);
    const GuideBarData& g = Main->doc.guideBarData;
    EXPECT_EQ(g.formula[0], 0); // d1
    EXPECT_EQ(g.noTension[0], 1);
    EXPECT_EQ(g.inOutDescription[0].bytes(), "\xBE\xD5 \xB9\xD9"); // the file keeps the Korean code page

    // Moving to the second bar shows that bar's own defaults. Moving back with sbLClick(1) brings
    // back bar 0's formula and description, so sbLClick counts bars from 1.
    Main->sbLClick(2);
    EXPECT_TRUE(form().rbFormula[2]->isChecked()); // d3, the default
    EXPECT_FALSE(form().cbNoTension->isChecked());
    EXPECT_TRUE(form().edInOutDescription->text().isEmpty());
    EXPECT_EQ(form().lbBar->text(), QStringLiteral("Layer 2"));
    EXPECT_TRUE(form().btYarnList->isEnabled());
    Main->sbLClick(1);
    EXPECT_TRUE(form().rbFormula[0]->isChecked());
    EXPECT_EQ(form().edInOutDescription->text(), QString::fromUtf8("앞 바"));
}

TEST_F(GuideBarWindowTest, RunInPageControlsAreCaptionedAndInsideTheirFrames) {
    // The course page is made current and its events are processed, so its widgets are visible and
    // laid out before any geometry is read.
    form().pcGuideBar->setCurrentWidget(form().tsCourse);
    QCoreApplication::processEvents();
    // The range and value edits carry their captions just above them.
    const struct {
        QLabel* label;
        QLineEdit* field;
        int entry;
    } captions[] = {{form().lbCourseStart, form().edCourseStart, 15},
                    {form().lbCourseEnd, form().edCourseEnd, 16},
                    {form().lbCourseInput, form().edCourseInput, 11}};
    for (const auto& c : captions) {
        ASSERT_TRUE(c.label) << c.entry;
        EXPECT_TRUE(c.label->isVisible()) << c.entry;
        EXPECT_FALSE(c.label->text().isEmpty()) << c.entry;
        EXPECT_EQ(c.label->text(), ui::tableText(form().GuideBarTable, c.entry));
        EXPECT_EQ(c.label->buddy(), c.field);
        // Each caption must end at or above the top of its edit and start left of the edit's right
        // edge.
        EXPECT_LE(c.label->geometry().bottom(), c.field->geometry().top()) << c.entry;
        EXPECT_LT(c.label->x(), c.field->geometry().right()) << c.entry;
    }
    // The "d = ?" buttons lie within the group's frame below its title, not over the title.
    const QRect inside = form().rgFormula->contentsRect();
    for (QRadioButton* r : form().rbFormula) {
        EXPECT_TRUE(r->isVisible());
        EXPECT_TRUE(inside.contains(r->geometry())) << r->text().toStdString();
    }
    // The formula group must end at or above the top of the course grid.
    EXPECT_LE(form().rgFormula->geometry().bottom(), form().sgCourse->geometry().top());
    EXPECT_EQ(form().btExcute->text(), QStringLiteral("Execute"));
}

} // namespace
