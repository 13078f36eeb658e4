#pragma once
// The colour chart: the whole working palette at once, sixteen entries a row, with the entry
// under the pointer described and a printed form.
#include "core/settings/string_table.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TDIB256Palette;

namespace kentra {
struct ColourLibraries;
}

// The chart's cells: a label column and 16 colour columns in 16 rows.
class TColorChartGrid : public QWidget {
public:
    explicit TColorChartGrid(QWidget* parent);
    TDIB256Palette* paletteGrid = nullptr;
    int columnWidth() const;
    int rowHeight() const;
    // Palette entry under a point; 0 for labels and cells past the last entry.
    int entryAt(QPoint p) const;
    std::function<void(int entry)> OnHover;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class TColorChartForm : public QDialog {
    Q_OBJECT
public:
    explicit TColorChartForm(const kentra::ColourLibraries* libraries, QWidget* parent = nullptr);

    kentra::TStringTable ChartTable;
    const kentra::ColourLibraries* libraries = nullptr;
    TColorChartGrid* Chart = nullptr;
    QLabel* lbColor = nullptr;
    QLabel* lbColorText = nullptr;
    QPushButton* btPrint = nullptr;
    QPushButton* btClose = nullptr;

    // The palette window's grid (the working palette and its chosen entry); set by the palette
    // window when it connects this window. Without it no palette is shown or fed.
    void setPaletteGrid(TDIB256Palette* grid);
    // An entry of the palette changed (-1: all): the cells repaint.
    void refreshChart(int entry = -1);
    TDIB256Palette* paletteGrid() const { return paletteGrid_; }

    // Shows the description of an entry beside "Color :" (nothing for 0).
    void showEntry(int entry);
    bool btPrintClick();

signals:
    // The chart went out of sight: the palette window closes its chart panel.
    void chartHidden();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TDIB256Palette* paletteGrid_ = nullptr;
};

extern TColorChartForm* ColorChartForm;
