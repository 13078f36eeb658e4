// Pictures of the file manager for checking its layout by eye: written only when
// KENTRA_SHOTS_DIR names a folder.
#include "core/document/design_file.h"
#include "core/settings/ini_file.h"
#include "core/simulation/run_simulation.h"
#include "ui/common/app_context.h"
#include "ui/files/file_manager_form.h"
#include "ui_test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Pumps the event loop five times with a 30 ms wait each (about 150 ms in all) so pending layout,
// listing and painting have run before the grab. The PNG is written as folder/name. An ASSERT
// inside this void helper only returns from the helper: the test is marked failed but goes on to
// the next picture.
void shoot(QWidget* w, const QString& folder, const char* name) {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(30);
    }
    ASSERT_TRUE(w->grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
}

TEST(FileManagerScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    // An empty value counts as unset, so a blank variable skips the test rather than writing into
    // the working directory.
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    ui::app().common.load(programDir(), "English", "Common");
    ui::app().message.load(programDir(), "English", "Message");
    const fs::path designs = fs::path(scratchDir()) / "shots" / "designs";
    // Cleared before being recreated so files left by an earlier run do not show up in the
    // pictures.
    fs::remove_all(designs);
    fs::create_directories(designs / "archive");
    fs::create_directories(designs / "customers");
    // The examples carry no simulated picture: simulate each so the thumbnails show fabric, and
    // keep one as it is and one damaged file to show how those look.
    SimulationContext context;
    // Only .trc files are taken. tricot.trc is copied byte for byte; every other example is
    // opened, simulated in a 400 by 400 box and saved under the same name with 2 passed to
    // saveDesign.
    for (const auto& e : fs::directory_iterator(KENTRA_EXAMPLES_DIR)) {
        if (e.path().extension() != ".trc") continue;
        const fs::path target = designs / e.path().filename();
        if (e.path().filename() == "tricot.trc") {
            fs::copy_file(e.path(), target);
            continue;
        }
        Document doc;
        ASSERT_TRUE(openDesign(e.path().string(), doc, {}).ok());
        SimulationOptions options;
        options.boxWidth = 400;
        options.boxHeight = 400;
        TCorvanBitmap picture;
        // When the simulation does not end with Ok the design is still saved, just without a
        // picture, so its thumbnail stays blank.
        if (RunSimulation(doc, options, picture, context).status == SimulationStatus::Ok)
            doc.simulationImage = std::move(picture);
        ASSERT_TRUE(saveDesign(target.string(), doc, 2));
    }
    // 1023 bytes of a single repeated byte, which the form has to list without being able to read.
    std::ofstream(designs / "damaged.trc", std::ios::binary) << std::string(1023, '\x7f');
    IniFile ini(programDir() + "/Main.ini");
    // The form starts in the folder stored under this key, so the pictures show the prepared
    // designs.
    ini.writeString("FileManager", "DirectoryName", designs.string());

    {
        TFileManagerForm f;
        f.setFilter(QStringLiteral("Tricot Files(*.trc)|*.trc"));
        ui::FileManagerCallbacks c;
        // The callbacks do nothing, but the operation buttons are enabled only once callbacks are
        // set.
        c.openDesign = [](const std::string&) {};
        c.completeFileName = [](const std::string& n, int k) { return completeFileName(n, k); };
        c.saveDesign = [](const std::string&, int) {};
        f.setCallbacks(c);
        f.resize(900, 620);
        f.show();
        QApplication::processEvents();
        // The listing is finished before a row is picked; row 2 must already exist for index(2, 0)
        // and value(2) to refer to a listed file.
        f.finishListing();
        f.ListView->setCurrentIndex(f.ListView->model()->index(2, 0));
        f.ListViewPress(f.listedNames().value(2));
        shoot(&f, out, "file_manager_large.png");
        f.ComboBoxViewChange(kReportView);
        f.finishListing();
        // Save As mode with a typed name, so the report picture also shows the name line filled
        // in.
        f.SetMode(TFileManagerForm::mdSaveAs);
        f.Edit4->setText(QStringLiteral("new design"));
        shoot(&f, out, "file_manager_report.png");
        f.ComboBoxViewChange(kListView);
        shoot(&f, out, "file_manager_list.png");
    }
    // Removes the whole "shots" folder, the parent of designs.
    fs::remove_all(designs.parent_path());
}

} // namespace
