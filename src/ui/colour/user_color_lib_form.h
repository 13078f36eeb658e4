#pragma once
// The user colour library window: browses folders of ".ucl" files, reads, saves, renames and
// deletes them, and shows the colours of the open library in a grid of 7 columns from which
// colours go to the palette.
#include "core/colour/color_data.h"
#include "core/colour/user_color_library.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <QPoint>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolButton;
class TColourFileBrowser;
class TDIB256Palette;
class TUserColorDataForm;

// Mime type of a grid selection dragged onto the palette grid: "top,left,bottom,right".
inline constexpr const char* kUserColourMime = "application/x-kentra-user-colours";

// The colour cells: 100 x 120 pixels each, the colour box above its name; cells past the last
// colour read "Undefined". A rectangle of cells is selected by dragging or shift-clicking; a drag
// that starts inside the selection carries it to the palette.
class TUserColorGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 100;
    static constexpr int kCellHeight = 120;

    explicit TUserColorGrid(QWidget* parent = nullptr);
    void setColours(const std::vector<kentra::TUserColorRecord>* colours);
    // Rows shown: the colours, the place for a new one, and enough to fill the view.
    void setMinimumRows(int rows);
    int rowCount() const;

    // The cell under a point (index r * 7 + c), -1 outside the cells.
    int cellAt(QPoint p) const;
    QRect cellRect(int index) const;
    // Selection corners (row, column), inclusive.
    int selectedIndex() const { return anchor_; }
    QRect selection() const; // x = left column, y = top row
    void select(int index);
    void selectRange(int anchor, int index);

    QString undefinedText = QStringLiteral("Undefined");
    std::function<void(int)> OnHover;
    std::function<void(int, QPoint)> OnRightPress; // cell, global position
    std::function<void(int)> OnDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void relayout();
    bool inSelection(int index) const;

    const std::vector<kentra::TUserColorRecord>* colours_ = nullptr;
    int minimumRows_ = 4;
    int anchor_ = -1, end_ = -1;
    QPoint pressAt_;
    bool dragArmed_ = false;
};

class TUserColorLibForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { mdRead = 0, mdSave = 1, mdSaveAs = 2, mdDelete = 3, mdRename = 4 };
    static constexpr const char* kComponentName = "UserColorLibForm";

    // The libraries are not owned; nullptr leaves book codes unresolved.
    explicit TUserColorLibForm(const kentra::ColourLibraries* libraries, QWidget* parent = nullptr);
    ~TUserColorLibForm() override;

    kentra::TStringTable UserColorTable;
    // The colours of the open library.
    std::vector<kentra::TUserColorRecord> colours;

    QToolButton* sbRead = nullptr;
    QToolButton* sbSave = nullptr;
    QToolButton* sbSaveAs = nullptr;
    QToolButton* sbDelete = nullptr;
    QToolButton* sbRename = nullptr;
    QPushButton* btNew = nullptr;
    QPushButton* btMakeFolder = nullptr;
    QPushButton* btLoadAll = nullptr;
    QPushButton* btPrint = nullptr;
    QPushButton* btExit = nullptr;
    TColourFileBrowser* Browser = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btFileSave = nullptr;
    QScrollArea* GridScroll = nullptr;
    TUserColorGrid* Grid = nullptr;
    QStatusBar* StatusBar = nullptr;
    TUserColorDataForm* DataForm = nullptr;

    int mode() const { return mode_; }
    void SetMode(int mode);
    // The open library's path (the caption).
    const QString& fileName() const { return fileName_; }
    QString folder() const;
    void enterFolder(const QString& path);

    // Replaces the list by the file's colours; a failed read empties it and says why.
    bool readLibrary(const QString& path);
    // Writes the list, asking first when the file exists.
    bool writeLibrary(const QString& path);

    // A double click in the file list: carries out the mode on the file.
    void FileListDblClick(const QString& name);
    void btFileSaveClick();
    void btNewClick();
    void btMakeFolderClick();
    void btLoadAllClick();
    void btPrintClick();

    // Selects the colour of that name (compared without regard to case); false when none.
    bool findColour(const QString& name);
    // The palette's code search: reads the first library of the location holding the code.
    bool searchCode(const QString& code, const QString& location, bool subfolders);
    // The selected colour as a palette entry; false when no colour is selected.
    bool selectedEntry(kentra::TColorData& entry) const;

    // The data window for a colour (or for a new one on the cell after the last colour).
    void openDataWindow(int cell, QPoint globalPos);
    // Called by the data window.
    void storeColour(int index, const kentra::TUserColorRecord& record);
    void deleteColour(int index);
    // A double click on a colour: into the palette's chosen entry.
    void sendToPalette(int index);
    void showCellInfo(int cell);

    // The palette window's grid (the working palette and its chosen entry); set by the palette
    // window when it connects this window. Without it no colour goes to the palette.
    void setPaletteGrid(TDIB256Palette* grid) { paletteGrid_ = grid; }

signals:
    void coloursChanged();
    // A colour picked here for the palette's chosen entry.
    void entryChosen(const kentra::TColorData& entry);
    // Colours placed into palette entries (index, entry), from the chosen entry on.
    void entriesChosen(const std::vector<std::pair<int, kentra::TColorData>>& entries);
    // The library file in use: the palette's user colour search starts from it.
    void libraryFileChanged(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void setFileName(const QString& path);
    bool nameAcceptable(const std::string& name);
    void unknownError(int reason = -1);
    std::string childOfFolder(const QString& name) const;
    void deleteFile(const QString& name);
    void renameFile(const QString& name);
    QString text(int index) const;

    const kentra::ColourLibraries* libraries_;
    QString fileName_;
    int mode_ = mdRead;
    TDIB256Palette* paletteGrid_ = nullptr;
};

extern TUserColorLibForm* UserColorLibForm;
