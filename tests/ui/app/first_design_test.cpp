// The user guide's first design, done the way its reader does it: a two-bar locknit from a new
// design to a saved, simulated file, through the same fields, buttons and menu entries the
// chapter names. When the guide or a window changes, this test says where they part.
#include "core/document/design_file.h"
#include "core/simulation/run_simulation.h"
#include "core/yarn/yarn_list.h"
#include "support/test_paths.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/production/cost_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/ui_test_env.h"
#include "ui/yarn/yarn_list_form.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <tuple>
#include <utility>
#include <vector>

using namespace kentra;
using namespace kentra::test;

namespace {

void enter(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

std::vector<std::pair<int, int>> laps(const Document& doc, int bar) {
    std::vector<std::pair<int, int>> out;
    for (const CourseLap& l : doc.velLayer->bars[size_t(bar)].laps) out.emplace_back(l.first, l.second);
    return out;
}

class FirstDesign : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->show();
    }
    void TearDown() override {
        TMain::saveAsChooser = nullptr;
        TYarnListForm::colourPicker = nullptr;
        if (Main) ui::destroyWindows();
    }
    // Yarn list: click a cell (grid row 1 is yarn A), type into the field below, Enter.
    static void yarnCell(int row, int column, const QString& text) {
        QTableView* grid = YarnListForm->YarnListStringGrid;
        const QRect r = grid->visualRect(grid->model()->index(row - 1, column - 1));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        if (text.isEmpty()) return;
        QTest::keyClicks(YarnListForm->edInput, text);
        QTest::keyClick(YarnListForm->edInput, Qt::Key_Return);
    }
    // Composition grid: the cell editor of a cell, text, Enter.
    static void compositionCell(int row, int column, const QString& text) {
        QTableWidget* g = YarnCompositionData_F->sgYarn;
        g->setCurrentCell(row, column);
        g->editItem(g->item(row, column));
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        if (!editor) editor = g->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
};

TEST_F(FirstDesign, TheGuidesLocknitFromScratchIsSavedSimulated) {
    Document& doc = Main->doc;

    // Step 1: File > New (No to the save question); two bars; two courses typed with Enter.
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::No);
        Main->New1->trigger();
    }
    EXPECT_EQ(Main->edBar->text(), QStringLiteral("2"));
    EXPECT_EQ(Main->sbL[0]->text(), QStringLiteral("Layer 1"));
    enter(Main->edCourse, QStringLiteral("2"));
    ASSERT_EQ(doc.mainData.courseCount, 2);
    EXPECT_EQ(Main->edMGauge->text(), QStringLiteral("28"));
    EXPECT_EQ(Main->edMCPC->text(), QStringLiteral("20"));

    // Step 2: Layer 1, Text View, Mode 2, "10 12" Enter in the Layer 1 line.
    Main->sbL[0]->click();
    ASSERT_EQ(Main->currentBar(), 0);
    ASSERT_NE(DesignForm, nullptr);
    DesignForm->sbViewtext->click();
    ASSERT_TRUE(EditorForm->isVisible());
    EditorForm->pcEditor->setCurrentWidget(EditorForm->tsHorz);
    EXPECT_EQ(EditorForm->pcEditor->tabText(EditorForm->pcEditor->currentIndex()).remove(QLatin1Char('&')),
              QStringLiteral("Mode 2"));
    EXPECT_EQ(EditorForm->lbL[0]->text(), QStringLiteral("Layer 1"));
    QPlainTextEdit* line1 = EditorForm->memoHorzData[0];
    line1->setFocus();
    line1->selectAll();
    QTest::keyClicks(line1, QStringLiteral("10 12"));
    QTest::keyClick(line1, Qt::Key_Return);
    EXPECT_EQ(laps(doc, 0), (std::vector<std::pair<int, int>>{{1, 0}, {1, 2}}));

    // Step 3: Layer 2 on the chart's fields: Y 1, X 1 2, X 2 3; then X 1 1, X 2 0.
    Main->sbL[1]->click();
    ASSERT_EQ(Main->currentBar(), 1);
    enter(DesignForm->edY, QStringLiteral("1"));
    enter(DesignForm->edXIn, QStringLiteral("2"));
    enter(DesignForm->edXVia, QStringLiteral("3"));
    EXPECT_EQ(DesignForm->edY->text(), QStringLiteral("2"));
    enter(DesignForm->edXIn, QStringLiteral("1"));
    enter(DesignForm->edXVia, QStringLiteral("0"));
    EXPECT_EQ(laps(doc, 1), (std::vector<std::pair<int, int>>{{2, 3}, {1, 0}}));
    // The editor shows both bars as the guide says.
    EXPECT_EQ(line1->toPlainText().trimmed(), QStringLiteral("10 12"));
    EXPECT_EQ(EditorForm->memoHorzData[1]->toPlainText().trimmed(), QStringLiteral("23 10"));

    // Step 4: Window > Yarn; names, counts, filaments, cost typed down the columns (the cursor
    // moves down after Enter, and typing in the row after the last yarn adds one); B's colour.
    Main->Yarn1->trigger();
    ASSERT_TRUE(YarnListForm->isVisible());
    yarnCell(1, kYlName, QStringLiteral("Nylon 40 white"));
    QTest::keyClicks(YarnListForm->edInput, QStringLiteral("Nylon 40 blue"));
    QTest::keyClick(YarnListForm->edInput, Qt::Key_Return);
    ASSERT_EQ(doc.velLayer->yarns.size(), 2u);
    for (auto [column, a, b] :
         {std::tuple{int(kYlCount), "40", "40"}, std::tuple{int(kYlFilaments), "12", "12"},
          std::tuple{int(kYlMaterial), "N", "N"}, std::tuple{int(kYlCost), "6.8", "7.4"}}) {
        yarnCell(1, column, QString::fromLatin1(a));
        yarnCell(2, column, QString::fromLatin1(b));
    }
    const auto& yarns = doc.velLayer->yarns;
    EXPECT_EQ(yarns[1].name.bytes(), "Nylon 40 blue");
    EXPECT_DOUBLE_EQ(yarns[1].count, 40);
    EXPECT_EQ(yarns[1].filaments, 12);
    EXPECT_EQ(yarns[0].material, yarns[1].material);
    EXPECT_DOUBLE_EQ(yarns[1].costPerKg, 7.4);
    TYarnListForm::colourPicker = [](QWidget*, uint32_t& colour) {
        colour = 0xE8C89A; // light blue, 0x00BBGGRR
        return true;
    };
    yarnCell(2, kYlColor, QString());
    EXPECT_EQ(yarns[1].color, 0xE8C89Au);

    // Step 5: the In/Out button; row 1's Yarn cell, "B" Enter; Run-in page, Set Default With
    // Formula, Default; the same for Layer 1.
    Main->sbGuideBar->click();
    ASSERT_TRUE(GuideBar_F->isVisible());
    EXPECT_EQ(
        GuideBar_F->pcGuideBar->tabText(GuideBar_F->pcGuideBar->currentIndex()).remove(QLatin1Char('&')),
        QStringLiteral("In/Out"));
    {
        QTableWidget* g = GuideBar_F->sgThreading;
        QApplication::processEvents();
        const QRect r = g->visualRect(g->model()->index(0, 3)); // the row numbered 1
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }
    QTest::keyClicks(GuideBar_F->edThreadingInput, QStringLiteral("B"));
    QTest::keyClick(GuideBar_F->edThreadingInput, Qt::Key_Return);
    ASSERT_EQ(doc.velLayer->bars[1].threading.size(), 1u);
    EXPECT_EQ(doc.velLayer->bars[1].threading[0].yarnIndex, 1);
    EXPECT_EQ(doc.velLayer->bars[0].threading[0].yarnIndex, 0);
    for (int layer : {2, 1}) {
        Main->sbL[size_t(layer - 1)]->click();
        GuideBar_F->pcGuideBar->setCurrentIndex(1);
        EXPECT_EQ(GuideBar_F->pcGuideBar->tabText(1).remove(QLatin1Char('&')), QStringLiteral("Run-in"));
        GuideBar_F->btFormula->click();
        GuideBar_F->btDefault->click();
        for (const auto& s : doc.velLayer->bars[size_t(layer - 1)].courseStates) {
            EXPECT_GT(s.defaultRunIn, 0) << "Layer " << layer;
            EXPECT_EQ(s.runIn, s.defaultRunIn) << "Layer " << layer;
        }
    }
    // The front bar's two-needle underlap takes more yarn than the back bar's one.
    EXPECT_GT(doc.velLayer->bars[1].courseStates[0].runIn, doc.velLayer->bars[0].courseStates[0].runIn);

    // Step 6: the simulation window is open beside the chart; its own Simulation button runs it.
    ASSERT_TRUE(SimulationForm->isVisible());
    ASSERT_FALSE(SimulationForm->subWindow()->isMinimized());
    SimulationForm->sbSimulation->click();
    ASSERT_EQ(SimulationForm->lastRun().status, SimulationStatus::Ok);
    ASSERT_FALSE(doc.simulationImage.empty());

    // Step 7: Production > Composition, 2940 total ends per row; Property: RPM, hours,
    // efficiency give the daily production; Total Cost shows.
    Main->Composition1->trigger();
    ASSERT_TRUE(YarnCompositionData_F->isVisible());
    ASSERT_EQ(doc.velLayer->yarnUses.size(), 2u);
    compositionCell(0, 5, QStringLiteral("2940"));
    compositionCell(1, 5, QStringLiteral("2940"));
    double percent = 0;
    for (const YarnUse& u : doc.velLayer->yarnUses) {
        EXPECT_EQ(u.totalEnds, 2940);
        EXPECT_GT(u.weightPerYard, 0);
        percent += u.percent;
    }
    EXPECT_NEAR(percent, 100, 0.01);
    Main->Property1->trigger();
    ASSERT_TRUE(MetaDataForm->isVisible());
    enter(MetaDataForm->edRPM, QStringLiteral("1800"));
    enter(MetaDataForm->edHours, QStringLiteral("24"));
    enter(MetaDataForm->edEfficiency, QStringLiteral("85"));
    EXPECT_GT(doc.metaData.dailyYards, 0);
    EXPECT_FALSE(MetaDataForm->edDailyYards->text().isEmpty());
    Main->TotalCost1->trigger();
    EXPECT_TRUE(Cost_F->isVisible());

    // Step 8: File > Save As with a name; OK to the question about simulating again.
    const std::string path = scratchDir() + "/my_locknit.trc";
    TMain::saveAsChooser = [path](TMain&) { return path; };
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::Ok);
        Main->SaveAs1->trigger();
        EXPECT_EQ(answers.asked().size(), 1);
    }
    EXPECT_FALSE(Main->isModified());
    EXPECT_EQ(Main->currentPath(), path);

    // The saved file: the locknit of the sample, with its yarns, threading and run-in, and it
    // simulates.
    Document saved;
    saved.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(path, saved, MachineDefaults{}).ok());
    Document sample;
    sample.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(examplesDir() + "/locknit.trc", sample, MachineDefaults{}).ok());
    for (int bar : {0, 1}) EXPECT_EQ(laps(saved, bar), laps(sample, bar)) << "bar " << bar;
    EXPECT_EQ(saved.velLayer->bars[1].threading[0].yarnIndex, 1);
    EXPECT_EQ(saved.velLayer->yarns[1].name.bytes(), "Nylon 40 blue");
    EXPECT_FALSE(saved.simulationImage.empty());
    EXPECT_EQ(saved.metaData.rpm, 1800);
    SimulationOptions options;
    options.seed = 1;
    options.boxWidth = 400;
    options.boxHeight = 300;
    SimulationContext context;
    TCorvanBitmap picture;
    EXPECT_EQ(RunSimulation(saved, options, picture, context).status, SimulationStatus::Ok);
    EXPECT_GT(picture.width(), 0);
}

} // namespace
