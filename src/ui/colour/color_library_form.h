#pragma once
// The colour library window: the working palette as a described list, one row of the printer
// colour guide, or five pages of a CV library as swatches; colours go from it into the palette.
#include "core/colour/color_data.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <QImage>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTableWidget;
class TCvShape;
class TDIB256Palette;

namespace kentra {
struct ColourLibraries;
class TColorLibrary;
} // namespace kentra

class TColorLibraryForm : public QDialog {
    Q_OBJECT
public:
    enum View { vwPalette = 0, vwPrinter = 1, vwCvStandard = 2, vwCvTextile = 3 };
    static constexpr int kPageLines = 5;
    static constexpr int kChipsPerLine = 7;

    explicit TColorLibraryForm(const kentra::ColourLibraries* libraries, QWidget* parent = nullptr);

    kentra::TStringTable LibraryTable;
    const kentra::ColourLibraries* libraries = nullptr;

    QStackedWidget* views = nullptr;
    QTableWidget* sgPalette = nullptr;
    QTableWidget* sgPrinter = nullptr;
    QWidget* pnCv = nullptr;
    std::array<QLabel*, kPageLines> lbPageKey{};
    // The swatches of the palette list (a cell widget keeps its colour on the selected row).
    std::array<QLabel*, 251> paletteSwatch{};
    std::array<std::array<TCvShape*, kChipsPerLine>, kPageLines> chips{};
    std::array<std::array<QLabel*, kChipsPerLine>, kPageLines> chipCodes{};
    QScrollBar* sbPages = nullptr;
    QWidget* pnNavigation = nullptr;
    QLabel* lbPage = nullptr;
    QLineEdit* edPage = nullptr;
    QPushButton* btFirst = nullptr;
    QPushButton* btCenter = nullptr;
    QPushButton* btEnd = nullptr;
    QPushButton* btBefore = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btPrint = nullptr;

    int viewKind() const { return view_; }
    void SetViewKind(int view);
    // The printer guide row shown (0..72) and the first CV page shown (0-based index).
    int guideRow() const { return guideRow_; }
    void setGuideRow(int row);
    int firstPage() const { return firstPage_; }
    void setFirstPage(int pageIndex);
    // The scroll bar's range: 0 .. page count - 5 (0 or below with fewer pages).
    int pageScrollMax() const;

    // The palette window's grid (the working palette and its chosen entry); set by the palette
    // window when it connects this window. Without it no palette is shown or fed.
    void setPaletteGrid(TDIB256Palette* grid);
    TDIB256Palette* paletteGrid() const { return paletteGrid_; }

    // Followers of the palette window; entry -1 refreshes every row.
    void refreshPalette(int entry = -1);
    void showPaletteRow(int entry);
    void showPrinterCell(int row, int step, int number);
    // Scrolls so that the page stands third from the top.
    void showLibraryPage(int pageIndex);

    // Page buttons and the page edit (a typed key finds its page).
    void btFirstClick();
    void btCenterClick();
    void btEndClick();
    void btBeforeClick();
    void btNextClick();
    void edPageEnter();

    // A click on a swatch and a double click on a guide cell put the colour into the palette.
    void chipClick(int line, int chip);
    void sgPrinterDblClick(int row, int column);

    // The shown view as a picture, saved in an export format or printed.
    QImage viewPicture();
    bool btSaveClick();
    bool btPrintClick();

signals:
    // A colour picked here for the palette's chosen entry.
    void entryChosen(const kentra::TColorData& entry);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TDIB256Palette* paletteGrid_ = nullptr;
    const kentra::TColorLibrary* cvLibrary() const;
    void fillPalette();
    void fillPaletteRow(int entry);
    void fillPrinter();
    void fillCv();
    void updatePageEdit();
    QString text(int index) const;

    int view_ = vwPalette;
    int guideRow_ = 0;
    int firstPage_ = 0;
    bool filling_ = false;
};

extern TColorLibraryForm* ColorLibraryForm;
