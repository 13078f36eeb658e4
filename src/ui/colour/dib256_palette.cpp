/*
 * Draws a scrolling grid of palette entries, lets the mouse choose one, and reports each change
 * through its callbacks. The palette it shows is held by pointer. With none set, the grid is black
 * and the colour setters do nothing. The scroll value counts rows, and top_, the first entry
 * drawn, is recomputed from it as value * columns_ + kFirstEntry whenever the bar moves or the
 * grid's shape changes. Choosing an entry by click, double click or SetChoiceIndex scrolls it into
 * view, may raise useColor and fires OnChoiceIndexChange, and each colour setter repaints that
 * entry's cell and fires OnColorChange.
 */
#include "ui/colour/dib256_palette.h"

#include "platform/picture_qimage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

using namespace kentra;

// Mouse tracking delivers move events without a button held, so the cursor entry follows the
// pointer.
TDIB256Palette::TDIB256Palette(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("PaletteScrollBar"));
    scroll_->setSingleStep(1);
    scroll_->setRange(0, ScrollMax());
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int p) {
        top_ = p * columns_ + kFirstEntry;
        update();
    });
    resize(200, 150);
}

void TDIB256Palette::SetPalette(TPalette* palette) {
    palette_ = palette;
    // A chosen entry outside the shown block is scrolled to about half a screen from the top. With
    // 8 columns, 6 rows and choice 100, the row is 99 / 8 - 3 = 9.
    if (!cellRect(choice_).isValid() && choice_ >= kFirstEntry) {
        const int row = std::clamp((choice_ - 1) / columns_ - rows_ / 2, 0, ScrollMax());
        SetScrollPosition(row);
    }
    update();
}

bool TDIB256Palette::LoadFromFile(const std::string& path) {
    // Nothing is loaded without a palette, and a failed load fires no callback.
    if (!palette_ || !palette_->LoadFromFile(path)) return false;
    update();
    if (OnColorChange) OnColorChange();
    return true;
}

bool TDIB256Palette::SaveToFile(const std::string& path) const {
    return palette_ && palette_->SaveToFile(path);
}

void TDIB256Palette::SetColumns(int n) {
    columns_ = std::clamp(n, 1, 16);
    layoutScrollBar();
}

void TDIB256Palette::SetRows(int n) {
    rows_ = std::clamp(n, 1, 16);
    layoutScrollBar();
}

void TDIB256Palette::SetInset(int n) {
    inset_ = std::clamp(n, 1, 6);
    update();
}

int TDIB256Palette::ScrollMax() const {
    // With 8 columns and 6 rows the last top row is 250 / 8 - 6 + 1 = 26, so the bottom screen
    // shows rows 26 to 31. When the entries fit on one screen the result is 0.
    return std::max(0, 250 / columns_ - rows_ + 1);
}

int TDIB256Palette::ScrollPosition() const {
    return scroll_->value();
}

void TDIB256Palette::SetScrollPosition(int p) {
    scroll_->setValue(std::clamp(p, 0, ScrollMax()));
    // top_ is set from the value read back after setValue, so it follows the clamped position even
    // when an unchanged value emits no valueChanged.
    top_ = scroll_->value() * columns_ + kFirstEntry;
    update();
}

void TDIB256Palette::layoutScrollBar() {
    // The bar sits on the right edge, and one page step scrolls a whole screen of rows.
    scroll_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    scroll_->setRange(0, ScrollMax());
    scroll_->setPageStep(rows_);
    top_ = scroll_->value() * columns_ + kFirstEntry;
    update();
}

void TDIB256Palette::resizeEvent(QResizeEvent*) {
    layoutScrollBar();
}

int TDIB256Palette::cellWidth() const {
    // 16 pixels are kept for the scroll bar, and no cell is smaller than 1 pixel, so the divisions
    // in entryAt and cellRect never divide by zero.
    return std::max(1, (width() - 16) / columns_);
}

int TDIB256Palette::cellHeight() const {
    return std::max(1, height() / rows_);
}

QRect TDIB256Palette::cellRect(int entry) const {
    // An entry outside the shown block gives an empty rectangle, which callers test with isValid.
    const int k = entry - top_;
    if (k < 0 || k >= columns_ * rows_) return {};
    return QRect((k % columns_) * cellWidth(), (k / columns_) * cellHeight(), cellWidth(), cellHeight());
}

int TDIB256Palette::entryAt(QPoint p) const {
    // A point dragged outside the control counts at the nearest cell.
    const int x = std::clamp(p.x(), 0, columns_ * cellWidth() - 1);
    const int y = std::clamp(p.y(), 0, rows_ * cellHeight() - 1);
    // With 8 columns, 20-pixel cells and top_ 41, the point (45, 30) lies in row 1, column 2, so
    // it gives 1 * 8 + 2 + 41 = 51. Anything past 250 on the bottom screen maps to kLastEntry.
    const int entry = (y / cellHeight()) * columns_ + x / cellWidth() + top_;
    return entry > 250 ? kLastEntry : entry;
}

void TDIB256Palette::SetChoiceIndex(int i) {
    // Choosing the entry that is already chosen changes nothing and fires nothing. Before that,
    // the index is clamped to the palette size.
    i = std::clamp(i, 0, TPalette::kSize - 1);
    if (!palette_ || i == choice_) return;
    previous_ = choice_;
    choice_ = i;
    // A choice out of view is scrolled to near the middle, the same way SetPalette does it.
    if (i < top_ || i >= top_ + columns_ * rows_) {
        const int row = std::clamp((i - 1) / columns_ - rows_ / 2, 0, ScrollMax());
        SetScrollPosition(row);
    }
    // useColor only grows here: choosing an entry beyond it raises it to that entry and fires
    // OnUseColorChange.
    if (palette_->useColor < i) {
        palette_->useColor = uint16_t(i);
        if (OnUseColorChange) OnUseColorChange();
    }
    update();
    if (OnChoiceIndexChange) OnChoiceIndexChange();
}

void TDIB256Palette::SetCursorIndex(int i) {
    cursor_ = std::clamp(i, 0, TPalette::kSize - 1);
    if (OnCursorIndexChange) OnCursorIndexChange();
}

TColor TDIB256Palette::GetFGColor() const {
    return palette_ ? palette_->GetColor(choice_) : kBlack;
}

TColor TDIB256Palette::GetBGColor() const {
    // Entry 1 serves as the background colour.
    return palette_ ? palette_->GetColor(1) : kWhite;
}

TColor TDIB256Palette::GetCursorColor() const {
    return palette_ ? palette_->GetColor(cursor_) : kBlack;
}

RgbQuad TDIB256Palette::GetForegroundRgb() const {
    return palette_ ? palette_->GetColorData(choice_).color : RgbQuad{};
}

RgbQuad TDIB256Palette::GetBackgroundRgb() const {
    return palette_ ? palette_->GetColorData(1).color : RgbQuad{0xFF, 0xFF, 0xFF, 0};
}

void TDIB256Palette::SetUseColor(int n) {
    if (!palette_) return;
    // A useColor of 0 is left unchanged, but OnUseColorChange still fires.
    if (palette_->useColor != 0) palette_->useColor = uint16_t(std::clamp(n, 0, TPalette::kSize - 1));
    if (OnUseColorChange) OnUseColorChange();
}

void TDIB256Palette::entryChanged(int i) {
    // Only the entry's cell is repainted when it is shown, otherwise the whole control is
    // repainted. OnColorChange fires in either case.
    update(cellRect(i).isValid() ? cellRect(i) : rect());
    if (OnColorChange) OnColorChange();
}

void TDIB256Palette::SetColorData(int i, const TColorData& entry) {
    if (!palette_) return;
    palette_->SetColorData(i, entry);
    entryChanged(i);
}

void TDIB256Palette::SetNormal(int i, uint8_t r, uint8_t g, uint8_t b) {
    if (!palette_) return;
    palette_->SetNormal(i, r, g, b);
    entryChanged(i);
}

void TDIB256Palette::SetPrinterColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    if (!palette_) return;
    palette_->SetPrinterColor(i, page, number, r, g, b);
    entryChanged(i);
}

void TDIB256Palette::SetPantone1000(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g, uint8_t b) {
    if (!palette_) return;
    palette_->SetPantone1000(i, page, number, r, g, b);
    entryChanged(i);
}

void TDIB256Palette::SetPantoneTextile(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g,
                                       uint8_t b) {
    if (!palette_) return;
    palette_->SetPantoneTextile(i, page, number, r, g, b);
    entryChanged(i);
}

void TDIB256Palette::SetCvStandardColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g,
                                        uint8_t b) {
    if (!palette_) return;
    palette_->SetCvStandardColor(i, page, number, r, g, b);
    entryChanged(i);
}

void TDIB256Palette::SetCvTextileColor(int i, uint16_t page, uint8_t number, uint8_t r, uint8_t g,
                                       uint8_t b) {
    if (!palette_) return;
    palette_->SetCvTextileColor(i, page, number, r, g, b);
    entryChanged(i);
}

void TDIB256Palette::SetUserColor(int i, const TColorData& entry) {
    if (!palette_) return;
    palette_->SetUserColor(i, entry);
    entryChanged(i);
}

void TDIB256Palette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!palette_) return;
    const int cw = cellWidth(), ch = cellHeight();
    for (int k = 0; k < columns_ * rows_; ++k) {
        const int entry = top_ + k;
        const QRect cell((k % columns_) * cw, (k / columns_) * ch, cw, ch);
        // Cells past kLastEntry stay black and get only their grid lines.
        if (entry <= kLastEntry) {
            const QRect inner = cell.adjusted(inset_, inset_, -inset_, -inset_);
            const QColor c = toQColor(palette_->GetColor(entry));
            // An entry that is not chosen shows its colour 3 pixels inside a black frame, while
            // the chosen entry fills that frame with its colour too.
            p.fillRect(inner, entry == choice_ ? c : QColor(Qt::black));
            p.fillRect(inner.adjusted(3, 3, -3, -3), c);
            if (entry == choice_) {
                // The chosen cell fills its whole frame; a thin line keeps it apart from black.
                p.setPen(QColor(TColorToBW(palette_->GetColor(entry)) ? Qt::white : Qt::black));
                p.drawRect(inner.adjusted(0, 0, -1, -1));
            }
        }
        p.setPen(QColor(128, 128, 128));
        p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    }
}

void TDIB256Palette::mousePressEvent(QMouseEvent* event) {
    // Only the left button chooses an entry; presses of other buttons are ignored.
    if (event->button() == Qt::LeftButton) SetChoiceIndex(entryAt(event->position().toPoint()));
}

void TDIB256Palette::mouseMoveEvent(QMouseEvent* event) {
    const int entry = entryAt(event->position().toPoint());
    SetCursorIndex(entry);
}

void TDIB256Palette::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    SetChoiceIndex(entryAt(event->position().toPoint()));
    if (OnDblClick) OnDblClick();
}

void TDIB256Palette::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units, and each notch up moves one row towards the start. Smaller
    // deltas, such as a slight trackpad move, give 0 steps and do not scroll.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0) SetScrollPosition(ScrollPosition() - steps);
}
