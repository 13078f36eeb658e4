// The simulation window driven through its edits, menus and the worker run.
#include "core/document/design_file.h"
#include "platform/picture_qimage.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/capture/capture_form.h"
#include "ui/common/app_context.h"
#include "ui/fabric3d/fabric3d_form.h"
#include "ui/simulation/simulation_adv_set_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/simulation/viewer_form.h"
#include "ui/ui_test_env.h"

#include "support/test_paths.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;

namespace {

const QString kWarning = QStringLiteral("Please, check the setting menu !");

std::string example(const char* name) {
    return std::string(kentra::test::examplesDir()) + "/" + name;
}

bool samePicture(const TCorvanBitmap& a, const TCorvanBitmap& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           toQImage(a).convertToFormat(QImage::Format_RGB32) ==
               toQImage(b).convertToFormat(QImage::Format_RGB32);
}

class SimulationWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
        Main->resize(1300, 860);
        Main->show();
        SimulationForm->subWindow()->showNormal();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        if (Main) ui::destroyWindows();
    }
    TSimulationForm& form() { return *SimulationForm; }
    SimulationData& data() { return Main->doc.simulationData; }
    void open(const char* name) {
        Main->openDesign(example(name));
        ASSERT_GT(Main->doc.velLayer->repeatWidth(), 0);
    }
    static void enter(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};

TEST_F(SimulationWindowTest, SettingTextsAreCheckedAndCorrectedInTheEdits) {
    struct Case {
        const char* zoom;
        const char* width;
        const char* cpc;
        bool valid;
        const char* zoomAfter;
        const char* widthAfter;
        const char* cpcAfter;
        int whole, tenths;
    };
    const Case cases[] = {
        {"0.5", "42", "20", true, "1.0", "42", "20", 1, 0},
        {"250", "42", "20", true, "100", "42", "20", 100, 0},
        {"4.25", "0", "150", true, "4.25", "1", "100", 4, 2},
        {"", "", "0.5", true, "4.0", "1", "1", 4, 0},
        {"1.2.3", "42", "20", false, "1.2.3", "42", "20", -1, -1},
        {"4", "-5", "20", false, "4", "-5", "20", -1, -1},
        {"4", "42", "1e3", false, "4", "42", "1e3", -1, -1},
    };
    for (const Case& c : cases) {
        data().zoomWhole = 7, data().zoomTenths = 0;
        form().edSZoom->setText(QString::fromLatin1(c.zoom));
        form().edSWidth->setText(QString::fromLatin1(c.width));
        form().edSCPC->setText(QString::fromLatin1(c.cpc));
        EXPECT_EQ(form().ApplySettings(), c.valid) << c.zoom << " " << c.width << " " << c.cpc;
        EXPECT_EQ(form().edSZoom->text(), QString::fromLatin1(c.zoomAfter)) << c.zoom;
        EXPECT_EQ(form().edSWidth->text(), QString::fromLatin1(c.widthAfter)) << c.width;
        EXPECT_EQ(form().edSCPC->text(), QString::fromLatin1(c.cpcAfter)) << c.cpc;
        if (c.valid) {
            EXPECT_EQ(data().zoomWhole, c.whole) << c.zoom;
            EXPECT_EQ(data().zoomTenths, c.tenths) << c.zoom;
        } else {
            EXPECT_EQ(data().zoomWhole, 7) << "an invalid text changes nothing";
        }
    }

    // Enter in the zoom edit warns about invalid texts; the zoom edit drops letters.
    ScriptedAnswers answers;
    enter(form().edSZoom, QStringLiteral("1.2.3"));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), kWarning);
    form().edSZoom->clear();
    QTest::keyClicks(form().edSZoom, QStringLiteral("2a.-5"));
    EXPECT_EQ(form().edSZoom->text(), QStringLiteral("2.5"));
}

TEST_F(SimulationWindowTest, ZoomMenuFollowsTheZoomAndFuzzIsClamped) {
    const std::pair<const char*, int> cases[] = {{"1.0", 0}, {"1.2", 1}, {"1.7", 2},
                                                 {"2", 3},   {"16", 6},  {"3", -1}};
    for (auto [zoom, item] : cases) {
        form().edSZoom->setText(QString::fromLatin1(zoom));
        ASSERT_TRUE(form().ApplySettings());
        form().RefreshMenu();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(form().pmsmx[size_t(i)]->isChecked(), i == item) << zoom << " " << i;
    }

    // The menu needs a picture for viewer, copy and save; a zoom item runs the simulation.
    form().RefreshMenu();
    EXPECT_FALSE(form().pmsmSave->isEnabled());
    form().fixedSeed = 3;
    form().pmsmx[3]->trigger();
    EXPECT_EQ(form().edSZoom->text(), QStringLiteral("2.0"));
    EXPECT_EQ(data().zoomWhole, 2);
    ASSERT_FALSE(Main->doc.simulationImage.empty());
    EXPECT_TRUE(form().pmsmSave->isEnabled());
    EXPECT_TRUE(form().pmsmx[3]->isChecked());

    enter(form().edFuzz, QStringLiteral("150"));
    EXPECT_EQ(form().edFuzz->text(), QStringLiteral("99"));
    EXPECT_EQ(data().fuzz, 99);
}

TEST_F(SimulationWindowTest, WorkerRunEqualsADirectRunAndCancelKeepsThePicture) {
    open("locknit.trc");
    form().fixedSeed = 11;
    form().sbSimulationClick();
    ASSERT_EQ(form().lastRun().status, SimulationStatus::Ok);
    const TCorvanBitmap first = Main->doc.simulationImage;
    ASSERT_GT(first.width(), 0);

    Document direct;
    direct.startUp(MachineDefaults{});
    ASSERT_TRUE(openDesign(example("locknit.trc"), direct, MachineDefaults{}).ok());
    SimulationOptions options;
    options.seed = 11;
    options.boxWidth = form().pnPicture->width();
    options.boxHeight = form().pnPicture->height();
    SimulationContext context;
    TCorvanBitmap expected;
    ASSERT_EQ(kentra::RunSimulation(direct, options, expected, context).status, SimulationStatus::Ok);
    EXPECT_TRUE(samePicture(first, expected));

    // A cancelled run at another zoom leaves picture and window as they were.
    QObject::connect(&form(), &TSimulationForm::runStarted, &form(), [] { SimulationForm->cancelRun(); });
    form().edSZoom->setText(QStringLiteral("8.0"));
    form().sbSimulationClick();
    EXPECT_EQ(form().lastRun().status, SimulationStatus::Cancelled);
    EXPECT_TRUE(samePicture(Main->doc.simulationImage, first));
    EXPECT_FALSE(form().running());
    EXPECT_TRUE(Main->isEnabled());
}

TEST_F(SimulationWindowTest, QuitDuringARunStopsItAndAsksTheCloseQuestion) {
    open("locknit.trc");
    Main->doc.mainData.gauge = 40; // something to save
    const TCorvanBitmap before = Main->doc.simulationImage;
    QObject::connect(&form(), &TSimulationForm::runStarted, &form(),
                     [] { QTest::keyClick(Main, Qt::Key_Q, Qt::ControlModifier); });
    ScriptedAnswers answers;
    answers.push(QMessageBox::Cancel);
    form().sbSimulationClick();
    EXPECT_EQ(form().lastRun().status, SimulationStatus::Cancelled);
    EXPECT_TRUE(samePicture(Main->doc.simulationImage, before));
    QTRY_COMPARE(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), ui::tableText(Main->MainTable, 34));
    EXPECT_TRUE(Main->isVisible()) << "Cancel keeps the program running";
}

TEST_F(SimulationWindowTest, PictureScrollsAndSavesAndTheViewerTiles) {
    open("powernet.trc");
    form().fixedSeed = 5;
    form().edSZoom->setText(QStringLiteral("16.0"));
    form().sbSimulationClick();
    const TCorvanBitmap& pic = Main->doc.simulationImage;
    ASSERT_GT(pic.width(), form().pnPicture->width());
    EXPECT_EQ(form().HorzScrollBar->maximum(), pic.width() - form().pnPicture->width());
    EXPECT_EQ(form().Image->width(), form().pnPicture->width());
    const int x = form().HorzScrollBar->maximum();
    form().HorzScrollBar->setValue(x);
    const QImage shown = form().Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage part =
        toQImage(pic).copy(x, 0, shown.width(), shown.height()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), part.size());

    for (QPoint p : {QPoint(0, 0), QPoint(shown.width() - 1, shown.height() - 1), QPoint(17, 33)})
        EXPECT_EQ(shown.pixel(p), part.pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(shown, part);

    const std::string bmp = scratchDir() + "/sim.bmp", jpg = scratchDir() + "/sim.jpg";
    ASSERT_TRUE(form().savePicture(QString::fromStdString(bmp), false));
    ASSERT_TRUE(form().savePicture(QString::fromStdString(jpg), true));
    TCorvanBitmap back;
    ASSERT_TRUE(back.LoadFromFile(bmp));
    EXPECT_TRUE(samePicture(back, pic));
    EXPECT_GT(std::filesystem::file_size(jpg), 0u);

    // The viewer tiles the picture from the top left; a picture wider than the canvas warns.
    ScriptedAnswers answers;
    Viewer_F->ShowPicture(pic);
    const bool cut = pic.width() > 1800 || pic.height() > 1500;
    EXPECT_EQ(answers.asked().size(), cut ? 1 : 0);
    const int w = std::min(pic.width(), 1800), h = std::min(pic.height(), 1500);
    EXPECT_EQ(Viewer_F->canvas().copy(0, 0, w, h),
              toQImage(pic).copy(0, 0, w, h).convertToFormat(QImage::Format_RGB32));
    QTest::keyClick(Viewer_F->edFocus, Qt::Key_Right);
    EXPECT_EQ(Viewer_F->HorzScrollBar->value(), Viewer_F->HorzScrollBar->isEnabled() ? 1 : 0);
    Viewer_F->close();
}

TEST_F(SimulationWindowTest, AStoredPictureSmallerThanTheBoxIsTiledAndResetBringsTheCaptureBack) {
    // A picture of two repeats, saved with a smaller box: it fills the box, copies side by side.
    TCorvanBitmap small;
    ASSERT_TRUE(small.Create(60, 40, nullptr, 24));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) small.SetPixel(x, y, uint32_t(x * 4) | uint32_t(y * 6) << 8);
    Main->doc.simulationImage = small;
    form().subWindow()->resize(900, 700);
    QCoreApplication::processEvents();
    form().ShowPicture();
    const QSize box = form().pnPicture->size();
    ASSERT_GT(box.width(), 120);
    EXPECT_EQ(form().Image->size(), box);
    const QImage shown = form().Image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(5, 7), shown.pixel(65, 47));
    EXPECT_EQ(shown.pixel(59, 39), shown.pixel(119, 79));
    EXPECT_EQ(form().HorzScrollBar->maximum(), 0);

    // Capture hidden, then Reset Window Layout: the capture window is back above the simulation.
    Main->Capture1->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(CaptureForm->subWindow()->isMinimized() || !CaptureForm->subWindow()->isVisible());
    Main->ResetLayout1->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(CaptureForm->subWindow()->isVisible() && !CaptureForm->subWindow()->isMinimized());
    EXPECT_GT(form().subWindow()->y(), CaptureForm->subWindow()->y());
    EXPECT_EQ(form().Image->size(), form().pnPicture->size());
}

TEST_F(SimulationWindowTest, SaveAsksToSimulateAndNewEmptiesThePicture) {
    open("locknit.trc");
    form().fixedSeed = 2;
    const std::string path = scratchDir() + "/sim_saved.trc";
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::Ok);
        Main->saveDesign(path, 2);
        ASSERT_EQ(answers.asked().size(), 1) << answers.asked().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(answers.asked().front(), ui::messageText(80));
    }
    ASSERT_EQ(form().lastRun().status, SimulationStatus::Ok);
    Document check;
    check.startUp(MachineDefaults{});
    const auto opened = openDesign(path, check, MachineDefaults{});
    ASSERT_TRUE(opened.ok()) << int(opened.status);
    EXPECT_TRUE(samePicture(check.simulationImage, Main->doc.simulationImage));

    ScriptedAnswers answers;
    answers.push(QMessageBox::No);
    data().effect = 2;
    Main->New1Click();
    EXPECT_TRUE(Main->doc.simulationImage.empty());
    EXPECT_EQ(data().effect, 0);
    EXPECT_EQ(form().edSZoom->text(), QStringLiteral("4.0"));
    EXPECT_TRUE(form().Image->pixmap().isNull());
}

TEST_F(SimulationWindowTest, AdvancedWindowWritesItsFieldsAtOnce) {
    SimulationAdvSetForm->show();
    SimulationAdvSetForm->cbNoOptimization->click();
    EXPECT_EQ(data().optimize, 0);
    SimulationAdvSetForm->rbEffect[2]->click();
    EXPECT_EQ(data().effect, 2);
    SimulationAdvSetForm->tbIntensity->setValue(9);
    EXPECT_EQ(data().intensity, 9);
    SimulationAdvSetForm->cbRandomness->click();
    EXPECT_EQ(data().randomness, 1);
    data().colorOnColor = 1;
    SimulationAdvSetForm->LoadControls();
    EXPECT_TRUE(SimulationAdvSetForm->cbColorOnColor->isChecked());
    SimulationAdvSetForm->hide();
}

TEST_F(SimulationWindowTest, ThreeDMappingShowsTheThreeDView) {
    ASSERT_NE(Fabric3DForm, nullptr);
    EXPECT_FALSE(Fabric3DForm->isVisible());
    // Without a simulation picture too: the 3D view builds its own model.
    EXPECT_TRUE(form().pmnoLumetra->isEnabled());
    form().pmnoLumetra->trigger();
    EXPECT_TRUE(Fabric3DForm->isVisible());
    // Asked again it stays open.
    form().pmnoLumetra->trigger();
    EXPECT_TRUE(Fabric3DForm->isVisible());
}

TEST_F(SimulationWindowTest, WithTheCaptureMinimisedTheInfoPanelShowsTheIconAboveThePicture) {
    QPixmap icon(64, 64);
    icon.fill(Qt::darkBlue);
    QApplication::setWindowIcon(QIcon(icon));
    writeProgramFile("Main.ini", "[Capture]\nVisible=0\n");
    form().PlaceWindow();
    form().subWindow()->resize(700, 800);
    QCoreApplication::processEvents();
    const QRect panel = form().pnInfo->geometry();
    EXPECT_TRUE(form().pnInfo->isVisible());
    EXPECT_TRUE(form().imInfoIcon->isVisible());
    EXPECT_TRUE(form().pnInfo->rect().contains(form().imInfoIcon->geometry()));
    EXPECT_GE(form().lbInfoName->x(), form().imInfoIcon->geometry().right());
    // The panel keeps to the height of the settings block; the picture spans the window below it.
    EXPECT_LE(panel.bottom(), form().gbSetting->geometry().bottom() + 2);
    EXPECT_GT(form().pnPicture->y(), panel.bottom());
    EXPECT_GT(form().pnPicture->width(), form().width() - 40);

    // Too narrow for the name: icon, labels and their panel go together (no empty block).
    form().subWindow()->resize(TSimulationForm::kGroupWidth + 160, form().subWindow()->height());
    QCoreApplication::processEvents();
    EXPECT_FALSE(form().lbInfoName->isVisible());
    EXPECT_FALSE(form().imInfoIcon->isVisible());
    EXPECT_FALSE(form().pnInfo->isVisible());
    QApplication::setWindowIcon(QIcon());
}

} // namespace
