// Pictures of the windows a designer meets first, in English and Korean, for checking by eye:
// the chart and simulation after New and after a close, the palette with its library windows,
// the editor, the cost window with its figures and the file manager. Written only when
// KENTRA_SHOTS_DIR names a folder.
#include "support/test_paths.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/colour/color_chart_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/files/file_manager_form.h"
#include "ui/production/cost_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/yarn/yarn_list_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

void shootAll(const QString& out, const QString& lang) {
    auto name = [&](const char* what) {
        return (lang + u'_' + QLatin1String(what) + QStringLiteral(".png")).toStdString();
    };
    Main->resize(1280, 900);
    Main->show();
    // New from a one-bar design: every bar of the new design shows on the chart.
    Main->edBar->setText(QStringLiteral("1"));
    QTest::keyClick(Main->edBar, Qt::Key_Return);
    ScriptedAnswers answers;
    answers.push(QMessageBox::No);
    Main->New1Click();
    DesignForm->showChart();
    // Closed with the title-bar button, then brought back by the command.
    SimulationForm->subWindow()->close();
    Main->Simulation1->trigger();
    DesignForm->subWindow()->close();
    Main->Design1->trigger();
    ASSERT_TRUE(shoot(Main, out, name("main").c_str()));

    EditorForm->showEditor();
    EditorForm->pcEditor->setCurrentWidget(EditorForm->tsVert);
    ASSERT_TRUE(shoot(EditorForm, out, name("editor").c_str()));
    EditorForm->hide();

    Main->doc.velLayer->yarns[0].costPerKg = 12000;
    Cost_F->show();
    Cost_F->RefreshControls();
    ASSERT_TRUE(shoot(Cost_F, out, name("cost").c_str()));
    Cost_F->hide();

    YarnListForm->show();
    ASSERT_TRUE(shoot(YarnListForm, out, name("yarnlist").c_str()));

    // The palette picking, with the colour chart open beside it and usable.
    QTimer::singleShot(0, [&] {
        ColorChartForm->show();
        shoot(PaletteForm, out, name("palette").c_str(), false);
        shoot(ColorChartForm, out, name("colorchart").c_str(), false);
        QTest::mouseClick(ColorChartForm->btClose, Qt::LeftButton);
        PaletteForm->reject();
    });
    uint32_t colour = 0;
    PaletteForm->pickColour(YarnListForm, colour);
    YarnListForm->hide();

    QMessageBox box(QMessageBox::Question, QString(), ui::tableText(Main->MainTable, 34),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, Main);
    for (const auto& [which, index] :
         {std::pair{QMessageBox::Yes, 2}, std::pair{QMessageBox::No, 4}, std::pair{QMessageBox::Cancel, 1}})
        box.button(which)->setText(ui::commonText(index));
    ASSERT_TRUE(shoot(&box, out, name("question").c_str()));
    box.hide();

    TFileManagerForm files(Main);
    files.setFilter(QStringLiteral("Tricot Files(*.trc)|*.trc"));
    files.setCallbacks(Main->fileManagerCallbacks());
    files.show();
    files.enterFolder(QString::fromStdString(kentra::test::examplesDir()));
    files.finishListing();
    ASSERT_TRUE(shoot(&files, out, name("filemanager").c_str()));
}

TEST(WindowLayoutScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    for (const char* lang : {"English", "Korean"}) {
        resetSettings();
        writeProgramFile("Environment.ini", std::string("[Environment]\nLanguage=") + lang + "\n");
        ui::createWindows();
        shootAll(out, QString::fromLatin1(lang));
        ui::destroyWindows();
    }
    resetSettings();
}

} // namespace
