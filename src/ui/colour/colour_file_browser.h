#pragma once
// The folder and file lists of the colour file windows: a folder tree as a line list above the
// files of the current folder that match a mask.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QComboBox;
class QLayout;
class QStatusBar;
class QLabel;
class QListWidget;

class TColourFileBrowser : public QWidget {
    Q_OBJECT
public:
    TColourFileBrowser(const QString& mask, QWidget* parent = nullptr);

    QComboBox* DriveComboBox = nullptr;
    QLabel* LabelDirectory = nullptr;
    QListWidget* DirectoryListBox = nullptr;
    QListWidget* FileListBox = nullptr;

    const QString& folder() const { return folder_; }
    // Shows the folder (false when it is not one) and lists its files.
    bool enterFolder(const QString& path);
    void refresh();
    // Lists the files that match another mask ("*.pcl").
    void setMask(const QString& mask) {
        mask_ = mask;
        refresh();
    }
    QStringList fileNames() const;
    // Selects the file in the list; false when it is not listed.
    bool selectFile(const QString& name);
    // The full path of a listed name; empty when the name is no single path component.
    std::string childPath(const QString& name) const;

    std::function<void(const QString&)> OnFileClick, OnFileDblClick;
    std::function<void()> OnFolderChange;

private:
    void fillDirectoryList();
    QString mask_;
    QString folder_;
};

// The frame the colour file windows share: the button row on top, the folder side left of the
// content side, a status bar at the bottom. Returns the status bar.
QStatusBar* layOutFileWindow(QWidget* window, QLayout* buttons, QLayout* left, QLayout* right);
