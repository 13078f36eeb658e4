// Pictures of the file manager for checking its layout by eye: written only when
// KENTRA_SHOTS_DIR names a folder.
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/settings/ini_file.h"
#include "ui/common/app_context.h"
#include "ui/files/file_manager_form.h"
#include "ui/ui_test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

// Unlike the simulating variant, the samples here are copied unchanged. A new design is saved
// before any simulation, and a damaged file is added, so the pictures show those cases too.
TEST(FileManagerScreenshots, WrittenWhenAsked) {
    const char* folder = std::getenv("KENTRA_SHOTS_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "KENTRA_SHOTS_DIR not set";
    const QString out = QString::fromLocal8Bit(folder);
    resetSettings();
    ui::app().common.load(programDir(), "English", "Common");
    ui::app().message.load(programDir(), "English", "Message");
    const fs::path designs = fs::path(scratchDir()) / "shots" / "designs";
    fs::remove_all(designs);
    fs::create_directories(designs / "archive");
    fs::create_directories(designs / "customers");
    // The samples carry their fabric picture; a new design saved before simulating and a damaged
    // file show how those look.
    for (const auto& e : fs::directory_iterator(kentra::test::examplesDir()))
        if (e.path().extension() == ".trc") fs::copy_file(e.path(), designs / e.path().filename());
    Document fresh;
    // startUp with default machine settings gives a design that has never been simulated; it is
    // saved with 0 passed to saveDesign.
    fresh.startUp(MachineDefaults{});
    ASSERT_TRUE(saveDesign((designs / "new.trc").string(), fresh, 0));
    // 1023 bytes of a single repeated byte, listed by the form but unreadable as a design.
    std::ofstream(designs / "damaged.trc", std::ios::binary) << std::string(1023, '\x7f');
    IniFile ini(programDir() + "/Main.ini");
    // The form opens in the folder stored under this key.
    ini.writeString("FileManager", "DirectoryName", designs.string());

    {
        TFileManagerForm f;
        f.setFilter(QStringLiteral("Tricot Files(*.trc)|*.trc"));
        ui::FileManagerCallbacks c;
        // Do-nothing callbacks, set only because the operation buttons stay disabled until
        // callbacks exist.
        c.openDesign = [](const std::string&) {};
        c.completeFileName = [](const std::string& n, int k) { return completeFileName(n, k); };
        c.saveDesign = [](const std::string&, int) {};
        f.setCallbacks(c);
        f.resize(900, 620);
        f.show();
        QApplication::processEvents();
        // The listing is finished first so that row 2 and listedNames().value(2) refer to a listed
        // file.
        f.finishListing();
        f.ListView->setCurrentIndex(f.ListView->model()->index(2, 0));
        f.ListViewPress(f.listedNames().value(2));
        // shoot returns whether the picture was written, so a failed write stops the test at once.
        ASSERT_TRUE(shoot(&f, out, "file_manager_large.png", false));
        f.ComboBoxViewChange(kReportView);
        f.finishListing();
        // Save As mode with a typed name, so the report picture shows the name line filled.
        f.SetMode(TFileManagerForm::mdSaveAs);
        f.Edit4->setText(QStringLiteral("new design"));
        ASSERT_TRUE(shoot(&f, out, "file_manager_report.png", false));
        f.ComboBoxViewChange(kListView);
        ASSERT_TRUE(shoot(&f, out, "file_manager_list.png", false));
    }
    // Removes the whole "shots" folder, the parent of designs.
    fs::remove_all(designs.parent_path());
}

} // namespace
