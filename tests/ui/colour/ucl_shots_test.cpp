// Pictures of the user colour library, its data window and the palette file manager for checking
// their layout by eye: written only when KENTRA_SHOTS_DIR names a folder.
#include "core/colour/colour_library.h"
#include "core/colour/user_color_library.h"
#include "ui/colour/palette_form.h"
#include "ui/colour/pfm_form.h"
#include "ui/colour/user_color_data_form.h"
#include "ui/colour/user_color_lib_form.h"
#include "ui/common/app_context.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

// Skipped unless KENTRA_SHOTS_DIR is set and not empty. Writes a ten-colour library, then shoots
// the user library window, its data window in three states and the palette file manager.
TEST(UserColourScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    // The main window loads the shared texts; these windows are shot without it.
    ui::app().common.load(programDir(), ui::app().language, "Common");
    ui::app().message.load(programDir(), ui::app().language, "Message");
    const fs::path colour = fs::path(programDir()) / "color";
    std::error_code ec;
    fs::remove_all(colour, ec);
    fs::copy(fs::path(kentra::test::dataDir()) / "color", colour);
    std::vector<TUserColorRecord> recs;
    const char* names[] = {"Sky", "Sand", "Moss", "Brick", "Slate", "Plum", "Coral", "Ink", "Lemon", "Navy"};
    // The hue steps by 36 degrees (0, 36, ... 324) at lightness 0.5 and saturation 0.6, giving ten
    // different hues for the grid.
    for (int i = 0; i < 10; ++i) {
        TUserColorRecord r;
        r.name = names[i];
        r.SetColor(HLS2TColor(i * 36.0, 0.5, 0.6));
        recs.push_back(r);
    }
    // Saved into the copied colour folder next to the data files, so the library window can list
    // it.
    ASSERT_EQ(saveUserColorLibrary((colour / "autumn.ucl").string(), recs), ReadStatus::Ok);

    auto libs = std::make_unique<ColourLibraries>(programDir());
    auto* palette = new TPaletteForm(libs.get());
    auto* lib = new TUserColorLibForm(libs.get());
    // The palette window and the library window are linked before any shot.
    palette->connectLibraryWindows();
    // A range of cells is selected so the window picture shows a selection.
    lib->Grid->selectRange(1, 9);
    ASSERT_TRUE(shoot(lib, out, "colour_ucl_window.png"));
    lib->DataForm->editColour(3, &lib->colours[3]);
    ASSERT_TRUE(shoot(lib->DataForm, out, "colour_ucl_data_hls.png"));
    // Switches the data window's display, so the next picture shows the CMY form of the same
    // colour.
    lib->DataForm->lbSwitchClick();
    ASSERT_TRUE(shoot(lib->DataForm, out, "colour_ucl_data_cmy.png"));
    // Index -1 with no record puts the data window into new-colour editing, ready for a book
    // search.
    lib->DataForm->editColour(-1, nullptr);
    lib->DataForm->setBook(UserColorBook::Printer);
    QTest::keyClicks(lib->DataForm->edSearch, QStringLiteral("051230"));
    ASSERT_TRUE(shoot(lib->DataForm, out, "colour_ucl_data_printer.png"));
    lib->DataForm->hide();
    {
        // Kept in its own block so the file manager is gone before the palette window that made it
        // is deleted.
        const auto pfm = palette->makeFileManager();
        pfm->FileListClick(QStringLiteral("Textile.fcr"));
        ASSERT_TRUE(shoot(pfm.get(), out, "colour_pfm_window.png"));
    }
    delete lib;
    delete palette;
    // The colour folder is removed so the written library does not remain for other tests.
    fs::remove_all(colour, ec);
}
