#pragma once
// The file manager: a modal dialog that shows a folder's design files as preview thumbnails,
// icons, a list or a report, and reads, saves, renames and deletes them and manages folders
// through the operations the main window hands in.
#include "core/document/machine_defaults.h"
#include "core/files/file_manager_settings.h"
#include "core/files/folder_listing.h"
#include "core/settings/string_table.h"
#include "ui/files/file_manager_callbacks.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QStandardItem;
class QStandardItemModel;
class QStatusBar;
class QTimer;
class QToolButton;
class QTreeView;
class QModelIndex;

class TFileManagerForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { mdRead = 0, mdMerge, mdSave, mdSaveAs, mdDelete, mdMakeFolder, mdRename };

    explicit TFileManagerForm(QWidget* owner = nullptr);
    // Writes the remembered settings.
    ~TFileManagerForm() override;

    // Given by the caller before the dialog is shown: "description|mask|..." pairs.
    void setFilter(const QString& filter);
    void setCallbacks(kentra::ui::FileManagerCallbacks callbacks);

    QToolButton* SpeedButtonRead = nullptr;
    QToolButton* SpeedButtonMerge = nullptr;
    QToolButton* SpeedButtonSave = nullptr;
    QToolButton* SpeedButtonSaveAs = nullptr;
    QToolButton* SpeedButtonDelete = nullptr;
    QToolButton* SpeedButtonMakeFolder = nullptr;
    QToolButton* SpeedButtonRename = nullptr;
    QToolButton* SpeedButtonExit = nullptr;
    QComboBox* DriveComboBox = nullptr;
    // The folder as a path the user can type or paste; Enter goes there.
    QLineEdit* edPath = nullptr;
    QComboBox* FilterComboBox = nullptr;
    QComboBox* ComboBoxView = nullptr;
    QLabel* LabelDirectory = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QCheckBox* CompressCheckBox = nullptr;
    QListWidget* DirectoryListBox = nullptr;
    QMenu* PopupMenuDirectory = nullptr;
    QAction* pmDirectoryRename = nullptr;
    QAction* pmDirectoryDelete = nullptr;
    QMenu* PopupMenuFile = nullptr;
    QAction* pmFileSave = nullptr;
    QAction* pmFileDelete = nullptr;
    QAction* pmFileRename = nullptr;
    // Thumbnails, icons and list share ListView; the report has its own view of the same rows.
    QListView* ListView = nullptr;
    QTreeView* ReportView = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel[3] = {};

    int mode() const { return mode_; }
    const QString& selectedName() const { return selectedName_; }
    QString folder() const;
    int viewType() const { return viewType_; }

    void SetMode(int mode);
    // Opens in Save As mode with the name proposed; the dialog closes once the design is saved.
    void startSaveAs(const QString& name);
    // Shows the folder in the tree and lists its files.
    void enterFolder(const QString& path);
    // Lists the folder's files unless drive, folder and filter are as last listed (force: always).
    // Remarks and thumbnails are read in small batches afterwards, so a large folder never
    // stalls the window.
    void RefreshList(bool force = false);
    // Reads whatever the batches have not read yet.
    void finishListing();
    bool listingDone() const;
    void ComboBoxViewChange(int index);
    void ListViewColumnClick(int column);
    void ListViewPress(const QString& name);
    void ListViewDblClick(const QString& name);
    void SpeedButton4Click();
    void pmFileSaveClick();
    void pmFileDeleteClick();
    void pmFileRenameClick();
    void pmDirectoryRenameClick();
    void pmDirectoryDeleteClick();
    void DirectoryListBoxDblClick(int line);
    // In-place caption editing: renames the file to the completed new caption.
    bool renameListed(const QString& from, const QString& typedTo);

    // The listed names in display order, and a listed file's picture (tests, screenshots).
    QStringList listedNames() const;
    QPixmap thumbnailOf(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListingKey {
        QString drive, folder, filterText;
        int filterIndex = -1;
        bool operator==(const ListingKey&) const = default;
    };

    void buildControls();
    void applyCaptions();
    void applySettings();
    void enableButtons();
    void fillDirectoryList();
    void fillDriveList();
    void rebuildRows();
    void setRowDetails(size_t entry);
    QIcon iconFor(size_t entry) const;
    void loadBatch();
    void startLoading();
    void updateStatus();
    void relistAndRead();
    void saveUnder(const QString& typedName);
    void deleteListed(const QString& name);
    void renameFolderLine(const QString& path);
    void deleteFolderPath(const QString& path);
    void Edit4Change();
    void itemEdited(QStandardItem* item);
    int rowOf(const QString& name) const;
    bool nameAcceptable(const std::string& name);
    QString completed(const QString& typed) const;
    std::string childOfFolder(const std::string& name) const;
    void unknownError();

    kentra::ui::FileManagerCallbacks callbacks_;
    kentra::TStringTable table_;
    kentra::FileManagerSettings settings_;
    kentra::MachineDefaults defaults_;
    QString filterText_;
    std::vector<kentra::FileFilter> filters_;
    QString folder_;
    ListingKey lastListing_;
    bool listedWithThumbnails_ = false;
    bool firstShow_ = true;
    bool rememberedLine_ = false;
    bool updatingRows_ = false;
    int mode_ = mdRead;
    bool saveAsOnShow_ = false;
    QString proposedName_;
    int viewType_ = kentra::kLargeView;
    QString selectedName_;
    kentra::SortDirections sortDirections_;

    std::vector<kentra::FileEntry> entries_;
    std::vector<size_t> order_;
    std::vector<QPixmap> thumbnails_;
    std::vector<bool> loaded_;
    size_t nextToLoad_ = 0;
    bool loadingThumbnails_ = false;
    QTimer* loadTimer_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QPixmap fileIcon_;
};
