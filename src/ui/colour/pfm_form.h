#pragma once
// The palette file manager: a modal window of the palette window that browses palette files,
// previews one in its own grid, and reads, merges, saves, renames and deletes them.
#include "core/colour/palette.h"
#include "core/settings/string_table.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class TColourFileBrowser;
class TDIB256Palette;
namespace kentra {
struct ColourLibraries;
}

class TPFMForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { mdRead = 0, mdMerge = 1, mdSave = 2, mdSaveAs = 3, mdRename = 4, mdDelete = 5 };
    static constexpr const char* kComponentName = "PFMForm";

    // Works on the palette window's working palette (`owner` is that window); starts in the
    // "color" folder of the program.
    TPFMForm(kentra::TPalette& working, const kentra::ColourLibraries* libraries, QWidget* owner);

    kentra::TStringTable PFMTable;
    // A copy of the working palette, replaced by the file clicked last.
    kentra::TPalette preview;

    QToolButton* sbRead = nullptr;
    QToolButton* sbMerge = nullptr;
    QToolButton* sbSave = nullptr;
    QToolButton* sbSaveAs = nullptr;
    QToolButton* sbRename = nullptr;
    QToolButton* sbDelete = nullptr;
    QPushButton* btExit = nullptr;
    TColourFileBrowser* Browser = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btSave = nullptr;
    TDIB256Palette* ReviewPalette = nullptr;
    QLabel* lbPreviewName = nullptr;
    QStatusBar* StatusBar = nullptr;

    int mode() const { return mode_; }
    void SetMode(int mode);
    void enterFolder(const QString& path);
    QString folder() const;

    // A single click: the file into the preview only.
    bool FileListClick(const QString& name);
    // A double click: carries out the mode on the file.
    void FileListDblClick(const QString& name);
    // The action button of Save As.
    void btSaveClick();

signals:
    // The working palette was replaced or merged into.
    void paletteReplaced();

private:
    void buildControls();
    bool saveWorking(const QString& typed);
    bool nameAcceptable(const std::string& name);
    void unknownError(int reason = -1);
    void previewHover();
    QString text(int index) const;

    kentra::TPalette& working_;
    const kentra::ColourLibraries* libraries_;
    int mode_ = mdRead;
    QString selected_;
};
