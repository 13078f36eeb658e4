// Pictures of the DTP colour library window and the colour information view for checking their
// layout by eye: written only when KENTRA_SHOTS_DIR names a folder.
#include "core/colour/colour_library.h"
#include "ui/colour/color_info_view_form.h"
#include "ui/colour/dtp_color_library_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/ui_test_env.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

TEST(DtpColourScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    // The shared texts are loaded from the program folder before the palette window is created.
    ui::app().common.load(programDir(), ui::app().language, "Common");
    ui::app().message.load(programDir(), ui::app().language, "Message");
    const fs::path colour = fs::path(programDir()) / "color";
    std::error_code ec;
    // The colour folder and ColorLibrary.ini are removed first, so only the copied test books are
    // listed and no earlier book choice is restored. The error_code overloads do not throw when
    // the files are absent.
    fs::remove_all(colour, ec);
    fs::remove(fs::path(programDir()) / "ColorLibrary.ini", ec);
    fs::copy(fs::path(kentra::test::dataDir()) / "color", colour, fs::copy_options::recursive);

    auto libs = std::make_unique<ColourLibraries>(programDir());
    // The palette is deleted by hand before the function ends, while the libraries it was given
    // still exist.
    auto* palette = new TPaletteForm(libs.get());
    palette->show();
    palette->sbModeClick(TPaletteForm::mdLibrary);
    palette->selectLibrary(TPaletteForm::lcBook);
    TDTPColorLibraryForm* dtp = palette->DTPColorLibraryForm;
    ASSERT_NE(dtp, nullptr);
    dtp->selectColour(9);
    EXPECT_TRUE(shoot(dtp, out, "colour_dtp_window.png"));
    // A right press on chip 9 opens the colour information view that is pictured next.
    dtp->chipRightPress(9);
    EXPECT_TRUE(shoot(ColorInfoViewForm, out, "colour_dtp_info.png"));
    EXPECT_TRUE(shoot(palette, out, "colour_dtp_palette.png"));
    delete palette;
    // The copied books and the Backup folder are removed so that they do not outlast the test.
    fs::remove_all(colour, ec);
    fs::remove_all(fs::path(programDir()) / "Backup", ec);
}
