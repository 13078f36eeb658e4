// The Design Check window and the design text commands of the File menu, driven as a user would.
#include "core/design_text/design_text.h"
#include "core/document/document_json.h"
#include "core/io/json_writer.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/design_check/design_check_form.h"
#include "ui/design_check/design_text_command.h"
#include "ui/lapping/design_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// Three bars with something for most rules: a position past the shog range on the back bar, a
// front bar that lays in for two courses, a coarse yarn, an EL text of the wrong length, run-in
// left at 1700 and a yarn use without ends.
void faultyDesign(Document& doc) {
    doc.setBarCount(3);
    doc.setCourseCount(8);
    VelLayer& l = *doc.velLayer;
    l.yarns.push_back(createDefaultYarn());
    l.yarns[1].count = 1500;
    l.bars[0].laps[3].second = 18;
    l.bars[1].threading = {{1, 1, 1, 0}};
    l.bars[2].laps[4] = {2, 2, 2};
    l.bars[2].laps[5] = {2, 2, 2};
    for (Vel& b : l.bars) b.UpdateTurnPoints();
    doc.chartSettings.el[1].text = "(10 12) * 3";
    l.yarnUses = {{0, 0, 0, 0, 0, 0, 0, 0, 0}};
}

std::string infoOf(const Document& d) {
    JsonWriter j;
    mainDataToJson(d.mainData, j);
    velLayerToJson(*d.velLayer, j);
    guideBarDataToJson(d.guideBarData, j);
    return j.str();
}

class DesignCheckWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
    }
    void TearDown() override {
        ui::setDesignTextChooser({});
        delete DesignCheckForm;
        ui::destroyWindows();
    }
};

TEST_F(DesignCheckWindowTest, ListsFindingsAndDoubleClickSelectsBarAndCourse) {
    faultyDesign(Main->doc);
    Main->DesignCheck1->trigger();
    ASSERT_TRUE(DesignCheckForm);
    ASSERT_TRUE(DesignCheckForm->isVisible());
    QTreeWidget* list = DesignCheckForm->lvFindings;
    ASSERT_EQ(list->topLevelItemCount(), int(DesignCheckForm->findings().size()));
    EXPECT_TRUE(DesignCheckForm->lbSummary->text().startsWith(QStringLiteral("3 errors")))
        << DesignCheckForm->lbSummary->text().toStdString();

    int layIn = -1;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const CheckRule rule = DesignCheckForm->findings()[size_t(r)].rule;
        if (rule == CheckRule::FrontBarLayIn) layIn = r;
        // Rules about the threading name the needle, counted from 1.
        if (rule == CheckRule::YarnTooCoarse || rule == CheckRule::YarnUseWithoutEnds)
            EXPECT_EQ(list->topLevelItem(r)->text(4), QStringLiteral("1")) << checkRuleId(rule);
    }
    ASSERT_GE(layIn, 0);
    QTreeWidgetItem* item = list->topLevelItem(layIn);
    EXPECT_EQ(item->text(2), QStringLiteral("Layer 3"));
    EXPECT_EQ(item->text(3), QStringLiteral("5-6"));
    emit list->itemDoubleClicked(item, 0);
    EXPECT_EQ(Main->doc.currentBar, 2);
    const VelLayer& l = *Main->doc.velLayer;
    EXPECT_EQ(l.cursorMode, 0);
    EXPECT_EQ(l.selectionAnchor.row, 4);
    EXPECT_EQ(l.selectionEnd.row, 5);
    ASSERT_TRUE(DesignForm);
    EXPECT_FALSE(DesignForm->isHidden()) << "the chart is shown";

    // A wider shog range lets the back bar's position 18 pass; the check runs again on demand.
    DesignCheckForm->seShogRange->setValue(20);
    QTest::mouseClick(DesignCheckForm->btCheck, Qt::LeftButton);
    for (const CheckFinding& f : DesignCheckForm->findings()) EXPECT_NE(f.rule, CheckRule::ShogRange);

    QTest::mouseClick(DesignCheckForm->btClose, Qt::LeftButton);
    EXPECT_FALSE(DesignCheckForm->isVisible());
    Main->DesignCheck1->trigger();
    EXPECT_TRUE(DesignCheckForm->isVisible()) << "the window comes back";
}

TEST_F(DesignCheckWindowTest, ExportAndImportRoundTripThroughTheFileMenu) {
    faultyDesign(Main->doc);
    // The windows take the design in first, as after an Open, so that their own settings agree.
    Main->fileRefresh();
    const QString path = QDir(QString::fromStdString(scratchDir())).filePath(QStringLiteral("menu.ktd"));
    ui::setDesignTextChooser([&](QWidget*, bool) { return path; });
    Main->ExportText1->trigger();
    ASSERT_TRUE(QFile::exists(path));
    const std::string before = infoOf(Main->doc);

    Main->doc.setBarCount(1);
    ScriptedAnswers answers;
    answers.push(QMessageBox::No); // the changes need not be saved first
    Main->ImportText1->trigger();
    EXPECT_EQ(infoOf(Main->doc), before);
    EXPECT_EQ(Main->edBar->text(), QStringLiteral("3")) << "the windows show the imported design";

    // A broken text: the message names its place and the design stays as it was.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\n  \"format\": \"kentra-design-text\",\n  \"version\": 1,\n  \"machine\": {\"bars\": 9}\n}\n");
    f.close();
    ScriptedAnswers more;
    more.push(QMessageBox::Ok);
    Main->ImportText1->trigger();
    ASSERT_EQ(more.asked().size(), 1) << "an unchanged design is replaced without a question";
    EXPECT_TRUE(more.asked()[0].contains(QStringLiteral("line 4, column 23")))
        << more.asked()[0].toStdString();
    EXPECT_EQ(infoOf(Main->doc), before);

    // Cancel on the close question of a changed design: nothing is read.
    Main->doc.setBarCount(2);
    ScriptedAnswers no;
    no.push(QMessageBox::Cancel);
    bool asked = false;
    ui::setDesignTextChooser([&](QWidget*, bool) {
        asked = true;
        return path;
    });
    Main->ImportText1->trigger();
    EXPECT_FALSE(asked);
}

TEST(DesignCheckScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    resetSettings();
    ui::createWindows();
    faultyDesign(Main->doc);
    ui::DesignCheck1Click(Main, Main->session());
    ASSERT_TRUE(shoot(DesignCheckForm, QString::fromLocal8Bit(folder), "design_check.png"));
    delete DesignCheckForm;
    ui::destroyWindows();
}

} // namespace
