// The 3D view: its commands, the model following the design on a worker, the picture of the view
// against references, and the files it writes. The drawing tests need an OpenGL context; ctest
// runs them under Xvfb (fabric3d.gl), where Mesa's software renderer draws.
#include "core/fabric3d/fabric_model.h"
#include "core/imaging/corvan_bitmap.h"
#include "platform/picture_qimage.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/fabric3d/fabric3d_form.h"
#include "ui/ui_test_env.h"

#include "support/picture_compare.h"
#include "support/test_paths.h"
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

class Fabric3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->resize(1280, 800);
        Main->show();
        QCoreApplication::processEvents();
        form().rebuildDelay = std::chrono::milliseconds(0);
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
    }
    static TFabric3DForm& form() { return *Fabric3DForm; }

    // Opens a sample with the window in sight and waits for its model.
    static bool openSample(const char* name) {
        QSignalSpy shown(&form(), &TFabric3DForm::modelShown);
        Main->openDesign(std::string(examplesDir()) + "/" + name);
        if (!form().isVisible()) Main->Fabric3D1->trigger();
        return waitForModel(shown);
    }
    static bool waitForModel(QSignalSpy& shown) {
        for (int i = 0; i < 300 && (shown.isEmpty() || form().rebuildPending()); ++i) {
            shown.wait(100);
            if (form().building()) form().waitForBuild();
        }
        return !shown.isEmpty() && !form().rebuildPending() && form().shownModel();
    }
    // A drawing test needs an OpenGL surface: the window's first frame makes it.
    static bool glUsable() {
        if (!QTest::qWaitForWindowExposed(&form())) return false;
        for (int i = 0; i < 20 && !form().glReady(); ++i) QTest::qWait(50);
        return form().glReady();
    }
    static void skipOrFailWithoutGl() {
        // Under Xvfb (KENTRA_REQUIRE_GL) a missing context is a fault, not a reason to skip.
        if (std::getenv("KENTRA_REQUIRE_GL")) FAIL() << "no OpenGL context under the X server";
    }
};

TEST_F(Fabric3DTest, OpensFromItsCommandsAndFitsTheSmallScreen) {
    EXPECT_TRUE(Main->Fabric3D1->isEnabled());
    EXPECT_TRUE(Main->sbFabric3D->isEnabled());
    Main->Fabric3D1->trigger();
    EXPECT_TRUE(form().isVisible());
    Main->sbFabric3D->click();
    EXPECT_FALSE(form().isVisible());
    Main->sbFabric3D->click();
    EXPECT_TRUE(form().isVisible());
    // Room for its title bar and the desktop's panel at 1280 x 800.
    const QSize least = form().minimumSizeHint().expandedTo(form().minimumSize());
    EXPECT_LE(least.width(), 1200);
    EXPECT_LE(least.height(), 700);
}

TEST_F(Fabric3DTest, FollowsTheDesignAndBuildsOffTheInterfaceThread) {
    ASSERT_TRUE(openSample("locknit.trc"));
    const FabricModel* first = form().shownModel();
    EXPECT_GT(first->triangleCount(), 0);
    EXPECT_NEAR(first->walePitch, 25.4 / Main->doc.mainData.gauge, 1e-9);

    // A machine setting typed in the main window: the model follows.
    QSignalSpy shown(&form(), &TFabric3DForm::modelShown);
    Main->edMGauge->setText(QStringLiteral("40"));
    QTest::keyClick(Main->edMGauge, Qt::Key_Return);
    ASSERT_TRUE(waitForModel(shown));
    EXPECT_NEAR(form().shownModel()->walePitch, 25.4 / 40, 1e-9);

    // A large build: the interface keeps answering while it runs, and a newer change cancels it,
    // so only the newest model is ever shown.
    shown.clear();
    QSignalSpy started(&form(), &TFabric3DForm::buildStarted);
    form().seTilesAcross->setValue(20);
    form().seTilesDown->setValue(20);
    ASSERT_TRUE(started.wait(2000));
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(20);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(form().building());
    form().seThickness->setValue(1.5);
    ASSERT_TRUE(waitForModel(shown));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(form().shownModel()->options.tilesAcross, 20);
    EXPECT_DOUBLE_EQ(form().shownModel()->options.thicknessScale, 1.5);
}

TEST_F(Fabric3DTest, CancelKeepsTheModelShownAndARefusedModelSaysWhy) {
    ASSERT_TRUE(openSample("satin_3bar.trc"));
    const FabricModel* before = form().shownModel();
    QSignalSpy shown(&form(), &TFabric3DForm::modelShown);
    QSignalSpy started(&form(), &TFabric3DForm::buildStarted);
    form().seTilesAcross->setValue(20);
    form().seTilesDown->setValue(20);
    ASSERT_TRUE(started.wait(2000));
    EXPECT_TRUE(form().btCancel->isEnabled());
    form().btCancel->click();
    ASSERT_TRUE(waitForModel(shown));
    EXPECT_EQ(form().shownModel(), before);
    EXPECT_FALSE(form().btCancel->isEnabled());
    EXPECT_FALSE(form().lbStatus->text().isEmpty());

    // Far past the size limit: refused at once, with the reason.
    shown.clear();
    form().seThickness->setValue(3.0);
    Main->edCourse->setText(QStringLiteral("5000"));
    QTest::keyClick(Main->edCourse, Qt::Key_Return);
    ASSERT_TRUE(waitForModel(shown));
    EXPECT_EQ(form().shownModel(), before);
    EXPECT_TRUE(form().lbStatus->text().contains(QStringLiteral("vertices")))
        << form().lbStatus->text().toStdString();
}

TEST_F(Fabric3DTest, ExportWritesTheFullDetailModel) {
    ASSERT_TRUE(openSample("powernet.trc"));
    const std::string path = scratchDir() + "/powernet.glb";
    std::filesystem::remove(path);
    form().modelChooser = [&](QString& p) {
        p = QString::fromStdString(path);
        return true;
    };
    form().btExportModel->click();
    QSignalSpy shown(&form(), &TFabric3DForm::modelShown);
    if (form().rebuildPending()) waitForModel(shown);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(4), QByteArray("glTF"));
}

// The view of two samples drawn by the software renderer, against references.
TEST_F(Fabric3DTest, DrawsSamplesLikeTheirReferences) {
    // A few repeats, so the picture shows how they join.
    form().seTilesAcross->setValue(3);
    form().seTilesDown->setValue(3);
    for (const char* name : {"locknit", "powernet"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(openSample((std::string(name) + ".trc").c_str())) << form().lbStatus->text().toStdString();
        if (!glUsable()) {
            skipOrFailWithoutGl();
            GTEST_SKIP() << "no OpenGL context on this platform (ctest runs this under Xvfb as fabric3d.gl)";
        }
        form().btReset->click();
        const QImage image = form().renderPicture(QSize(320, 240));
        ASSERT_FALSE(image.isNull());
        TCorvanBitmap picture;
        ASSERT_TRUE(fromQImage(image.convertToFormat(QImage::Format_RGB888), picture));
        // Anti-aliased edges and the last bit of shading differ between driver versions.
        EXPECT_TRUE(matchesReference(picture, testDataDir() + "/reference/" + name + "_3d.png",
                                     PictureTolerance{40, 320 * 240 / 50}));
    }
}

TEST_F(Fabric3DTest, BarsHideAndTheModelIsUploadedOncePerBuild) {
    ASSERT_TRUE(openSample("satin_3bar.trc"));
    if (!glUsable()) {
        skipOrFailWithoutGl();
        GTEST_SKIP() << "no OpenGL context on this platform (ctest runs this under Xvfb as fabric3d.gl)";
    }
    QCoreApplication::processEvents();
    const int uploads = form().modelUploads();
    EXPECT_GE(uploads, 1);
    // Turning, zooming and pictures draw from the buffers already made.
    form().btFace->click();
    QTest::keyClick(form().btFace, Qt::Key_Left);
    for (int i = 0; i < 3; ++i) QTest::qWait(20);
    EXPECT_FALSE(form().renderPicture(QSize(200, 150)).isNull());
    EXPECT_EQ(form().modelUploads(), uploads);

    // Every bar hidden: nothing but the background.
    for (QCheckBox* c : form().cbBar) c->setChecked(false);
    const QImage empty = form().renderPicture(QSize(200, 150)).convertToFormat(QImage::Format_RGB32);
    const QRgb background = empty.pixel(0, 0);
    bool onlyBackground = true;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x) onlyBackground &= empty.pixel(x, y) == background;
    EXPECT_TRUE(onlyBackground);
    form().cbBar[0]->setChecked(true);
    const QImage one = form().renderPicture(QSize(200, 150));
    EXPECT_NE(one.convertToFormat(QImage::Format_RGB32), empty);

    // Save Picture at a chosen size: a PNG of that size.
    const std::string path = scratchDir() + "/view.png";
    form().pictureChooser = [&](QString& p, QSize& size) {
        p = QString::fromStdString(path);
        size = QSize(400, 300);
        return true;
    };
    form().btSavePicture->click();
    EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(400, 300));
}

} // namespace
