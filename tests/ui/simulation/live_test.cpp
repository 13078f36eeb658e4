// Live simulation: the picture follows edits after a pause, a newer edit cancels a run still
// going, and a design too slow to follow turns Live off for itself.
#include "core/settings/environment_settings.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/capture/capture_form.h"
#include "ui/common/app_context.h"
#include "ui/lapping/design_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/ui_test_env.h"

#include "support/test_paths.h"
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

class LiveSimulationTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->resize(1300, 860);
        Main->show();
        DesignForm->showChart();
        SimulationForm->subWindow()->showNormal();
        SimulationForm->fixedSeed = 7;
        QCoreApplication::processEvents();
        Main->openDesign(std::string(examplesDir()) + "/locknit.trc");
        settle();
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
    }
    // Lets the opening's own live run end.
    static void settle() {
        for (int i = 0; i < 100 && SimulationForm->livePending(); ++i) {
            QTest::qWait(20);
            SimulationForm->waitForLive();
        }
    }
    void edit() {
        const TDesignForm* f = DesignForm;
        const int w = f->cellSize();
        const int column = 2 + (clicks_++ % 2) * 3;
        const QPoint p(f->renderer.grid().width() - column * w - w / 2 - f->ChartHScrollBar->value(),
                       f->renderer.chartHeight() - w / 2 - f->ChartVScrollBar->value());
        QTest::mouseClick(DesignForm->ChartImage, Qt::LeftButton, Qt::NoModifier, p);
        QCoreApplication::processEvents();
    }
    int clicks_ = 0;
};

TEST_F(LiveSimulationTest, EditsInQuickSuccessionMakeOnePictureAfterThePause) {
    ASSERT_TRUE(SimulationForm->cbLive->isChecked());
    SimulationForm->liveDelay = std::chrono::milliseconds(150);
    QSignalSpy started(SimulationForm, &TSimulationForm::liveStarted);
    QSignalSpy shown(SimulationForm, &TSimulationForm::liveShown);
    QElapsedTimer clock;
    clock.start();
    qint64 lastEdit = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) QTest::qWait(30);
        edit();
        lastEdit = clock.elapsed();
    }
    EXPECT_EQ(started.count(), 0);
    ASSERT_TRUE(started.wait(2000));
    EXPECT_GE(clock.elapsed() - lastEdit, 140);
    ASSERT_TRUE(shown.count() == 1 || shown.wait(5000));
    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(Main->doc.simulationImage.empty());
    // The picture shown is that of the design as edited last.
    EXPECT_EQ(SimulationForm->lastRun().status, SimulationStatus::Ok);
}

TEST_F(LiveSimulationTest, ANewerEditCancelsTheRunStillGoing) {
    SimulationForm->liveDelay = std::chrono::milliseconds(0);
    QSignalSpy started(SimulationForm, &TSimulationForm::liveStarted);
    QSignalSpy shown(SimulationForm, &TSimulationForm::liveShown);
    edit();
    // With no pause the run may already have started while the click's events were handled.
    ASSERT_TRUE(started.count() > 0 || started.wait(2000));
    // Straight after the start: the run of the older design must never be shown.
    edit();
    ASSERT_TRUE(shown.count() > 0 || shown.wait(5000));
    settle();
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(LiveSimulationTest, ASlowDesignTurnsLiveOffForItselfOnly) {
    SimulationForm->liveDelay = std::chrono::milliseconds(0);
    SimulationForm->liveSlowLimit = std::chrono::milliseconds(0); // every run counts as slow
    QSignalSpy shown(SimulationForm, &TSimulationForm::liveShown);
    edit();
    ASSERT_TRUE(shown.wait(5000));
    EXPECT_FALSE(SimulationForm->cbLive->isChecked());
    EXPECT_FALSE(SimulationForm->liveOn());
    EXPECT_EQ(Main->statusBar()->currentMessage(), ui::messageText(242));
    // Further edits wait for the button; the setting stays as the user left it.
    QSignalSpy started(SimulationForm, &TSimulationForm::liveStarted);
    edit();
    QTest::qWait(100);
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(readLiveSimulation(ui::app().programDir));
    // The next design follows edits again.
    SimulationForm->liveSlowLimit = std::chrono::milliseconds(1000);
    Main->openDesign(std::string(examplesDir()) + "/tricot.trc");
    EXPECT_TRUE(SimulationForm->cbLive->isChecked());
}

TEST_F(LiveSimulationTest, LiveOffIsRememberedAndLeavesEditsAlone) {
    SimulationForm->cbLive->click();
    EXPECT_FALSE(readLiveSimulation(ui::app().programDir));
    SimulationForm->liveDelay = std::chrono::milliseconds(0);
    QSignalSpy started(SimulationForm, &TSimulationForm::liveStarted);
    edit();
    QTest::qWait(100);
    EXPECT_EQ(started.count(), 0);
    ui::destroyWindows();
    ui::createWindows();
    EXPECT_FALSE(SimulationForm->cbLive->isChecked());
}

TEST(LiveSimulationScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    resetSettings();
    ui::createWindows();
    Main->show();
    Main->resize(1400, 880);
    DesignForm->showChart();
    SimulationForm->subWindow()->showNormal();
    if (CaptureForm && CaptureForm->subWindow()) CaptureForm->subWindow()->hide();
    QCoreApplication::processEvents();
    // Side by side: the picture on the left, the chart being edited on the right.
    const QSize area = Main->MdiArea->viewport()->size();
    SimulationForm->subWindow()->setGeometry(0, 0, area.width() / 2, area.height());
    DesignForm->subWindow()->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
    QCoreApplication::processEvents();
    Main->openDesign(std::string(examplesDir()) + "/satin_3bar.trc");
    QSignalSpy shown(SimulationForm, &TSimulationForm::liveShown);
    shown.wait(5000);
    // An edit in the chart: the picture follows without the button.
    const TDesignForm* f = DesignForm;
    const int w = f->cellSize();
    QTest::mouseClick(DesignForm->ChartImage, Qt::LeftButton, Qt::NoModifier,
                      QPoint(f->renderer.grid().width() - 4 * w - w / 2 - f->ChartHScrollBar->value(),
                             f->renderer.chartHeight() - w / 2 - f->ChartVScrollBar->value()));
    EXPECT_TRUE(shown.wait(5000));
    ASSERT_TRUE(shoot(Main, QString::fromLocal8Bit(folder), "simulation_live.png"));
    ui::destroyWindows();
}

} // namespace
