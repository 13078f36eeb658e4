// Pictures of the capture window for checking it by eye: written only when KENTRA_SHOTS_DIR names
// a folder.
#include "core/document/design_file.h"
#include "core/simulation/run_simulation.h"
#include "platform/video_source.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/capture/capture_form.h"
#include "ui/lapping/design_form.h"
#include "ui/ui_test_env.h"

#include "support/test_paths.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// A video source that lists no devices and never runs: start fails on every call with the message
// "no camera", so the capture window is pictured in its no-camera state.
class NoCamera : public VideoSource {
public:
    using VideoSource::VideoSource;
    std::vector<VideoDevice> devices() const override { return {}; }
    bool start(int, QString& error) override {
        error = QStringLiteral("no camera");
        return false;
    }
    void stop() override {}
    bool running() const override { return false; }
};

TEST(CaptureScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    // Skipped, writing nothing, when the variable is unset or empty.
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    // The factory is replaced before createWindows so that the capture form builds its source from
    // NoCamera. It is cleared again at the end so that later tests get the normal source.
    VideoSource::factory = [](QObject* parent) { return std::make_unique<NoCamera>(parent); };
    ui::createWindows();
    // Fixed sizes for the main and capture windows fix the layout that the pictures show.
    Main->resize(1400, 900);
    Main->show();
    Main->openDesign(kentra::test::examplesDir() + "/locknit.trc");
    TCaptureForm& f = *CaptureForm;
    f.showWindow();
    f.subWindow()->setGeometry(0, 0, 760, 620);

    // No camera on this machine.
    ASSERT_TRUE(shoot(f.subWindow(), out, "capture_no_camera.png", false));

    // A simulated fabric as the picture.
    Document doc;
    // A separate document, not the one the main window opened, is simulated only to give the
    // capture window a fabric picture.
    doc.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(kentra::test::examplesDir() + "/tricot.trc", doc, MachineDefaults{}).ok());
    doc.simulationData.zoomWhole = 12;
    SimulationContext ctx;
    SimulationOptions opt;
    opt.boxWidth = 700;
    opt.boxHeight = 500;
    TCorvanBitmap pic;
    ASSERT_EQ(RunSimulation(doc, opt, pic, ctx).status, SimulationStatus::Ok);
    // The picture reaches the form only through a file: it is saved to the scratch folder, then
    // read back by LoadPicture.
    const std::string path = scratchDir() + "/capture_fabric.bmp";
    ASSERT_TRUE(pic.SaveToFile(path, 6));
    ASSERT_TRUE(f.LoadPicture(QString::fromStdString(path)));

    // Every shape, labelled.
    auto clickAt = [&](int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Move, press and release all happen at one point, so the form has seen the pointer there
        // before the press arrives.
        f.ImageMouseMove({x, y});
        f.ImageMouseDown({x, y}, Qt::LeftButton, m);
        f.ImageMouseUp({x, y}, Qt::LeftButton);
    };
    // Each index of the combo picks one shape kind, 0 to 4. Kinds 0, 1 and 4 get two points, kind
    // 2 gets three, and kind 3 gets four and then a Control click on its last point.
    f.comboObjectType->setCurrentIndex(0);
    clickAt(40, 40);
    clickAt(60, 40);
    f.comboObjectType->setCurrentIndex(1);
    clickAt(40, 80);
    clickAt(240, 80);
    f.comboObjectType->setCurrentIndex(2);
    clickAt(60, 130);
    clickAt(60, 230);
    clickAt(200, 230);
    f.comboObjectType->setCurrentIndex(3);
    clickAt(300, 60);
    clickAt(420, 60);
    clickAt(460, 160);
    clickAt(320, 180);
    clickAt(320, 180, Qt::ControlModifier);
    f.comboObjectType->setCurrentIndex(4);
    clickAt(330, 300);
    clickAt(450, 300);
    ASSERT_TRUE(shoot(f.subWindow(), out, "capture_shapes.png", false));

    // The lattice by Auto Fit, then a corner dragged.
    f.sbGrid->click();
    // Grid mode comes first, then Auto Fit. The density check makes sure the fit succeeded before
    // the picture is taken.
    f.sbAutoFit->click();
    ASSERT_TRUE(f.density.ok());
    ASSERT_TRUE(shoot(f.subWindow(), out, "capture_autofit.png", false));
    f.sbMove->click();
    // In Move mode, the far corner of the lattice (wale wales - 1, course courses - 1) is pressed,
    // moved 25 pixels right and 15 down, and released there.
    const PixelPoint c = f.lattice.at(f.lattice.wales - 1, f.lattice.courses - 1);
    f.ImageMouseDown({c.x, c.y}, Qt::LeftButton, {});
    f.ImageMouseMove({c.x + 25, c.y + 15});
    f.ImageMouseUp({c.x + 25, c.y + 15}, Qt::LeftButton);
    ASSERT_TRUE(shoot(f.subWindow(), out, "capture_autofit_dragged.png", false));

    // A path traced over a smaller lattice, beside the chart it changed (eight courses).
    Main->edCourse->setText(QStringLiteral("8"));
    // Return commits the course count typed into the main window.
    QTest::keyClick(Main->edCourse, Qt::Key_Return);
    // The simulation window, when it exists, is minimised to keep it out of the way of the chart.
    if (QWidget* sim = Main->MdiArea->findChild<QMdiSubWindow*>(QStringLiteral("SimulationFormWindow")))
        sim->showMinimized();
    f.edWale->setText(QStringLiteral("8"));
    f.edCourse->setText(QStringLiteral("8"));
    // The lattice is rebuilt from the eight-by-eight counts typed into the form.
    f.BuildLattice(true);
    f.sbPath->click();
    const int W = f.lattice.wales, C = f.lattice.courses;
    // One press per course, from the top course down, in columns alternating 3 and 4. With eight
    // courses the path visits (3,7), (4,6), (3,5), (4,4), (3,3), (4,2), (3,1), (4,0).
    for (int j = C - 1, col = 3; j >= 0; --j, col = (col == 3 ? 4 : 3)) {
        const PixelPoint p = f.lattice.at(col, j);
        f.ImageMouseDown({p.x, p.y}, Qt::LeftButton, {});
    }
    (void)W;
    DesignForm->showChart();
    // The chart window starts at x = 770, just right of the 760-pixel capture window, and the
    // whole main window is shot.
    DesignForm->subWindow()->setGeometry(770, 0, 400, 800);
    ASSERT_TRUE(shoot(Main, out, "capture_path_and_chart.png", false));

    ui::destroyWindows();
    VideoSource::factory = nullptr;
}

} // namespace
