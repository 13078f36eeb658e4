/*
 * Colour cells are laid out in one of two ways. When they fit, they fill the widget, with a column
 * count chosen from its aspect ratio. When 18-pixel cells cannot hold them all, they become fixed
 * 14-pixel cells, filled column by column and scrolled by pos_. Painting, hit-testing and partial
 * repaints all use cellRect, which gives an empty rectangle for a cell scrolled out of view. The
 * selected cell gets a three-line frame, and with Outline on every other cell gets one line.
 */
#include "ui/imaging/cv_color_grid.h"

#include "platform/picture_qimage.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace kentra;

namespace {
constexpr int kMinCell = 18;
constexpr int kSmallCell = 14;
} // namespace

TCvColorGrid::TCvColorGrid(QWidget* parent) : QWidget(parent) {
    resize(200, 100);
}

void TCvColorGrid::SetColorCount(int count) {
    // A negative count empties the grid. The selection and scroll position are then brought back
    // into range.
    colors_.resize(size_t(std::max(0, count)), backColor_);
    if (selected_ >= ColorCount()) selected_ = -1;
    pos_ = std::min(pos_, MaxPos());
    update();
}

TColor TCvColorGrid::CellColor(int index) const {
    return index >= 0 && index < ColorCount() ? colors_[size_t(index)] : backColor_;
}

void TCvColorGrid::SetOutline(bool on) {
    outline_ = on;
    update();
}

bool TCvColorGrid::scrolls() const {
    // At 200 by 100 pixels, 11 by 5 cells fit, so 56 or more colours scroll.
    return (width() / kMinCell) * (height() / kMinCell) < ColorCount();
}

int TCvColorGrid::columns() const {
    if (scrolls()) return std::max(1, width() / kMinCell);
    const int n = std::max(1, ColorCount());
    // As square as the control's aspect ratio lets the cells be.
    const double aspect = height() > 0 ? double(width()) / height() : 1.0;
    // For 16 colours in 200 by 100, sqrt(16 * 2) rounds to 6 columns, and rows() then gives 3.
    return std::clamp(int(std::lround(std::sqrt(n * aspect))), 1, n);
}

int TCvColorGrid::rows() const {
    if (scrolls()) return std::max(1, height() / kMinCell);
    const int n = std::max(1, ColorCount());
    const int c = columns();
    return (n + c - 1) / c;
}

int TCvColorGrid::MaxPos() const {
    if (!scrolls()) return 0;
    // This is the columns needed for all cells less those shown. For example, 100 colours in 200
    // by 100 need 20 columns of 5, 11 are shown, so MaxPos is 9.
    const int totalColumns = (ColorCount() + rows() - 1) / rows();
    return std::max(0, totalColumns - columns());
}

void TCvColorGrid::SetPos(int pos) {
    pos_ = std::clamp(pos, 0, MaxPos());
    update();
}

void TCvColorGrid::SetSelected(int index) {
    selected_ = index >= 0 && index < ColorCount() ? index : -1;
    update();
}

QRect TCvColorGrid::cellRect(int index) const {
    if (index < 0 || index >= ColorCount()) return {};
    if (scrolls()) {
        // Column by column, so that scrolling by a column shows the next cells.
        const int col = index / rows() - pos_, row = index % rows();
        if (col < 0 || col >= columns()) return {};
        return QRect(2 + col * kMinCell, 2 + row * kMinCell, kSmallCell, kSmallCell);
    }
    const int cw = width() / columns(), ch = height() / rows();
    const int col = index % columns(), row = index / columns();
    // Each cell keeps a 2-pixel margin on every side of its share.
    return QRect(2 + col * cw, 2 + row * ch, std::max(1, cw - 4), std::max(1, ch - 4));
}

void TCvColorGrid::ReDrawCell(int index, TColor colour) {
    if (index < 0 || index >= ColorCount()) return;
    colors_[size_t(index)] = colour;
    // The area is grown by 3 pixels so that the selection frame, which reaches 2 pixels outside
    // the cell, is repainted too.
    update(cellRect(index).adjusted(-3, -3, 3, 3));
}

void TCvColorGrid::DrawNullSquare() {
    std::fill(colors_.begin(), colors_.end(), backColor_);
    update();
}

int TCvColorGrid::GetColorIndex(int x, int y) const {
    for (int i = 0; i < ColorCount(); ++i)
        if (cellRect(i).contains(x, y)) return i;
    return -1;
}

void TCvColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(backColor_));
    for (int i = 0; i < ColorCount(); ++i) {
        const QRect r = cellRect(i);
        if (r.isEmpty()) continue;
        p.fillRect(r, toQColor(colors_[size_t(i)]));
        if (!outline_ && i != selected_) continue;
        const int frame = i == selected_ ? 3 : 1;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // f grows the cell by frame-1, and the loop draws frame nested 1-pixel outlines inward
        // from there. A plain outline therefore lies on the cell's own edge.
        const QRect f = r.adjusted(-frame + 1, -frame + 1, frame - 1, frame - 1);
        for (int k = 0; k < frame; ++k) {
            const QRect e = f.adjusted(k, k, -k, -k);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(e.adjusted(0, 0, -1, -1));
        }
    }
}

void TCvColorGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int i = GetColorIndex(pt.x(), pt.y());
        if (i >= 0) SetSelected(i);
    }
    // Every button reaches OnMouseDown, after any selection.
    if (OnMouseDown) OnMouseDown(this, event);
}

void TCvColorGrid::mouseDoubleClickEvent(QMouseEvent*) {
    if (OnDblClick) OnDblClick(this);
}
