// The smaller windows: progress reporter, environment window, splash, about box, the error
// report and the interface fonts.
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "core/settings/registry.h"
#include "ui/app/about_box.h"
#include "ui/app/main_form.h"
#include "ui/app/progress_form.h"
#include "ui/app/splash.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"
#include "ui/settings/environment.h"
#include "ui/settings/error_report_dialog.h"
#include "ui/ui_test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Fixture that creates all program windows before each test and destroys them after. The font
// chooser hook is cleared first so one test's chooser never reaches the next.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        ui::createWindows();
    }
    void TearDown() override {
        TEnvironment::fontChooser = nullptr;
        ui::destroyWindows();
    }
    // Opened anew on each call, so every read sees what the windows have just written to disk.
    static IniFile environmentIni() { return IniFile(programDir() + "/Environment.ini"); }
};

TEST_F(DialogTest, ProgressClampsAndShowsOnlyAboveZero) {
    ProgressPercentage progress(QStringLiteral("Simulation"));
    EXPECT_EQ(Progress_F->windowTitle(), QStringLiteral("Simulation"));
    // The fill spans the bar width less 3 pixels on each side; its width is span * kept / 100, so
    // 37 gives 37% of the span.
    const int span = Progress_F->Bar->width() - 6;
    struct Case {
        int given, kept;
        bool shown;
    };
    // Values above 100 clamp to 100 and values below 0 clamp to 0; the window is shown only when
    // the kept value is above zero.
    for (const Case& c : {Case{150, 100, true}, Case{50, 50, true}, Case{1, 1, true}, Case{0, 0, false},
                          Case{-7, 0, false}, Case{37, 37, true}}) {
        progress.setProgress(c.given);
        EXPECT_EQ(Progress_F->progress(), c.kept) << c.given;
        EXPECT_EQ(Progress_F->BarFill->width(), span * c.kept / 100) << c.given;
        EXPECT_EQ(Progress_F->BarFill->x(), 3) << c.given;
        EXPECT_EQ(Progress_F->Percent->text(), QString::number(c.kept) + "%") << c.given;
        EXPECT_EQ(Progress_F->isVisible(), c.shown) << c.given;
    }
    // A new caption also resets the progress to 0 and hides the window.
    progress.setCaption(QStringLiteral("Treatment"));
    EXPECT_EQ(Progress_F->windowTitle(), QStringLiteral("Treatment"));
    EXPECT_EQ(Progress_F->progress(), 0);
    EXPECT_FALSE(Progress_F->isVisible());
}

TEST_F(DialogTest, ProgressWindowIsCentredOnItsAnchorAndClosesWithTheReporter) {
    Main->setGeometry(50, 60, 800, 600);
    {
        ProgressPercentage progress(QStringLiteral("Run"));
        progress.setProgress(10);
        // The anchor is the main window's area in screen coordinates; the progress window's centre
        // is compared with it.
        const QRect anchor(Main->mapToGlobal(QPoint(0, 0)), Main->size());
        // Window frames may shift the placement by a pixel or two.
        EXPECT_LE((Progress_F->geometry().center() - anchor.center()).manhattanLength(), 4);
    }
    // Once the reporter goes out of scope, the window is hidden.
    EXPECT_FALSE(Progress_F->isVisible());
}

TEST_F(DialogTest, EnvironmentWritesEachSettingAndSaysWhenItTakesEffect) {
    ScriptedAnswers answers;
    Environment->show();
    EXPECT_EQ(Environment->pos(), QPoint(100, 100));
    // It belongs to the main window: above it, not above other programs.
    EXPECT_FALSE(Environment->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Environment->cbLanguage->currentText(), QStringLiteral("English"));
    EXPECT_TRUE(Environment->rbLayer->isChecked());

    // Index 1 is written as "Korean"; the handler is called directly with that index.
    Environment->cbLanguage->setCurrentIndex(1);
    Environment->cbLanguageChange(1);
    EXPECT_EQ(environmentIni().readString("Environment", "Language"), "Korean");

    // Needle number choice 2 is stored as a VelMaxWidth of 600.
    Environment->cbNeedleNumberChange(2);
    EXPECT_EQ(environmentIni().readInteger("Environment", "VelMaxWidth", 0), 600);

    // The hook stands in for the font dialog; a chosen font is written to the ini file, the
    // registry and the running app.
    TEnvironment::fontChooser = [](const QFont&) { return std::optional<QFont>(QFont("NanumGothic")); };
    QTest::mouseClick(Environment->btFontChange, Qt::LeftButton);
    EXPECT_EQ(environmentIni().readString("Font", "Name"), "NanumGothic");
    EXPECT_EQ(ui::app().registry.readString("Common", "DefaultFontName"), "NanumGothic");
    EXPECT_EQ(ui::app().interfaceFontName, QStringLiteral("NanumGothic"));

    // An empty optional means the dialog was cancelled: nothing is written and no message appears,
    // so the count below stays 3.
    TEnvironment::fontChooser = [](const QFont&) { return std::optional<QFont>(); };
    QTest::mouseClick(Environment->btFontChange, Qt::LeftButton); // cancelled: no message

    // The GB button stores LayerMode 1 and hides the main window's layer box at once.
    QTest::mouseClick(Environment->rbGB, Qt::LeftButton);
    EXPECT_EQ(environmentIni().readInteger("Environment", "LayerMode", 0), 1);

    ASSERT_EQ(answers.asked().size(), 3); // language, needle number, font
    for (const QString& text : answers.asked()) EXPECT_EQ(text, ui::messageText(74));
    // The language waits for the next start; the bar naming applies at once.
    EXPECT_EQ(ui::app().language, "English");
    EXPECT_TRUE(Main->gbLayer->isHidden());
    EXPECT_EQ(Main->doc.layerMode, BarNaming::GuideBar);

    // The layer mode is read again whenever the window is shown.
    Environment->hide();
    // Written to disk while the window is hidden; showing it again reads the value back, and the
    // button follows.
    writeLayerMode(programDir(), BarNaming::Layer);
    Environment->show();
    EXPECT_TRUE(Environment->rbLayer->isChecked());
}

TEST_F(DialogTest, SplashIsSizedToItsPictureAndClosedByTheMainWindowTimer) {
    auto* shown = new Tsplash(ui::pathText(ui::programFile("splash.bmp")));
    // The splash global is set so the main window's timer can find it and clear it when it closes.
    splash = shown;
    EXPECT_EQ(shown->size(), shown->picture().size());
    EXPECT_EQ(shown->picture().size(), QSize(480, 300));
    EXPECT_TRUE(shown->windowFlags() & Qt::FramelessWindowHint);
    shown->show();
    EXPECT_EQ(Main->SplashTimer->interval(), 2000);
    // Restarted at 1 ms instead of the 2000 ms interval; QTRY polls for up to 2000 ms until the
    // splash has cleared the global.
    Main->SplashTimer->start(1);
    QTRY_VERIFY_WITH_TIMEOUT(splash == nullptr, 2000); // closed and deleted itself
    EXPECT_FALSE(Main->SplashTimer->isActive());

    // A missing picture leaves a null picture but still gives the window a non-empty size.
    Tsplash missing(QStringLiteral("/nonexistent/splash.bmp"));
    EXPECT_TRUE(missing.picture().isNull());
    EXPECT_FALSE(missing.size().isEmpty());
}

TEST_F(DialogTest, AboutBoxNamesTheProgram) {
    EXPECT_EQ(AboutBox->ProductName->text(), QStringLiteral("Kentra CAD System"));
    EXPECT_EQ(AboutBox->Version->text(), QStringLiteral("3.2.1"));
    EXPECT_EQ(AboutBox->Comments->text(), QStringLiteral("Tricot Design"));
    // No address set: no line that leads nowhere. A set address shows the next time the box opens.
    AboutBox->show();
    EXPECT_TRUE(AboutBox->WebLink->isHidden());
    AboutBox->hide();
    // The address is written while the box is hidden; it is read on the next show.
    writeProgramFile("Environment.ini", "[Environment]\nWebAddress=https://designs.example.org/\n");
    AboutBox->show();
    EXPECT_FALSE(AboutBox->WebLink->isHidden());
    EXPECT_TRUE(AboutBox->WebLink->text().contains(QStringLiteral("https://designs.example.org/")));
    AboutBox->hide();
}

TEST_F(DialogTest, ErrorReportPicksTheDialogByTheCodesTopBits) {
    ScriptedAnswers answers;
    answers.push(QMessageBox::Ok);
    answers.push(QMessageBox::Ok);
    // Code 0x00000010 has its top bits clear, so no box is shown and 0 is returned.
    EXPECT_EQ(ui::reportError(Main, 0x00000010, QMessageBox::Ok), 0);
    EXPECT_TRUE(answers.asked().isEmpty());
    // With 0x4 in the top bits, a box is shown and its answer is returned; its text is a newline
    // followed by the detail.
    EXPECT_EQ(ui::reportError(Main, 0x40000010, QMessageBox::Ok, QStringLiteral("detail")),
              int(QMessageBox::Ok));
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().front(), QStringLiteral("\ndetail"));
}

TEST(InterfaceFonts, WindowsFontNamesMapOntoInstalledFaces) {
    // Substitutions are installed before any lookup; families are checked by prefix because the
    // installed faces vary between machines.
    ui::installFontSubstitutions();
    for (const char* name : {"Gulim", "SimSun", "MS Sans Serif", "Microsoft Sans Serif"}) {
        const QFontInfo info(ui::interfaceFont(QString::fromLatin1(name)));
        EXPECT_TRUE(info.family().startsWith("Nanum") || info.family().startsWith("DejaVu") ||
                    info.family().startsWith("Noto"))
            << name << " -> " << info.family().toStdString();
    }
    // The Korean faces take digits and the decimal point from a Latin face, Hangul from Nanum.
    EXPECT_TRUE(QFontInfo(QFont("Gulim")).family().startsWith("DejaVu"));
    // Gulim itself resolves to a Latin face, while its substitutes list still includes the Hangul
    // face.
    EXPECT_TRUE(QFont::substitutes(QStringLiteral("Gulim")).contains(QStringLiteral("NanumGothic"), Qt::CaseInsensitive))
        << QFont::substitutes(QStringLiteral("Gulim")).join(u',').toStdString();
}

TEST(UiText, LanguageTextsFallBackToTheLanguageCodePage) {
    EXPECT_EQ(ui::languageText("\xeb\xb0\x94", "Korean"), QStringLiteral("바"));        // UTF-8
    EXPECT_EQ(ui::languageText("\xb9\xd9", "Korean"), QStringLiteral("바"));            // CP949
    EXPECT_EQ(ui::languageText("\xd6\xd0\xce\xc4", "Chinese"), QStringLiteral("中文")); // GB18030
    // Both backslash and slash count as separators; an empty path gives an empty name.
    EXPECT_EQ(ui::fileNamePart("C:\\designs\\lace.trc"), QStringLiteral("lace.trc"));
    EXPECT_EQ(ui::fileNamePart("/home/a/b.trc"), QStringLiteral("b.trc"));
    EXPECT_TRUE(ui::fileNamePart("").isEmpty());
}

} // namespace
