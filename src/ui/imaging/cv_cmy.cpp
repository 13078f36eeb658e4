/*
 * Three bars, laid out horizontally or vertically, hold cyan, magenta and yellow as values from 0
 * to 255, and the colour is the complement of each value. A left press on a bar's band picks that
 * bar. Until the button is released, each move sets the bar's value from the pointer through
 * setValue. setValue clamps the value, repaints, and raises OnColorChange and then the bar's own
 * event. SetColor writes all three values and raises every event, even when nothing changed.
 */
#include "ui/imaging/cv_cmy.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using namespace kentra;

namespace {
const QColor kBarColors[3] = {QColor(0, 174, 239), QColor(236, 0, 140), QColor(255, 222, 0)};
}

TCvCMY::TCvCMY(QWidget* parent) : QWidget(parent) {
    resize(200, 64);
}

void TCvCMY::SetKind(TKindCMY kind) {
    kind_ = kind;
    update();
}

// The complement of cyan goes in the low byte, magenta in the next byte and yellow in the third,
// so values 255, 0, 0 give 0xFFFF00.
TColor TCvCMY::Color() const {
    return TColor(255 - value_[0]) + TColor(255 - value_[1]) * 256 + TColor(255 - value_[2]) * 65536;
}

void TCvCMY::SetColor(TColor colour) {
    uint8_t r, g, b;
    TColor2RGB(colour, r, g, b);
    value_[0] = 255 - r;
    value_[1] = 255 - g;
    value_[2] = 255 - b;
    update();
    for (int bar = 0; bar < 3; ++bar) raise(bar);
    if (OnColorChange) OnColorChange();
}

QString TCvCMY::PercentText(int bar) const {
    // Integer division truncates: 128 gives 50% and 127 gives 49%.
    return QString::number(value_[std::clamp(bar, 0, 2)] * 100 / 255) + QLatin1Char('%');
}

int TCvCMY::barLength() const {
    return std::max(1, (kind_ == TKindCMY::Horizontal ? width() : height()) - 10);
}

QRect TCvCMY::barRect(int bar) const {
    // u is an eighth of the cross extent, and bar b spans 3u*b to 3u*b+2u. At a height of 64 the
    // bars take rows 0-16, 24-40 and 48-64, with a 5-pixel margin along the bar.
    const int u = (kind_ == TKindCMY::Horizontal ? height() : width()) / 8;
    const int from = 3 * u * bar, to = from + 2 * u;
    if (kind_ == TKindCMY::Horizontal) return QRect(QPoint(5, from), QPoint(width() - 5, to));
    return QRect(QPoint(from, 5), QPoint(to, height() - 5));
}

void TCvCMY::setValue(int bar, int v) {
    v = std::clamp(v, 0, 255);
    // An unchanged value raises no event.
    if (value_[bar] == v) return;
    value_[bar] = v;
    update();
    if (OnColorChange) OnColorChange();
    raise(bar);
}

void TCvCMY::raise(int bar) {
    const std::function<void()>* own[3] = {&OnCyanChange, &OnMagentaChange, &OnYellowChange};
    if (*own[bar]) (*own[bar])();
}

void TCvCMY::dragTo(const QPoint& p) {
    const int L = barLength();
    // Vertical bars are inverted so that the bottom is 0. At a width of 200, L is 190, and x = 100
    // gives 95 * 255 / 190 = 127.
    const int along =
        kind_ == TKindCMY::Horizontal ? std::clamp(p.x() - 5, 0, L) : L - std::clamp(p.y() - 5, 0, L);
    setValue(dragging_, along * 255 / L);
}

void TCvCMY::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    // Only the cross coordinate is tested and the first matching bar wins; the drag keeps that bar
    // until release.
    for (int bar = 0; bar < 3; ++bar) {
        // The bars' cross extent includes their far line, as the rows 0-2u, 3u-5u, 6u-8u do.
        const QRect r = barRect(bar);
        const bool inside = kind_ == TKindCMY::Horizontal ? p.y() >= r.top() && p.y() <= r.bottom() + 1
                                                          : p.x() >= r.left() && p.x() <= r.right() + 1;
        if (inside) {
            dragging_ = bar;
            dragTo(p);
            return;
        }
    }
}

void TCvCMY::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ >= 0) dragTo(event->position().toPoint());
}

void TCvCMY::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = -1;
}

void TCvCMY::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const int L = barLength();
    for (int bar = 0; bar < 3; ++bar) {
        const QRect r = barRect(bar);
        p.fillRect(r, Qt::white);
        const int len = value_[bar] * L / 255;
        QRect fill = kind_ == TKindCMY::Horizontal ? QRect(r.left(), r.top(), len, r.height())
                                                   : QRect(r.left(), r.bottom() + 1 - len, r.width(), len);
        p.fillRect(fill, kBarColors[bar]);
        p.setPen(QColor(96, 96, 96));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, PercentText(bar));
    }
}
