// The file manager dialog driven offscreen: browsing folders, reading through the open
// operation, saving under typed names, renaming, deleting, folders, views and remembered state.
#include "core/document/design_file.h"
#include "core/settings/ini_file.h"
#include "ui/common/app_context.h"
#include "ui/files/file_manager_form.h"
#include "ui/ui_test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include "support/test_paths.h"

using namespace kentra;
using namespace kentra::test;
namespace fs = std::filesystem;

namespace {

const QString kTricotFilter = QStringLiteral("Tricot Files(*.trc)|*.trc");

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        // The shared tables are loaded by the main window, which these tests do without.
        ui::app().common.load(programDir(), "English", "Common");
        ui::app().message.load(programDir(), "English", "Message");
        root = fs::path(scratchDir()) / "fm";
        fs::remove_all(root);
        fs::create_directories(root / "designs" / "older");
        for (const char* name : {"locknit.trc", "satin_3bar.trc"})
            fs::copy_file(fs::path(kentra::test::examplesDir()) / name, root / "designs" / name);
        // One design with a simulated picture, so its preview is not blank.
        Document doc;
        ASSERT_TRUE(openDesign((kentra::test::examplesDir() + "/tricot.trc"), doc, {}).ok());
        // The bitmap colour value keeps red in its low byte: 0x0000C0 is read back in the
        // thumbnail test as QColor(0xC0, 0, 0).
        ASSERT_TRUE(doc.simulationImage.Create(160, 200, nullptr, 24));
        doc.simulationImage.FillRect(0x0000C0, 0, 0, 160, 200);
        ASSERT_TRUE(saveDesign((root / "designs" / "tricot.trc").string(), doc, 0));
        fs::copy_file(fs::path(kentra::test::examplesDir()) / "powernet.trc",
                      root / "designs" / "older" / "powernet.trc");
        // A damaged design of 1023 bytes and a file of another type.
        write(root / "designs" / "damaged.trc", std::string(1023, '\x7f'));
        write(root / "designs" / "readme.txt", "not a design");
        IniFile ini(programDir() + "/Main.ini");
        ini.writeString("FileManager", "DirectoryName", (root / "designs").string());
    }
    // The form is destroyed before the folder it lists is removed.
    void TearDown() override {
        form.reset();
        fs::remove_all(root);
    }

    static void write(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // saveDesign records the path and the compression, then copies tricot.trc to that path so the
    // saved file really exists and appears in the next listing. Overwriting is allowed because
    // replacing saves such as ABC to abc.trc, or the popup's Save on satin_3bar.trc, target files
    // that already exist.
    ui::FileManagerCallbacks recordingCallbacks() {
        ui::FileManagerCallbacks c;
        c.openDesign = [this](const std::string& path) { opened.push_back(path); };
        c.completeFileName = [](const std::string& name, int kind) { return completeFileName(name, kind); };
        c.saveDesign = [this](const std::string& path, int compression) {
            saved.emplace_back(path, compression);
            fs::copy_file(fs::path(kentra::test::examplesDir()) / "tricot.trc", path,
                          fs::copy_options::overwrite_existing);
        };
        return c;
    }

    // Replacing the unique_ptr destroys any earlier form first. Without callbacks the operation
    // buttons stay disabled. The listing is finished before returning, so the names are there when
    // the test reads them.
    TFileManagerForm& open(bool withCallbacks = true) {
        form = std::make_unique<TFileManagerForm>();
        form->setFilter(kTricotFilter);
        if (withCallbacks) form->setCallbacks(recordingCallbacks());
        form->show();
        QApplication::processEvents();
        form->finishListing();
        return *form;
    }

    // When the name is missing the EXPECT fails, but row 0 is used so the caller still gets a
    // valid index and the test goes on.
    QModelIndex indexOf(const QString& name) {
        const QStringList names = form->listedNames();
        const int row = int(names.indexOf(name));
        EXPECT_GE(row, 0) << name.toStdString();
        return form->ListView->model()->index(std::max(row, 0), 0);
    }
    // The click goes to whichever view is shown for the current view type. The row is scrolled
    // into view first so its rectangle lies inside the viewport.
    void click(const QString& name) {
        QAbstractItemView* v = form->viewType() == kReportView
                                   ? static_cast<QAbstractItemView*>(form->ReportView)
                                   : form->ListView;
        const QModelIndex index = indexOf(name);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    }
    // A single click comes first so the item is pressed before the double click; the index is
    // looked up again after it.
    void doubleClick(const QString& name) {
        click(name);
        QAbstractItemView* v = form->viewType() == kReportView
                                   ? static_cast<QAbstractItemView*>(form->ReportView)
                                   : form->ListView;
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(indexOf(name)).center());
    }
    // Return triggers the current mode's action on the typed name. finishListing then waits for
    // the relisting that follows a save, rename or new folder.
    void typeAction(const QString& text) {
        form->Edit4->clear();
        QTest::keyClicks(form->Edit4, text);
        QTest::keyClick(form->Edit4, Qt::Key_Return);
        form->finishListing();
    }
    // Returns the row of the last exact match, or -1 when the name is not in the tree.
    int treeLine(const QString& name) {
        const auto found = form->DirectoryListBox->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? -1 : form->DirectoryListBox->row(found.last());
    }

    fs::path root;
    // Destroyed and recreated by open(), and reset in TearDown.
    std::unique_ptr<TFileManagerForm> form;
    // Full paths passed to openDesign, in call order.
    std::vector<std::string> opened;
    // Path and compression value for each saveDesign call, in call order.
    std::vector<std::pair<std::string, int>> saved;
};

TEST_F(FileManagerTest, BrowsesFoldersAndReadsThroughTheOpenOperation) {
    TFileManagerForm& f = open();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("File Manager"));
    EXPECT_EQ(f.folder(), QString::fromStdString((root / "designs").string()));
    // Sorted by name; readme.txt is left out by the filter and the subfolder older is not listed.
    EXPECT_EQ(f.listedNames(), (QStringList{"damaged.trc", "locknit.trc", "satin_3bar.trc", "tricot.trc"}));
    EXPECT_TRUE(f.SpeedButtonRead->isChecked());
    EXPECT_TRUE(f.SpeedButtonRead->isEnabled());
    EXPECT_FALSE(f.SpeedButtonMerge->isEnabled());
    EXPECT_NE(f.StatusPanel[1]->text().indexOf(QStringLiteral("Current Free Spaces :  ")), -1);

    // Into the subfolder through the tree, and back up through its path line.
    const int older = treeLine(QStringLiteral("older"));
    ASSERT_GE(older, 0);
    f.DirectoryListBoxDblClick(older);
    f.finishListing();
    EXPECT_EQ(f.listedNames(), QStringList{"powernet.trc"});
    f.DirectoryListBoxDblClick(treeLine(QStringLiteral("designs")));
    f.finishListing();
    EXPECT_EQ(f.listedNames().size(), 4);

    // A single click copies the name into the name line and selects it.
    click(QStringLiteral("locknit.trc"));
    EXPECT_EQ(f.Edit4->text(), QStringLiteral("locknit.trc"));
    EXPECT_EQ(f.selectedName(), QStringLiteral("locknit.trc"));

    {
        // The open operation asks its own question when the design changed: none here.
        ScriptedAnswers answers;
        doubleClick(QStringLiteral("locknit.trc"));
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    // The open callback gets the full path, and the dialog closes accepted.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (root / "designs" / "locknit.trc").string());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(FileManagerTest, SavesTypedNamesAndAsksBeforeReplacing) {
    TFileManagerForm& f = open();
    // With compression checked, the save callback receives 2, as saved[0].second shows.
    f.CompressCheckBox->setChecked(true);
    QTest::mouseClick(f.SpeedButtonSaveAs, Qt::LeftButton);
    EXPECT_EQ(f.mode(), TFileManagerForm::mdSaveAs);
    // The action button stays disabled in Save As until a name is typed.
    EXPECT_FALSE(f.SpeedButton4->isEnabled());

    // "abc" is completed to abc.trc. After saving, the form goes back to Read mode and lists the
    // new file.
    typeAction(QStringLiteral("abc"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, (root / "designs" / "abc.trc").string());
    EXPECT_EQ(saved[0].second, 2);
    EXPECT_EQ(f.mode(), TFileManagerForm::mdRead);
    EXPECT_TRUE(f.listedNames().contains(QStringLiteral("abc.trc")));

    f.SetMode(TFileManagerForm::mdSaveAs);
    // A name that already has an extension keeps it: abc.old is not given .trc.
    typeAction(QStringLiteral("abc.old"));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].first, (root / "designs" / "abc.old").string());

    // The same name in other letters' case: asked, and Cancel keeps the file.
    f.SetMode(TFileManagerForm::mdSaveAs);
    {
        ScriptedAnswers answers;
        // ABC is completed to ABC.trc, which matches the existing abc.trc when case is ignored.
        // The question joins message texts 4 and 49 with a newline.
        typeAction(QStringLiteral("ABC"));
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0], ui::messageText(4) + u'\n' + ui::messageText(49));
    }
    EXPECT_EQ(saved.size(), 2u);
    f.SetMode(TFileManagerForm::mdSaveAs);
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::Ok);
        typeAction(QStringLiteral("ABC"));
    }
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].first, (root / "designs" / "abc.trc").string()); // the file keeps its spelling
    EXPECT_FALSE(fs::exists(root / "designs" / "ABC.trc"));

    // Typed paths never leave the folder.
    for (const char* typed : {"../escape", "older/x", "..", "a\\b"}) {
        f.SetMode(TFileManagerForm::mdSaveAs);
        ScriptedAnswers answers;
        typeAction(QString::fromLatin1(typed));
        EXPECT_EQ(answers.asked().size(), 1) << typed;
    }
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_FALSE(fs::exists(root / "escape.trc"));

    // Save mode: a double click saves under the typed name; the popup's Save replaces the
    // pressed file without asking.
    QTest::mouseClick(f.SpeedButtonSave, Qt::LeftButton);
    f.Edit4->setText(QStringLiteral("second"));
    f.ListViewDblClick(QStringLiteral("tricot.trc"));
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[3].first, (root / "designs" / "second.trc").string());
    // The listing is finished first so satin_3bar.trc has a row to click.
    f.finishListing();
    click(QStringLiteral("satin_3bar.trc"));
    {
        ScriptedAnswers answers;
        f.pmFileSaveClick();
        EXPECT_TRUE(answers.asked().isEmpty());
    }
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[4].first, (root / "designs" / "satin_3bar.trc").string());
}

TEST_F(FileManagerTest, RenamesDeletesAndMakesFolders) {
    TFileManagerForm& f = open();
    const fs::path d = root / "designs";

    // In Rename mode a click fills the name line with the pressed file, and the typed name,
    // completed to renamed.trc, replaces it.
    QTest::mouseClick(f.SpeedButtonRename, Qt::LeftButton);
    click(QStringLiteral("locknit.trc"));
    typeAction(QStringLiteral("renamed"));
    EXPECT_TRUE(fs::exists(d / "renamed.trc"));
    EXPECT_FALSE(fs::exists(d / "locknit.trc"));
    EXPECT_EQ(f.mode(), TFileManagerForm::mdRead);

    // Onto an existing name: refused, both files as they were.
    const auto before = fs::file_size(d / "tricot.trc");
    f.SetMode(TFileManagerForm::mdRename);
    click(QStringLiteral("renamed.trc"));
    {
        ScriptedAnswers answers;
        // TRICOT.trc matches the existing tricot.trc when case is ignored, so the rename is
        // refused with the generic error text. The unchanged size of tricot.trc shows it was not
        // overwritten.
        typeAction(QStringLiteral("TRICOT.trc"));
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0], QStringLiteral("Unknown Error in FileManagerForm"));
    }
    EXPECT_TRUE(fs::exists(d / "renamed.trc"));
    EXPECT_EQ(fs::file_size(d / "tricot.trc"), before);

    // In-place caption editing renames the file to the completed caption.
    auto* model = static_cast<QStandardItemModel*>(f.ListView->model());
    model->itemFromIndex(indexOf(QStringLiteral("renamed.trc")))->setText(QStringLiteral("edited"));
    EXPECT_TRUE(fs::exists(d / "edited.trc"));
    EXPECT_TRUE(f.listedNames().contains(QStringLiteral("edited.trc")));
    {
        ScriptedAnswers answers;
        // A path that leaves the folder gets one question and the item keeps its old name.
        model->itemFromIndex(indexOf(QStringLiteral("edited.trc")))->setText(QStringLiteral("../out"));
        EXPECT_EQ(answers.asked().size(), 1);
    }
    EXPECT_TRUE(f.listedNames().contains(QStringLiteral("edited.trc")));
    EXPECT_TRUE(fs::exists(d / "edited.trc"));

    // Delete asks first; the file goes to the trash, where it can be restored from.
    QTest::mouseClick(f.SpeedButtonDelete, Qt::LeftButton);
    {
        ScriptedAnswers answers;
        // With no answer pushed the delete is declined. The question is message text 2 followed by
        // the file name.
        doubleClick(QStringLiteral("satin_3bar.trc"));
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(answers.asked()[0], ui::messageText(2) + QStringLiteral("satin_3bar.trc"));
    }
    EXPECT_TRUE(fs::exists(d / "satin_3bar.trc"));
    f.SetMode(TFileManagerForm::mdDelete);
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::Ok);
        doubleClick(QStringLiteral("satin_3bar.trc"));
    }
    EXPECT_FALSE(fs::exists(d / "satin_3bar.trc"));
    // The deleted file is looked for in the freedesktop trash layout under XDG_DATA_HOME.
    const fs::path trash = fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files";
    EXPECT_TRUE(fs::exists(trash / "satin_3bar.trc"));
    EXPECT_FALSE(f.listedNames().contains(QStringLiteral("satin_3bar.trc")));

    // Folders: made by name, renamed and deleted through the tree.
    QTest::mouseClick(f.SpeedButtonMakeFolder, Qt::LeftButton);
    // Offscreen the window may not be active, in which case focus cannot be checked.
    EXPECT_TRUE(f.Edit4->hasFocus() || !f.isActiveWindow());
    typeAction(QStringLiteral("new folder"));
    EXPECT_TRUE(fs::is_directory(d / "new folder"));
    ASSERT_GE(treeLine(QStringLiteral("new folder")), 0);
    f.SetMode(TFileManagerForm::mdMakeFolder);
    {
        ScriptedAnswers answers;
        typeAction(QStringLiteral("../outside"));
        EXPECT_EQ(answers.asked().size(), 1);
    }
    EXPECT_FALSE(fs::exists(root / "outside"));

    // The name line is filled before the tree double-click because the folder rename takes its new
    // name from it.
    f.SetMode(TFileManagerForm::mdRename);
    f.Edit4->setText(QStringLiteral("kept"));
    f.DirectoryListBoxDblClick(treeLine(QStringLiteral("new folder")));
    EXPECT_TRUE(fs::is_directory(d / "kept"));
    EXPECT_EQ(f.mode(), TFileManagerForm::mdRead);

    // The current tree row selects the folder that the popup's Delete works on. The question ends
    // with the folder's full path, and the folder goes to the trash as files do.
    f.DirectoryListBox->setCurrentRow(treeLine(QStringLiteral("kept")));
    {
        ScriptedAnswers answers;
        answers.push(QMessageBox::Ok);
        f.pmDirectoryDeleteClick();
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_TRUE(answers.asked()[0].endsWith(QString::fromStdString((d / "kept").string())));
    }
    EXPECT_FALSE(fs::exists(d / "kept"));
    EXPECT_TRUE(fs::is_directory(trash / "kept"));
    EXPECT_EQ(treeLine(QStringLiteral("kept")), -1);
}

TEST_F(FileManagerTest, ViewsSortingAndRememberedState) {
    {
        TFileManagerForm& f = open();
        EXPECT_EQ(f.viewType(), kLargeView);
        EXPECT_EQ(f.ListView->viewMode(), QListView::IconMode);
        // Thumbnails of good designs show their preview; a damaged one stays white.
        const QImage good = f.thumbnailOf(QStringLiteral("tricot.trc")).toImage();
        const QImage damaged = f.thumbnailOf(QStringLiteral("damaged.trc")).toImage();
        ASSERT_EQ(good.size(), QSize(kThumbnailWidth + 2, kThumbnailHeight + 2));
        ASSERT_EQ(damaged.size(), good.size());
        EXPECT_EQ(damaged.pixelColor(5, 5), QColor(Qt::white));
        EXPECT_EQ(damaged.pixelColor(kThumbnailWidth - 5, kThumbnailHeight - 5), QColor(Qt::white));
        EXPECT_EQ(good.pixelColor(5, 5), QColor(0xC0, 0, 0));
        EXPECT_EQ(good.pixelColor(41, 51), QColor(0xC0, 0, 0));

        f.ComboBoxViewChange(kReportView);
        EXPECT_TRUE(f.ReportView->isVisible());
        EXPECT_FALSE(f.ListView->isVisible());
        const auto* model = f.ReportView->model();
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Remark"));
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Size"));
        EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Date"));
        // Rows are looked up by name because the report rows follow the listed order.
        const int damagedRow = int(f.listedNames().indexOf(QStringLiteral("damaged.trc")));
        EXPECT_EQ(model->index(damagedRow, 2).data().toString(), QStringLiteral("0KB"));
        EXPECT_EQ(model->index(damagedRow, 1).data().toString(), QString());
        const QString date = model->index(damagedRow, 3).data().toString();
        EXPECT_TRUE(date.contains(QStringLiteral("  "))) << date.toStdString();

        // Size header: ascending first, reversed on the next click.
        f.ListViewColumnClick(kColumnSize);
        EXPECT_EQ(f.listedNames().first(), QStringLiteral("damaged.trc"));
        f.ListViewColumnClick(kColumnSize);
        EXPECT_EQ(f.listedNames().last(), QStringLiteral("damaged.trc"));
        // The click still finds tricot.trc after sorting because indexOf reads the current listed
        // order.
        click(QStringLiteral("tricot.trc"));
        EXPECT_EQ(f.selectedName(), QStringLiteral("tricot.trc"));

        // Both the small and the list views are shown in ListView with 16 by 16 icons.
        for (int view : {kSmallView, kListView}) {
            f.ComboBoxViewChange(view);
            EXPECT_TRUE(f.ListView->isVisible());
            EXPECT_EQ(f.ListView->iconSize(), QSize(16, 16));
        }
        // Report view, compression, window position and the older folder are set here, then the
        // form is destroyed; the reopened form must restore all four, and Main.ini must hold
        // FormLeft 40 and the view type.
        f.ComboBoxViewChange(kReportView);
        f.CompressCheckBox->setChecked(true);
        f.move(40, 30);
        f.DirectoryListBoxDblClick(treeLine(QStringLiteral("older")));
        form.reset();
    }
    TFileManagerForm& again = open();
    EXPECT_EQ(again.folder(), QString::fromStdString((root / "designs" / "older").string()));
    EXPECT_EQ(again.viewType(), kReportView);
    EXPECT_TRUE(again.ReportView->isVisible());
    EXPECT_TRUE(again.CompressCheckBox->isChecked());
    const IniFile ini(programDir() + "/Main.ini");
    EXPECT_EQ(ini.readInteger("FileManager", "FormLeft", -1), 40);
    EXPECT_EQ(ini.readInteger("FileManager", "ViewType", -1), kReportView);
    form.reset();

    // A vanished folder falls back to the designs' folder of the program directory.
    fs::remove_all(root / "designs" / "older");
    TFileManagerForm& fallback = open();
    EXPECT_EQ(fallback.folder(), QString::fromStdString(programDir() + "/tricot"));
}

TEST_F(FileManagerTest, ButtonsFollowTheOperationsAndTheName) {
    // Without callbacks the Read, Save, Save As and Merge buttons are all disabled; setting them
    // enables Read and Save.
    TFileManagerForm& f = open(false);
    EXPECT_FALSE(f.SpeedButtonRead->isEnabled());
    EXPECT_FALSE(f.SpeedButtonSave->isEnabled());
    EXPECT_FALSE(f.SpeedButtonSaveAs->isEnabled());
    EXPECT_FALSE(f.SpeedButtonMerge->isEnabled());
    f.setCallbacks(recordingCallbacks());
    EXPECT_TRUE(f.SpeedButtonRead->isEnabled());
    EXPECT_TRUE(f.SpeedButtonSave->isEnabled());

    f.SetMode(TFileManagerForm::mdMerge);
    EXPECT_FALSE(f.Label4->isVisible());
    // In Make Folder mode the label and button texts change, and the action button follows whether
    // the name line is empty.
    f.SetMode(TFileManagerForm::mdMakeFolder);
    EXPECT_TRUE(f.Label4->isVisible());
    EXPECT_EQ(f.Label4->text(), QStringLiteral("Folder Name:"));
    EXPECT_EQ(f.SpeedButton4->text(), QStringLiteral("Make"));
    EXPECT_FALSE(f.SpeedButton4->isEnabled());
    QTest::keyClicks(f.Edit4, QStringLiteral("x"));
    EXPECT_TRUE(f.SpeedButton4->isEnabled());
    f.Edit4->clear();
    EXPECT_FALSE(f.SpeedButton4->isEnabled());

    // Read: typing a listed name and pressing the action reads it after the question.
    f.SetMode(TFileManagerForm::mdRead);
    EXPECT_EQ(f.SpeedButton4->text(), QStringLiteral("Open"));
    ScriptedAnswers answers;
    answers.push(QMessageBox::Ok);
    // "tricot" is completed to tricot.trc. The pushed Ok answers the question asked before
    // reading, and the open callback gets the full path.
    typeAction(QStringLiteral("tricot"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (root / "designs" / "tricot.trc").string());
}

} // namespace
