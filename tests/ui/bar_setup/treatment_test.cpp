// The treatment window driven through its grid, input and buttons.
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/bar_setup/treatment_form.h"
#include "ui/ui_test_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// Every test gets three bars and 24 courses, with bar 1 current. LoadData fills the grid for that
// bar, which the window labels "Layer 2".
class TreatmentWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
        Main->doc.setBarCount(3);
        Main->doc.setCourseCount(24);
        Main->doc.currentBar = 1;
        Treatment_F->show();
        Treatment_F->LoadData();
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
    }
    TTreatment_F& form() { return *Treatment_F; }
    // Column 1 of a row shows "X" for an unset flag and "O" for a set one.
    QString cell(int row) const { return Treatment_F->sgCourse->item(row, 1)->text(); }
    // Flags are read from records[course][bar]. The bar defaults to 1, the current bar.
    uint8_t flag(int course, int bar = 1) const {
        return Main->doc.treatment.records[size_t(course)][size_t(bar)];
    }
};

TEST_F(TreatmentWindowTest, GridFollowsTheCurrentBarAndCourseCount) {
    // The 24 courses give 24 + 10 = 34 rows; after reducing to 8 courses the grid still has 30
    // rows.
    EXPECT_EQ(form().sgCourse->rowCount(), 34); // more than 20 courses: 10 spare rows
    EXPECT_EQ(form().lbLayer->text(), QStringLiteral("Layer 2"));
    EXPECT_EQ(Main->doc.treatment.records.size(), 24u);
    EXPECT_EQ(cell(0), QStringLiteral("X"));
    // Row 24 is the first spare row, and its course cell is empty.
    EXPECT_TRUE(form().sgCourse->item(24, 0)->text().isEmpty());

    // The third method button selects LoopRaising.
    form().rbMethod[2]->click();
    EXPECT_EQ(Main->doc.treatment.method, TreatmentSettings::LoopRaising);
    Main->doc.setCourseCount(8);
    form().LoadData();
    EXPECT_EQ(form().sgCourse->rowCount(), 30);
}

TEST_F(TreatmentWindowTest, ClicksInputAndCheckAllSetTheCurrentBarOnly) {
    // A click in the flag column toggles; the course column does nothing.
    form().sgCourseClick(3, 1);
    EXPECT_EQ(flag(3), 1);
    EXPECT_EQ(cell(3), QStringLiteral("O"));
    // Bar 0's flag for course 3 is untouched; clicks set the current bar only.
    EXPECT_EQ(flag(3, 0), 0);
    form().sgCourseClick(3, 0);
    // Neither the course-column click nor the spare-row click changes any flag.
    form().sgCourseClick(30, 1); // a spare row
    EXPECT_EQ(flag(3), 1);
    form().sgCourseClick(3, 1);
    EXPECT_EQ(flag(3), 0);

    // "0", "O" and "o" mark the selected courses; any other text clears them.
    struct Case {
        const char* text;
        uint8_t expected;
    };
    // Each case selects rows 5 to 7 and enters the text. Row 4, outside the selection, must stay
    // 0, and the input is emptied after every entry.
    for (const Case& c : {Case{"0", 1}, Case{"x", 0}, Case{"O", 1}, Case{"1", 0}, Case{"o", 1}}) {
        form().sgCourse->setCurrentCell(5, 1);
        form().sgCourse->setRangeSelected(QTableWidgetSelectionRange(5, 1, 7, 1), true);
        form().edInput->setText(QString::fromLatin1(c.text));
        QTest::keyClick(form().edInput, Qt::Key_Return);
        for (int r = 5; r <= 7; ++r) EXPECT_EQ(flag(r), c.expected) << c.text << " row " << r;
        EXPECT_EQ(flag(4), 0) << c.text;
        EXPECT_TRUE(form().edInput->text().isEmpty());
    }
    // Only while the flag column is current.
    form().sgCourse->setCurrentCell(9, 0);
    form().edInput->setText(QStringLiteral("O"));
    QTest::keyClick(form().edInput, Qt::Key_Return);
    EXPECT_EQ(flag(9), 0);
    // The ignored input keeps its text, since it was never applied.
    EXPECT_EQ(form().edInput->text(), QStringLiteral("O"));

    // "Check All" takes the opposite of the first course.
    form().btCheckAll->click();
    for (int r = 0; r < 24; ++r) EXPECT_EQ(flag(r), 1) << r;
    form().btCheckAll->click();
    for (int r = 0; r < 24; ++r) EXPECT_EQ(flag(r), 0) << r;
    for (int r = 0; r < 24; ++r) EXPECT_EQ(flag(r, 0), 0) << r;

    // Arrow keys in the input move down the flag column.
    form().sgCourse->setCurrentCell(2, 1);
    // Down moves the current cell from row 2 to row 3. Left is ignored, so the cursor stays in the
    // flag column.
    QTest::keyClick(form().edInput, Qt::Key_Down);
    QTest::keyClick(form().edInput, Qt::Key_Left);
    EXPECT_EQ(form().sgCourse->currentRow(), 3);
    EXPECT_EQ(form().sgCourse->currentColumn(), 1);
}

TEST_F(TreatmentWindowTest, NewResetsAndTheCommandToggles) {
    form().rbMethod[1]->click();
    form().sgCourseClick(0, 1);
    ScriptedAnswers answers;
    // The single question raised by New1Click is answered No.
    answers.push(QMessageBox::No);
    Main->New1Click();
    // New puts the method back to None, checks the first method button, and shows course 0
    // unflagged again.
    EXPECT_EQ(Main->doc.treatment.method, TreatmentSettings::None);
    EXPECT_TRUE(form().rbMethod[0]->isChecked());
    EXPECT_EQ(cell(0), QStringLiteral("X"));

    ASSERT_TRUE(form().isVisible());
    // toggleWindow hides the visible form, and a second call shows it again.
    form().toggleWindow();
    EXPECT_FALSE(form().isVisible());
    form().toggleWindow();
    EXPECT_TRUE(form().isVisible());
}

} // namespace
