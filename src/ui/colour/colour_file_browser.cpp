/*
 * Builds the folder and file panel of the colour file windows and keeps it in step with one
 * current folder. enterFolder is the way into a folder: it normalises and checks the path, stores
 * it, relabels, refills the folder list and then the file list. Only after that does it call
 * OnFolderChange, so a follower sees both lists already current. File clicks pass the item's text,
 * the bare file name, to OnFileClick or OnFileDblClick, and childPath can join such a name to the
 * folder. layOutFileWindow arranges the shared window frame and returns its status bar.
 */
#include "ui/colour/colour_file_browser.h"

#include "core/files/file_operations.h"
#include "core/files/folder_listing.h"
#include "ui/common/folder_list.h"
#include "ui/common/ui_text.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>

using namespace kentra;
using namespace kentra::ui;
namespace fs = std::filesystem;

// The drive box offers the root and the home folder, each with its path as item data, and picking
// one enters it. No folder is entered here, so folder_ and the file list stay empty until
// enterFolder is called.
TColourFileBrowser::TColourFileBrowser(const QString& mask, QWidget* parent) : QWidget(parent), mask_(mask) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    DriveComboBox = new QComboBox(this);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    DriveComboBox->addItem(QStringLiteral("/"), QStringLiteral("/"));
    DriveComboBox->addItem(QDir::homePath(), QDir::homePath());
    connect(DriveComboBox, &QComboBox::activated, this,
            [this](int i) { enterFolder(DriveComboBox->itemData(i).toString()); });
    LabelDirectory = new QLabel(this);
    LabelDirectory->setObjectName(QStringLiteral("LabelDirectory"));
    LabelDirectory->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DirectoryListBox = new QListWidget(this);
    DirectoryListBox->setObjectName(QStringLiteral("DirectoryListBox"));
    FileListBox = new QListWidget(this);
    FileListBox->setObjectName(QStringLiteral("FileListBox"));
    layout->addWidget(DriveComboBox);
    layout->addWidget(LabelDirectory);
    // Of the spare height, the file list gets three fifths and the folder list two fifths, while
    // the drive box and label keep their natural height.
    layout->addWidget(DirectoryListBox, 2);
    layout->addWidget(FileListBox, 3);
    // The path is read from the item's kFolderPathRole data, not from its shown text.
    connect(DirectoryListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { enterFolder(item->data(kFolderPathRole).toString()); });
    connect(FileListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (OnFileClick) OnFileClick(item->text());
    });
    connect(FileListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (OnFileDblClick) OnFileDblClick(item->text());
    });
}

bool TColourFileBrowser::enterFolder(const QString& path) {
    // lexically_normal folds "." and ".." without touching the disk, so "/home/a/../b/" becomes
    // "/home/b/". A path that is no directory, or whose check fails, leaves the shown folder
    // unchanged.
    const fs::path p = fs::path(pathBytes(path)).lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return false;
    QString normal = pathText(p.string());
    // The trailing slash is dropped so "/home/b/" is stored as "/home/b", while the root "/" keeps
    // its single character.
    if (normal.size() > 1 && normal.endsWith(u'/')) normal.chop(1);
    folder_ = normal;
    LabelDirectory->setText(folder_);
    LabelDirectory->setToolTip(folder_);
    fillDirectoryList();
    refresh();
    if (OnFolderChange) OnFolderChange();
    return true;
}

void TColourFileBrowser::fillDirectoryList() {
    fillFolderList(DirectoryListBox, folder_, true);
}

void TColourFileBrowser::refresh() {
    std::vector<FileEntry> entries;
    FileListBox->clear();
    // The list is cleared before listing, so a folder that cannot be listed shows no files rather
    // than those of the previous folder.
    if (!listFolder(pathBytes(folder_), pathBytes(mask_), entries)) return;
    for (const FileEntry& e : entries) FileListBox->addItem(pathText(e.name));
}

QStringList TColourFileBrowser::fileNames() const {
    QStringList out;
    for (int i = 0; i < FileListBox->count(); ++i) out << FileListBox->item(i)->text();
    return out;
}

// Only a match of the whole item text counts, and of several equal names the first one is made
// current.
bool TColourFileBrowser::selectFile(const QString& name) {
    const auto found = FileListBox->findItems(name, Qt::MatchExactly);
    if (found.isEmpty()) return false;
    FileListBox->setCurrentItem(found.first());
    return true;
}

std::string TColourFileBrowser::childPath(const QString& name) const {
    return kentra::childPath(pathBytes(folder_), pathBytes(name));
}

// The left layout keeps its natural width and the right one, with stretch 1, takes the rest. The
// body gets all spare height between the button row and the status bar, and the zero bottom margin
// puts the status bar on the window's edge.
QStatusBar* layOutFileWindow(QWidget* window, QLayout* buttons, QLayout* left, QLayout* right) {
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* status = new QStatusBar(window);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(buttons);
    layout->addLayout(body, 1);
    layout->addWidget(status);
    return status;
}
