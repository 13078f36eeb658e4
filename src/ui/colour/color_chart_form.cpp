/*
 * Draws the working palette as a grid of swatches beside a column of row labels, describes the
 * entry under the pointer through the grid's OnHover callback, and prints the palette as chip
 * sheets. The dialog owns the grid and hands it the palette window's TDIB256Palette through
 * setPaletteGrid. Until that grid is set, cells stay empty, hovering clears the description and
 * printing returns false. Any hide of the dialog raises chartHidden.
 */
#include "ui/colour/color_chart_form.h"

#include "core/colour/colour_chart.h"
#include "platform/picture_qimage.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

TColorChartForm* ColorChartForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

TColorChartGrid::TColorChartGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

// Integer division, floored at 1 so that entryAt never divides by zero while the widget is still
// zero-sized.
int TColorChartGrid::columnWidth() const {
    return std::max(1, width() / kChartColumns);
}

int TColorChartGrid::rowHeight() const {
    return std::max(1, height() / kChartRows);
}

// Negative coordinates would truncate toward zero into row or column 0, so they are answered with
// 0 directly.
int TColorChartGrid::entryAt(QPoint p) const {
    if (p.x() < 0 || p.y() < 0) return 0;
    return chartEntry(p.y() / rowHeight(), p.x() / columnWidth());
}

void TColorChartGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int cw = columnWidth(), rh = rowHeight();
    p.fillRect(QRect(0, 0, cw * kChartColumns, rh * kChartRows), QColor(236, 236, 236));
    // Row labels shrink until the widest one fits its column.
    QFont f = font();
    // Starts at the row height less 4, capped at 14 pixels, and shrinks until "224-239" fits. If
    // no size fits, the loop ends with 7 pixels set.
    for (int px = std::min(rh - 4, 14); px > 6; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(QStringLiteral("224-239")) <= cw - 4) break;
    }
    p.setFont(f);
    for (int r = 0; r < kChartRows; ++r) {
        const QRect label(0, r * rh, cw, rh);
        p.setPen(Qt::black);
        p.drawText(label.adjusted(2, 0, -2, 0), Qt::AlignCenter, QString::fromStdString(chartRowLabel(r)));
        // Column 0 holds the row label, so swatches start at column 1. Entry 0, and every cell
        // while no palette is set, stays blank.
        for (int c = 1; c < kChartColumns; ++c) {
            const QRect cell(c * cw, r * rh, cw, rh);
            const int entry = chartEntry(r, c);
            if (entry == 0 || !paletteGrid) continue;
            // The inset of one pixel at the top left and two at the bottom right leaves a gap
            // between neighbouring swatches and keeps the outline inside the cell.
            const QRect swatch = cell.adjusted(1, 1, -2, -2);
            p.fillRect(swatch, toQColor(paletteGrid->Palette()->GetColor(entry)));
            p.setPen(QColor(80, 80, 80));
            p.drawRect(swatch);
        }
    }
    p.setPen(QColor(160, 160, 160));
    p.drawLine(cw - 1, 0, cw - 1, rh * kChartRows);
}

void TColorChartGrid::mouseMoveEvent(QMouseEvent* e) {
    if (OnHover) OnHover(entryAt(e->position().toPoint()));
}

TColorChartForm::TColorChartForm(const ColourLibraries* libs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), libraries(libs) {
    ColorChartForm = this;
    setObjectName(QStringLiteral("ColorChartForm"));
    ChartTable = loadTable("ColorChart");
    setWindowTitle(tableText(ChartTable, 0));
    Chart = new TColorChartGrid(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    Chart->OnHover = [this](int entry) { showEntry(entry); };
    lbColor = new QLabel(tableText(ChartTable, 1), this);
    lbColorText = new QLabel(this);
    lbColorText->setObjectName(QStringLiteral("lbColorText"));
    lbColorText->setStyleSheet(QStringLiteral("color: #d00000;"));
    btPrint = new QPushButton(tableText(ChartTable, 2), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrint->setAutoDefault(false);
    connect(btPrint, &QPushButton::clicked, this, [this] { btPrintClick(); });
    btClose = new QPushButton(tableText(ChartTable, 3), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setAutoDefault(false);
    // Close only hides the dialog, so it keeps its palette and can be shown again without
    // rebuilding.
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
    applyInterfaceFont(this, app().interfaceFontName);
    resize(830, 480);
    move(280, 120);
}

void TColorChartForm::refreshChart(int) {
    Chart->update();
}

void TColorChartForm::setPaletteGrid(TDIB256Palette* grid) {
    paletteGrid_ = grid;
    Chart->paletteGrid = grid;
    Chart->update();
}

void TColorChartForm::resizeEvent(QResizeEvent* event) {
    // The cells take the client area less a margin and the bottom bar.
    const int cw = (width() - 10) / kChartColumns, rh = (height() - 50) / kChartRows;
    Chart->setGeometry(5, 5, cw * kChartColumns, rh * kChartRows);
    // The bottom bar is 28 pixels tall and sits 10 above the bottom edge. The description takes
    // the width left between its caption and the two right-aligned buttons.
    const int y = height() - 38;
    lbColor->setGeometry(8, y, 60, 28);
    lbColorText->setGeometry(70, y, width() - 70 - 180, 28);
    btPrint->setGeometry(width() - 176, y, 80, 28);
    btClose->setGeometry(width() - 90, y, 80, 28);
    QDialog::resizeEvent(event);
}

void TColorChartForm::showEntry(int entry) {
    // Without a palette grid there is no colour data to describe, so the label is cleared, as it
    // is for entry 0.
    if (entry == 0 || !paletteGrid_) {
        lbColorText->clear();
        return;
    }
    lbColorText->setText(
        designText(entryDescription(paletteGrid_->Palette()->GetColorData(entry), libraries)));
}

bool TColorChartForm::btPrintClick() {
    if (!paletteGrid_) return false;
    return printChipSheets(this, QStringLiteral("Color Chart Library"),
                           QStringLiteral("<<   COLOR   CHART   GUIDE   >>"),
                           paletteChartLines(*paletteGrid_->Palette(), libraries), kChartChipsPerLine, false);
}

// Emitted from the hide event, so the close button, the title bar close and any other hide all
// reach the palette window.
void TColorChartForm::hideEvent(QHideEvent* event) {
    emit chartHidden();
    QDialog::hideEvent(event);
}
