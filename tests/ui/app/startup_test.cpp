// Start-up with program data missing or damaged: the windows come up, work with what there is, and
// one message says what is missing.
#include "core/settings/environment_settings.h"
#include "core/settings/program_data_check.h"
#include "support/test_paths.h"
#include "ui/app/main_form.h"
#include "ui/app/startup.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/ui_test_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
protected:
    // Settings are reset here and again in TearDown, so every test starts from the same settings
    // and leaves none of its own for the next one.
    void SetUp() override { resetSettings(); }
    void TearDown() override {
        // Main is checked first because a test can end before its windows exist.
        if (Main) ui::destroyWindows();
        std::error_code ec;
        // Removes the copy that a damaged-settings test sets aside. The error_code overload turns
        // a missing file into a quiet no-op instead of an exception.
        fs::remove(fs::path(programDir()) / "Environment.ini.damaged", ec);
        resetSettings();
    }
    // ScriptedAnswers is built before reportProgramData so the message is recorded instead of
    // shown. The result is empty when there was nothing to report; otherwise it is the first text
    // asked.
    static QString reported() {
        ScriptedAnswers answers;
        if (!ui::reportProgramData(Main)) return {};
        return answers.asked().value(0);
    }
    // Reads entries straight from the English Main table in dataDir, so a form's texts can be
    // compared against the English file itself.
    static std::string englishMain(int index) {
        TStringTable t;
        t.load(dataDir(), "English", "Main");
        return t.text(index);
    }
};

// The tests' program directory has no colour folder at all.
TEST_F(StartupTest, WithoutColourLibrariesTheColourWindowsStillWork) {
    ui::createWindows();
    const QString text = reported();
    // The report opens with the heading message and then names each of the four missing library
    // files.
    EXPECT_TRUE(text.startsWith(ui::messageText(kProgramDataHeadingMessage))) << text.toStdString();
    for (const char* name : {"Standard.cvc", "Textile.cvc", "Thousand.ptc", "Textile.ptc"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
    // The libraries are empty, not broken: their views draw and the palette still works.
    for (int view :
         {TColorLibraryForm::vwCvStandard, TColorLibraryForm::vwCvTextile, TColorLibraryForm::vwPrinter}) {
        // Each view is switched to and shown, and it must still produce a picture.
        ColorLibraryForm->SetViewKind(view);
        ColorLibraryForm->show();
        EXPECT_FALSE(ColorLibraryForm->viewPicture().isNull()) << view;
    }
    // There is no assertion here: the test only needs showing the palette and handling its events
    // to finish.
    PaletteForm->show();
    QCoreApplication::processEvents();
}

TEST_F(StartupTest, WithoutTheChosenLanguageFileEnglishTextsAreShown) {
    // Korean is chosen in the settings while its language file is removed, so the chosen language
    // has no file behind it.
    writeProgramFile("Environment.ini", "[Environment]\nLanguage=Korean\n");
    fs::remove(fs::path(programDir()) / "Korean.tdw");
    ui::createWindows();
    // The chosen language is kept, but entry 15 of the main table falls back to the English text.
    EXPECT_EQ(ui::app().language, "Korean");
    EXPECT_EQ(Main->MainTable.text(15), englishMain(15));
    EXPECT_FALSE(ui::messageText(69).isEmpty());
    const QString text = reported();
    EXPECT_TRUE(text.contains(QLatin1String("Korean.tdw"))) << text.toStdString();
}

TEST_F(StartupTest, WithoutAnyLanguageFileTheBuiltInTextsTellIt) {
    // All three language files are removed, so no table can be loaded at all.
    for (const char* name : {"English.tdw", "Korean.tdw", "Chinese.tdw"})
        fs::remove(fs::path(programDir()) / name);
    ui::createWindows();
    // With no table, entries come back empty, while the document still gets the machine default
    // bar count.
    EXPECT_TRUE(Main->MainTable.text(15).empty());
    EXPECT_EQ(Main->doc.mainData.barCount, MachineDefaults{}.bar);
    const QString text = reported();
    // The report is checked against the built-in heading text, because there is no language table
    // to supply it.
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(kProgramDataHeadingText))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No language file"))) << text.toStdString();
}

TEST_F(StartupTest, ADamagedSettingsFileIsSetAsideAndTheDefaultsUsed) {
    // The explicit length keeps the embedded NUL bytes in the string; the const char* constructor
    // would stop at the first one.
    const std::string garbage("[Main]\nBar=5\nCourse=\0\0\x07\xfe\xff", 23);
    writeProgramFile("Environment.ini", garbage);
    // The program is initialised on the directory with the damaged file in place, before any
    // window is created.
    ui::initProgram(programDir());
    ui::createWindows();
    // Neither Bar=5 nor the broken Course value is taken: both counts are the machine defaults.
    EXPECT_EQ(Main->doc.mainData.barCount, MachineDefaults{}.bar);
    EXPECT_EQ(Main->doc.mainData.courseCount, MachineDefaults{}.course);
    const QString text = reported();
    EXPECT_TRUE(text.contains(QLatin1String("Environment.ini.damaged"))) << text.toStdString();
    // The set-aside copy is read in binary mode and must match the damaged bytes exactly.
    std::ifstream kept(fs::path(programDir()) / "Environment.ini.damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    // Told once: the settings written at exit are clean and the next start has nothing to tell
    // about them.
    ui::destroyWindows();
    // A second start follows destroyWindows. Its report must not mention Environment.ini at all.
    ui::initProgram(programDir());
    ui::createWindows();
    EXPECT_FALSE(reported().contains(QLatin1String("Environment.ini")));
}

} // namespace
