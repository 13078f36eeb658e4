#pragma once
// The colour chart: the whole working palette at once, sixteen entries a row, with the entry
// under the pointer described and a printed form.
#include "core/settings/string_table.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace kentra {
struct ColourLibraries;
}

// The chart's cells: a label column and 16 colour columns in 16 rows.
class TColorChartGrid : public QWidget {
public:
    explicit TColorChartGrid(QWidget* parent);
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

    // Shows the description of an entry beside "Color :" (nothing for 0).
    void showEntry(int entry);
    bool btPrintClick();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

extern TColorChartForm* ColorChartForm;
