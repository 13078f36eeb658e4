// The capture window driven through its controls, with a camera of our own feeding frames.
#include "core/capture/loop_density.h"
#include "core/document/design_file.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "core/simulation/run_simulation.h"
#include "platform/picture_qimage.h"
#include "platform/video_source.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/capture/capture_form.h"
#include "ui/common/app_context.h"
#include "ui/lapping/floating_window.h"
#include "ui/simulation/viewer_form.h"
#include "ui/ui_test_env.h"

#include "support/test_paths.h"
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

// A camera of our own: the tests decide which devices exist, whether starting works, and feed
// the frames.
class FakeSource : public VideoSource {
public:
    using VideoSource::VideoSource;
    static inline std::vector<VideoDevice> devicesToShow;
    static inline QString startError;
    static inline FakeSource* last = nullptr;
    std::vector<VideoDevice> devices() const override { return devicesToShow; }
    bool start(int index, QString& error) override {
        startedIndex = index;
        if (!startError.isEmpty()) {
            error = startError;
            return false;
        }
        running_ = true;
        return true;
    }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    int startedIndex = -1;

private:
    bool running_ = false;
};

QImage solidFrame(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A simulated fabric written as a bitmap, with its wale and course pitch.
struct FabricFile {
    std::string path;
    double walePitch = 0, coursePitch = 0;
};

FabricFile fabricFile(const char* design, int zoom) {
    FabricFile f;
    Document doc;
    doc.startUp(MachineDefaults{});
    if (!openDesign(kentra::test::examplesDir() + "/" + design + ".trc", doc, MachineDefaults{}).ok())
        return f;
    doc.simulationData.zoomWhole = zoom;
    doc.simulationData.zoomTenths = 0;
    SimulationContext ctx;
    SimulationOptions opt;
    opt.seed = 1;
    opt.boxWidth = 520;
    opt.boxHeight = 360;
    TCorvanBitmap pic;
    const SimulationRun run = RunSimulation(doc, opt, pic, ctx);
    if (run.status != SimulationStatus::Ok) return f;
    f.path = scratchDir() + "/" + design + "_fabric.bmp";
    if (!pic.SaveToFile(f.path, 6)) return {};
    f.walePitch = double(run.repeatWidth) / run.wales;
    f.coursePitch = double(run.repeatHeight) / run.courses;
    return f;
}

class CaptureWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        FakeSource::devicesToShow = {{"cam0", QStringLiteral("Microscope A")},
                                     {"cam1", QStringLiteral("Microscope B")}};
        FakeSource::startError.clear();
        VideoSource::factory = [](QObject* parent) {
            auto s = std::make_unique<FakeSource>(parent);
            FakeSource::last = s.get();
            return s;
        };
        ui::createWindows();
        Main->resize(1300, 860);
        Main->show();
        form().showWindow();
        form().subWindow()->resize(900, 640);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
        VideoSource::factory = nullptr;
        TCaptureForm::openChooser = nullptr;
        TCaptureForm::saveChooser = nullptr;
        TCaptureForm::colourChooser = nullptr;
        TFloatingWindow::runner = nullptr;
    }
    TCaptureForm& form() { return *CaptureForm; }
    static void enter(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseMove(form().Image, p);
        QTest::mouseClick(form().Image, Qt::LeftButton, mods, p);
    }
    void load(const std::string& path) {
        TCaptureForm::openChooser = [path](QString& p, int& filter) {
            p = QString::fromStdString(path);
            filter = 1;
            return true;
        };
        form().LoadImage1Click();
    }
};

TEST_F(CaptureWindowTest, CameraPreviewTakesTheFrameOnRelease) {
    // Two cameras: the first is the default and the other can be chosen.
    ASSERT_EQ(form().cbCamera->count(), 2);
    EXPECT_EQ(form().cbCamera->currentIndex(), 0);
    EXPECT_TRUE(form().cbCamera->isEnabled());
    EXPECT_TRUE(form().sbCapture->isEnabled());
    form().cbCamera->setCurrentIndex(1);

    form().sbCapture->click();
    ASSERT_TRUE(form().capturing());
    EXPECT_EQ(FakeSource::last->startedIndex, 1);
    // Gray while waiting; editing is off.
    EXPECT_EQ(form().background().GetPixel(3, 3), 0x808080u);
    EXPECT_FALSE(form().edWale->isEnabled());
    EXPECT_FALSE(form().comboObjectType->isEnabled());
    FakeSource::last->deliverFrame(solidFrame(320, 240, QColor(200, 10, 10)));
    FakeSource::last->deliverFrame(solidFrame(320, 240, QColor(10, 200, 10)));
    EXPECT_EQ(form().livePicture().size(), QSize(320, 240));

    form().sbCapture->click(); // released: the last frame becomes the picture
    EXPECT_FALSE(form().capturing());
    EXPECT_FALSE(FakeSource::last->running());
    ASSERT_TRUE(form().imagePresent);
    EXPECT_EQ(form().background().width(), 320);
    EXPECT_EQ(form().background().GetPixel(5, 5), 0x0AC80Au);
    EXPECT_TRUE(form().comboObjectType->isEnabled());

    // Switching the tool while capturing takes the frame as well.
    form().sbCapture->click();
    FakeSource::last->deliverFrame(solidFrame(100, 80, Qt::blue));
    form().sbGrid->click();
    EXPECT_FALSE(form().capturing());
    EXPECT_EQ(form().background().width(), 100);
    EXPECT_EQ(form().tool(), TCaptureForm::Tool::Grid);
}

TEST_F(CaptureWindowTest, NoCameraAndFailingCameras) {
    ScriptedAnswers answers;
    // A camera that cannot start: the picture stays gray and the reason is told.
    FakeSource::startError = QStringLiteral("device busy");
    form().sbCapture->click();
    EXPECT_FALSE(form().capturing());
    EXPECT_FALSE(form().sbCapture->isChecked());
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked().back().contains(QStringLiteral("device busy")));
    EXPECT_FALSE(form().imagePresent);
    EXPECT_EQ(form().background().GetPixel(1, 1), 0x808080u);

    // One that fails while running: nothing is taken.
    FakeSource::startError.clear();
    form().sbCapture->click();
    ASSERT_TRUE(form().capturing());
    emit FakeSource::last->failed(QStringLiteral("unplugged"));
    EXPECT_FALSE(form().capturing());
    EXPECT_FALSE(form().imagePresent);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(answers.asked().back().contains(QStringLiteral("unplugged")));

    // No camera at all: the button is off and says why.
    FakeSource::devicesToShow.clear();
    emit FakeSource::last->devicesChanged();
    EXPECT_FALSE(form().sbCapture->isEnabled());
    EXPECT_EQ(form().sbCapture->toolTip(), QStringLiteral("No camera found on this machine"));
    EXPECT_FALSE(form().cbCamera->isVisible());
}

TEST_F(CaptureWindowTest, WithoutACameraAPictureComesByButtonMenuOrDrop) {
    FakeSource::devicesToShow.clear();
    form().RefreshCameras();
    const std::string bmp = testDataDir() + "/lapping/chart_three_bars_x1.bmp";
    // A visible button, enabled although no camera was found.
    EXPECT_TRUE(form().sbLoadPicture->isVisible());
    EXPECT_TRUE(form().sbLoadPicture->isEnabled());
    EXPECT_FALSE(form().sbLoadPicture->text().isEmpty());
    EXPECT_FALSE(form().sbAutoFit->isEnabled());

    // The menu opens anywhere on the picture area, which is empty before the first picture.
    QWidget* area = form().ImageScrollBox->viewport();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, area->rect().center(),
                           area->mapToGlobal(area->rect().center()));
    QCoreApplication::sendEvent(area, &menu);
    EXPECT_TRUE(form().ImagePopupMenu->isVisible());
    form().ImagePopupMenu->hide();

    TCaptureForm::openChooser = [bmp](QString& p, int& filter) {
        p = QString::fromStdString(bmp);
        filter = 1;
        return true;
    };
    QTest::mouseClick(form().sbLoadPicture, Qt::LeftButton);
    ASSERT_TRUE(form().imagePresent);
    const int width = form().background().width();
    EXPECT_GT(width, 0);
    EXPECT_TRUE(form().sbAutoFit->isEnabled());
    EXPECT_TRUE(form().comboObjectType->isEnabled());

    // A picture file dropped on the window replaces it.
    const std::string other = testDataDir() + "/lapping/chart_three_bars_x4.bmp";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    EXPECT_NE(form().background().width(), width);
}

TEST_F(CaptureWindowTest, MeasuringWithTheMouseAndTheCalibration) {
    const FabricFile f = fabricFile("locknit", 4);
    ASSERT_FALSE(f.path.empty());
    // Nothing to measure before there is a picture.
    click({10, 10});
    EXPECT_TRUE(form().measure.shapes.empty());
    load(f.path);
    ASSERT_TRUE(form().imagePresent);
    EXPECT_EQ(form().Image->cursor().shape(), Qt::CrossCursor);

    form().comboObjectType->setCurrentIndex(1); // LINE
    click({20, 30});
    EXPECT_EQ(form().lbInfo->text(), QStringLiteral("0 um"));
    QTest::mouseMove(form().Image, {120, 30});
    click({120, 30});
    EXPECT_EQ(form().lbInfo->text(), QStringLiteral("938 um"));
    // Magnification 40 typed freely.
    form().comboMagnification->setCurrentText(QStringLiteral("40"));
    form().SetMagnification(QStringLiteral("40"));
    EXPECT_DOUBLE_EQ(form().calibration.umPerDot, 23.4375);
    click({20, 50});
    click({120, 50});
    EXPECT_EQ(form().lbInfo->text(), QStringLiteral("2344 um"));
    // The "X" label asks for TUNING in the number window.
    TFloatingWindow::runner = [](TFloatingWindow& w) {
        EXPECT_EQ(w.edit->text(), QStringLiteral("300000"));
        w.edit->setText(QStringLiteral("600000"));
        return true;
    };
    QTest::mouseClick(form().lbX, Qt::LeftButton);
    EXPECT_EQ(form().calibration.tuning, 600000);
    EXPECT_DOUBLE_EQ(form().calibration.umPerDot, 600000.0 / 320 / 40);

    // Points count themselves; undo takes shapes back.
    form().comboObjectType->setCurrentIndex(0);
    click({200, 200});
    click({210, 200});
    EXPECT_TRUE(form().lbInfo->text().startsWith(QStringLiteral("2")));
    form().sbUndo->click();
    form().sbUndo->click();
    // Shapes keep the figures of the calibration they were measured with.
    EXPECT_EQ(form().lbInfo->text(), QStringLiteral("2344 um"));
    // The lines are drawn into the picture, over the clean background.
    EXPECT_EQ(form().picture().GetPixel(70, 50), 0x0000FFu);
    EXPECT_NE(form().background().GetPixel(70, 50), form().picture().GetPixel(70, 50));

    // Save Image writes the picture with its shapes.
    const std::string out = scratchDir() + "/measured.bmp";
    std::filesystem::remove(out);
    TCaptureForm::saveChooser = [&](QString& p, int& filter) {
        p = QString::fromStdString(out);
        filter = 1;
        return true;
    };
    form().SaveImage1Click();
    TCorvanBitmap back;
    ASSERT_TRUE(back.LoadFromFile(out));
    EXPECT_EQ(back.GetPixel(70, 50), 0x0000FFu);
    // The popup offers Save, Copy and Whole Viewer now; Zoom never.
    emit form().ImagePopupMenu->aboutToShow();
    EXPECT_TRUE(form().SaveImage1->isEnabled());
    EXPECT_FALSE(form().Zoom1->isEnabled());
}

TEST_F(CaptureWindowTest, LatticeFieldsAutoFitDraggingAndTracing) {
    const FabricFile f = fabricFile("tricot", 8);
    ASSERT_FALSE(f.path.empty());
    load(f.path);
    form().sbGrid->click();
    ASSERT_TRUE(form().pnGrid->isVisible());
    EXPECT_FALSE(form().pnMeasure->isVisible());

    enter(form().edWale, QStringLiteral("1"));
    EXPECT_EQ(form().edWale->text(), QStringLiteral("2"));
    EXPECT_EQ(form().edCourse->text(), QStringLiteral("2"));
    EXPECT_EQ(form().lattice.points.size(), 4u);
    EXPECT_TRUE(form().edCourse->hasFocus());

    form().sbAutoFit->click();
    ASSERT_TRUE(form().density.ok());
    EXPECT_NEAR(form().density.walePitch, f.walePitch, 0.02 * f.walePitch);
    EXPECT_NEAR(form().density.coursePitch, f.coursePitch, 0.02 * f.coursePitch);
    EXPECT_EQ(form().edWale->text(), QString::number(form().lattice.wales));
    EXPECT_GT(form().lattice.wales, 10);
    EXPECT_TRUE(form().lbInfo->text().contains(QStringLiteral("wales/cm")));

    // Dragging the bottom-right corner takes the lattice along.
    form().sbMove->click();
    const CaptureLattice before = form().lattice;
    const int W = before.wales, C = before.courses;
    const PixelPoint corner = before.at(W - 1, C - 1);
    QTest::mousePress(form().Image, Qt::LeftButton, {}, {corner.x, corner.y});
    QTest::mouseMove(form().Image, {corner.x + 30, corner.y + 20});
    form().ImageMouseMove({corner.x + 30, corner.y + 20});
    QTest::mouseRelease(form().Image, Qt::LeftButton, {}, {corner.x + 30, corner.y + 20});
    EXPECT_EQ(form().lattice.at(W - 1, C - 1).x, corner.x + 30);
    EXPECT_NE(form().lattice.at(W / 2, C / 2).x, before.at(W / 2, C / 2).x);

    // Tracing: the current bar's course changes, the chart's document with it; a second press
    // at the same point reverses the overlap.
    form().sbPath->click();
    ASSERT_TRUE(form().sbPath->isChecked());
    EXPECT_FALSE(form().sbMove->isChecked());
    const PixelPoint p = form().lattice.at(2, C - 1); // bottom row: course 0
    click({p.x, p.y});
    const Vel& bar = Main->doc.velLayer->bars[size_t(Main->doc.currentBar)];
    const int b = W - 2 - 1;
    EXPECT_EQ(bar.laps[0].first, b + 1);
    EXPECT_EQ(bar.laps[0].second, b);
    EXPECT_EQ(form().lappingCopy[0].second, b);
    click({p.x, p.y});
    EXPECT_EQ(bar.laps[0].first, b);
    EXPECT_EQ(bar.laps[0].second, b + 1);
    EXPECT_TRUE(Main->undo->canUndo());
}

TEST_F(CaptureWindowTest, NoPatternSettingsAndTheVisibleKey) {
    // A picture without loops: told so, and no lattice made up.
    TCorvanBitmap flat;
    flat.Create(200, 160, nullptr, 24);
    flat.FillRect(0x406080, 0, 0, 200, 160);
    const std::string path = scratchDir() + "/flat.bmp";
    ASSERT_TRUE(flat.SaveToFile(path, 6));
    load(path);
    form().sbGrid->click();
    ScriptedAnswers answers;
    form().sbAutoFit->click();
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), QStringLiteral("No loop pattern found in this picture."));
    EXPECT_TRUE(form().lattice.empty());

    // A file that is not a picture.
    const std::string junk = scratchDir() + "/junk.bmp";
    {
        FILE* fp = std::fopen(junk.c_str(), "wb");
        std::fputs("BMnot really", fp);
        std::fclose(fp);
    }
    load(junk);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_TRUE(form().imagePresent); // the previous picture stays

    // The grid colour comes from the palette; point size from its field.
    TCaptureForm::colourChooser = [](uint32_t& c) {
        c = 0x00FF00;
        return true;
    };
    QTest::mouseClick(form().spGridColor, Qt::LeftButton);
    EXPECT_EQ(form().gridColour, 0x00FF00u);
    enter(form().edSize, QStringLiteral("8"));
    EXPECT_EQ(form().pointSize, 8);

    // The Capture command toggles the window and keeps Main.ini [Capture] Visible.
    auto visible = [] {
        return openSettingsFile(ui::app().programDir, settings::kMainIni)
            .readBool("Capture", "Visible", true);
    };
    Main->Capture1->trigger();
    EXPECT_TRUE(form().subWindow()->isMinimized());
    EXPECT_FALSE(visible());
    Main->Capture1->trigger();
    EXPECT_FALSE(form().subWindow()->isMinimized());
    EXPECT_TRUE(visible());
    form().subWindow()->close();
    EXPECT_FALSE(visible());
    EXPECT_NE(CaptureForm, nullptr); // closed, not destroyed: the command brings it back
    Main->Capture1->trigger();
    EXPECT_TRUE(form().subWindow()->isVisible());

    // The calibration is written when the window goes.
    form().SetMagnification(QStringLiteral("250"));
    ui::destroyWindows();
    const IniFile ini = openSettingsFile(ui::app().programDir, settings::kMainIni);
    EXPECT_EQ(ini.readInteger("Capture", "MAGNIFICATION", 0), 250);
    EXPECT_DOUBLE_EQ(ini.readFloat("Capture", "UM/DOT", 0), 300000.0 / 320 / 250);
}

} // namespace
