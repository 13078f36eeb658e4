#pragma once
// The DTP colour library window: colour books shown page by page as labelled chips, in one of two
// modes: the read-only books (".pcl") of the program's book folder or the user's own books
// (".ucl"). It gives colours to the palette, answers the palette's code search and finds the
// nearest book colour of a colour.
#include "core/colour/color_data.h"
#include "core/colour/dtp_color_book.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <array>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QToolButton;
class TColourFileBrowser;
class TCvShape;
class TDIB256Palette;

class TDTPColorLibraryForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { mdPantone = 0, mdDtp = 1 };
    enum FileMode { fmRead = 0, fmSave = 1, fmSaveAs = 2, fmRename = 3, fmDelete = 4 };
    static constexpr int kRows = 6;
    static constexpr int kColumns = 7;
    static constexpr int kChipsPerPage = kRows * kColumns;
    static constexpr int kChipWidth = 76, kChipHeight = 46, kCellWidth = 86, kCellHeight = 70;

    explicit TDTPColorLibraryForm(int mode, QWidget* parent = nullptr);
    ~TDTPColorLibraryForm() override;

    kentra::TStringTable DTPTable;
    // The working copy of the open book.
    kentra::TDTPColorBook book;
    kentra::BookLabels labels;

    std::array<QToolButton*, 5> sbFileMode{};
    QPushButton* btAllToPalette = nullptr;
    QPushButton* btPrint = nullptr;
    QPushButton* btSaveImage = nullptr;
    QPushButton* btMake = nullptr;
    QPushButton* btExit = nullptr;
    TColourFileBrowser* Browser = nullptr;
    QLineEdit* edFileName = nullptr;
    QPushButton* btFileAction = nullptr;
    QComboBox* cbBook = nullptr;
    QComboBox* cbLabel = nullptr;
    QLabel* lbBookName = nullptr;
    QWidget* pnChips = nullptr;
    std::array<TCvShape*, kChipsPerPage> chips{};
    std::array<QLabel*, kChipsPerPage> chipLabels{};
    std::array<QPushButton*, 5> btPage{}; // first, centre, end, before, next
    QLineEdit* edPage = nullptr;
    QScrollBar* sbPage = nullptr;
    QStatusBar* StatusBar = nullptr;

    int mode() const { return mode_; }
    int fileMode() const { return fileMode_; }
    // Switches between the read-only books and the user's own: file list, settings, open book.
    void SetMode(int mode);
    void SetFileMode(int fileMode);

    const QString& bookFileName() const { return fileName_; }
    QString bookFolder() const;
    QString workingCopyPath() const;
    // Copies the book over the working copy and shows its first page; records the choice.
    bool openBook(const QString& path);

    int page() const { return page_; }
    int pageCount() const;
    void showPage(int page);
    int selected() const { return selected_; }
    // Selects a colour of the book and shows its page.
    void selectColour(int index);
    void setLabel(int item);
    // The chip's text under the selected label tag.
    QString chipText(int index) const;

    // Chip actions (index into the book).
    void chipRightPress(int index);
    void chipDblClick(int index);
    void btAllToPaletteClick();

    // The palette's code search: the first colour whose label texts contain the text.
    bool searchCode(const QString& text, kentra::TColorData& entry);
    // The nearest book colour: its text under the selected label tag and its colour.
    bool nearestColour(kentra::TColor colour, kentra::TColor& found, QString& name);

    void FileListDblClick(const QString& name);
    void btFileActionClick();
    void btPrintClick();
    void btSaveImageClick();
    // "make": a book from a tab-separated text file, written beside it.
    bool makeBook(const QString& textPath);

    // The palette window's grid (the working palette and its chosen entry); set by the palette
    // window when it connects this window. Without it no colour goes to the palette.
    void setPaletteGrid(TDIB256Palette* grid) { paletteGrid_ = grid; }

signals:
    // A colour picked here for the palette's chosen entry.
    void entryChosen(const kentra::TColorData& entry);
    // Colours placed into palette entries (index, entry), from the chosen entry on.
    void entriesChosen(const std::vector<std::pair<int, kentra::TColorData>>& entries);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void fillBookList();
    void refreshChips();
    bool ensureBackupFolder();
    bool saveWorkingCopyTo(const QString& path);
    void renameFile(const QString& name);
    void deleteFile(const QString& name);
    void clearBook();
    QString text(int index) const;
    const char* section() const;

    int mode_ = mdPantone;
    int fileMode_ = fmRead;
    QString fileName_; // full path of the open book
    int page_ = 0;
    int selected_ = -1;
    bool filling_ = false;
    TDIB256Palette* paletteGrid_ = nullptr;
};
