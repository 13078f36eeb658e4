/*
 * Hue (0 to 359), lightness and saturation (0 to 100) are kept as integers, and recompute derives
 * color_ from them. Two images are cached. field_ does not depend on the hue: it is either the
 * hue/saturation disc or the hue ring, and it is rebuilt on resize or kind change. hueField_ is
 * the diamond or triangle of the current hue and is rebuilt when the hue changes. A left press
 * picks the part under the pointer, and moves until release keep feeding that part through
 * applyPointer into the setters.
 */
#include "ui/imaging/cv_hls.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace kentra;

namespace {

QRgb hlsPixel(double h, double l, double s) {
    uint8_t r, g, b;
    HLS2RGB(h, l, s, r, g, b);
    return qRgb(r, g, b);
}

// Angle counter-clockwise from the right, 0..360; 180 at the centre itself.
double angleAbout(double dx, double dy) {
    // Screen y grows downward, so dy is negated to make straight up 90 degrees. atan2's range of
    // -180 to 180 is then shifted into 0 to 360.
    if (dx == 0 && dy == 0) return 180;
    double a = std::atan2(-dy, dx) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

} // namespace

TCvHLS::TCvHLS(QWidget* parent) : QWidget(parent) {
    resize(140, 60);
    recompute();
}

void TCvHLS::SetKind(TKindHLS kind) {
    kind_ = kind;
    rebuildFields();
    update();
}

void TCvHLS::SetHue(int degrees) {
    hue_ = std::clamp(degrees, 0, 359);
    // Only hueField_ depends on the hue, so SetLig and SetSat rebuild nothing.
    rebuildHueField();
    update();
    if (OnHueChange) OnHueChange();
    // Every setter call raises OnColorChange, even without a change. A disc drag sets both hue and
    // saturation, so it raises OnColorChange twice per move.
    recompute();
}

void TCvHLS::SetLig(int percent) {
    lig_ = std::clamp(percent, 0, 100);
    update();
    if (OnLigChange) OnLigChange();
    recompute();
}

void TCvHLS::SetSat(int percent) {
    sat_ = std::clamp(percent, 0, 100);
    update();
    if (OnSatChange) OnSatChange();
    recompute();
}

void TCvHLS::recompute() {
    color_ = HLS2TColor(hue_, lig_ / 100.0, sat_ / 100.0);
    if (OnColorChange) OnColorChange();
}

void TCvHLS::SetColor(TColor colour) {
    double H, L, S;
    TColor2HLS(colour & 0xFFFFFF, H, L, S);
    // Without lightness or saturation the current hue stays. Values are truncated, so 0.499 gives
    // 49.
    if (L > 0 && S > 0) {
        hue_ = std::clamp(int(H), 0, 359);
        lig_ = int(L * 100);
        sat_ = int(S * 100);
    } else {
        sat_ = 0;
        lig_ = int(L * 100);
    }
    // color_ is the given colour itself, not one rebuilt from the truncated values.
    color_ = colour & 0xFFFFFF;
    rebuildHueField();
    update();
    for (auto* fn : {&OnHueChange, &OnLigChange, &OnSatChange, &OnColorChange})
        if (*fn) (*fn)();
}

int TCvHLS::squareSide() const {
    // Each square takes 3/7 of the length, and the second starts at 4/7. At a width of 140 the
    // squares are 60 wide and the second starts at x = 80.
    return 3 * (kind_ == TKindHLS::VSeparation ? height() : width()) / 7;
}

int TCvHLS::radius() const {
    const int s = squareSide();
    // Keeps the 2r+1 diameter below the side: sides of 60 and 59 both give 29.
    return std::max(1, s % 2 ? (s - 1) / 2 : (s - 2) / 2);
}

QPoint TCvHLS::secondSquare() const {
    return kind_ == TKindHLS::VSeparation ? QPoint(0, 4 * height() / 7) : QPoint(4 * width() / 7, 0);
}

QPoint TCvHLS::unionCentre() const {
    const int R = int(unionRadius());
    return QPoint(2 + R, 2 + R);
}

double TCvHLS::unionRadius() const {
    const int m = std::min(width(), height());
    const int s = m % 2 ? m - 5 : m - 4;
    // At 140 by 60, m is 60 and the radius is 28; with the 2-pixel margin the centre is (30, 30).
    return std::max(2, s / 2);
}

void TCvHLS::resizeEvent(QResizeEvent*) {
    rebuildFields();
}

void TCvHLS::rebuildFields() {
    if (kind_ == TKindHLS::Union) {
        const double R = unionRadius();
        const int side = int(2 * R) + 1;
        field_ = QImage(side, side, QImage::Format_ARGB32);
        field_.fill(Qt::transparent);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double dx = x - R, dy = y - R, d = std::hypot(dx, dy);
                if (d >= 0.8 * R && d <= R) field_.setPixel(x, y, hlsPixel(angleAbout(dx, dy), 0.5, 1));
            }
    } else {
        const int r = radius();
        const int side = 2 * r + 1;
        field_ = QImage(side, side, QImage::Format_ARGB32);
        field_.fill(Qt::transparent);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double dx = x - r, dy = y - r, d = std::hypot(dx, dy);
                // Saturation is d / r, so it is 0 at the centre and 1 at the rim.
                if (d <= r) field_.setPixel(x, y, hlsPixel(angleAbout(dx, dy), 0.5, d / r));
            }
    }
    rebuildHueField();
}

void TCvHLS::rebuildHueField() {
    if (kind_ == TKindHLS::Union) {
        // The triangle's left edge sits ri/2 left of the centre. Its rows narrow from 1.5*ri at
        // mid-height, so the right tip touches the ring's inner edge. Lightness runs from 1 at the
        // top to 0 at the bottom, and saturation from 0 at the left to 1 at the right. With R =
        // 28, ri is 22.4, the half-height 19.2 and the widest row 33.6.
        const double R = unionRadius(), ri = 0.8 * R, hh = ri * 6 / 7, left = R - ri / 2;
        const int side = int(2 * R) + 1;
        hueField_ = QImage(side, side, QImage::Format_ARGB32);
        hueField_.fill(Qt::transparent);
        for (int y = int(R - hh); y <= int(R + hh); ++y) {
            const double q = 1.5 * ri * (1 - std::abs(y - R) / hh);
            const double l = std::clamp((R + hh - y) / (2 * hh), 0.0, 1.0);
            for (int x = int(left); x <= int(left + q) && x < side; ++x)
                hueField_.setPixel(x, y, hlsPixel(hue_, l, q > 0 ? std::clamp((x - left) / q, 0.0, 1.0) : 0));
        }
    } else {
        const int r = radius();
        const int side = 2 * r + 1;
        hueField_ = QImage(side, side, QImage::Format_ARGB32);
        hueField_.fill(Qt::transparent);
        for (int i = 0; i <= r; ++i) {
            // Rows r-i and r+i both start at x = i and are 2r-2i long. Lightness is 0.5 on the
            // middle row, 1 at the top and 0 at the bottom.
            const int span = 2 * r - 2 * i;
            for (int sign : {-1, 1}) {
                // The middle row is drawn only once.
                if (i == 0 && sign > 0) continue;
                const int y = r + sign * i;
                const double l = 0.5 - sign * i / (2.0 * r);
                for (int k = 0; k < span; ++k)
                    hueField_.setPixel(i + k, y, hlsPixel(hue_, l, span > 1 ? k / double(span - 1) : 0));
            }
        }
    }
}

void TCvHLS::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // If painting comes before any resize, the fields are built here.
    if (field_.isNull()) rebuildFields();
    p.setRenderHint(QPainter::Antialiasing);
    const double a = hue_ * std::numbers::pi / 180;
    if (kind_ == TKindHLS::Union) {
        const double R = unionRadius(), ri = 0.8 * R, hh = ri * 6 / 7;
        const QPoint c = unionCentre();
        const QPoint origin(c.x() - int(R), c.y() - int(R));
        p.drawImage(origin, field_);
        p.drawImage(origin, hueField_);
        const double rm = 0.9 * R;
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(Qt::NoBrush);
        // The hue mark sits at 0.9R, midway across the ring band.
        p.drawEllipse(QPointF(c.x() + rm * std::cos(a), c.y() - rm * std::sin(a)), 0.08 * R, 0.08 * R);
        const double y = c.y() + hh - lig_ / 100.0 * 2 * hh;
        const double q = 1.5 * ri * (1 - std::abs(y - c.y()) / hh);
        const double x = c.x() - ri / 2 + sat_ / 100.0 * q;
        p.setPen(QPen(lig_ > 50 ? Qt::black : Qt::white, 1.5));
        p.drawEllipse(QPointF(x, y), 3.5, 3.5);
        return;
    }
    const int r = radius();
    p.drawImage(0, 0, field_);
    const QPoint sq = secondSquare();
    p.drawImage(sq, hueField_);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(r, r), QPointF(r + r * std::cos(a), r - r * std::sin(a)));
    const double d = sat_ * r / 100.0;
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r + d * std::cos(a) - 2.5, r - d * std::sin(a) - 2.5, 5, 5));
    // Lightness 100 puts the line at the top of the second square and 0 puts it at the bottom.
    const double ly = sq.y() + 2 * r - lig_ * 2.0 * r / 100;
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(sq.x(), ly), QPointF(sq.x() + 2 * r, ly));
}

void TCvHLS::applyPointer(const QPoint& pt) {
    if (kind_ == TKindHLS::Union) {
        const double R = unionRadius(), ri = 0.8 * R, hh = ri * 6 / 7;
        const QPoint c = unionCentre();
        const double dx = pt.x() - c.x(), dy = pt.y() - c.y();
        if (dragging_ == Part::Ring) {
            SetHue(int(angleAbout(dx, dy)));
        } else if (dragging_ == Part::Triangle) {
            const double y = std::clamp(dy, -hh, hh);
            const double q = 1.5 * ri * (1 - std::abs(y) / hh);
            // Lightness uses the unclamped dy and relies on SetLig to clamp it. Saturation is the
            // share of the row width at the clamped height, so at mid-height dx = ri gives 100.
            SetLig(int((hh - dy) * 100 / (2 * hh)));
            SetSat(q > 0 ? int((dx + ri / 2) * 100 / q) : 0);
        }
        return;
    }
    const int r = radius();
    if (dragging_ == Part::Disc) {
        const double dx = pt.x() - r, dy = pt.y() - r;
        SetHue(int(angleAbout(dx, dy)));
        // With r = 29, a point 14.5 pixels from the centre gives 50, and points outside the disc
        // give 100.
        SetSat(std::min(100, int(std::hypot(dx, dy) * 100 / r)));
    } else if (dragging_ == Part::Diamond) {
        const int y = pt.y() - secondSquare().y();
        // Only the offset within the second square counts: 0 gives 100, 2r gives 0, and SetLig
        // clamps the rest.
        SetLig(100 - y * 100 / (2 * r));
    }
}

void TCvHLS::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pt = event->position().toPoint();
    dragging_ = Part::None;
    if (kind_ == TKindHLS::Union) {
        const double R = unionRadius(), ri = 0.8 * R, hh = ri * 6 / 7;
        const QPoint c = unionCentre();
        const double dx = pt.x() - c.x(), dy = pt.y() - c.y(), d = std::hypot(dx, dy);
        if (d >= ri && d <= R) {
            dragging_ = Part::Ring;
        } else if (std::abs(dy) <= hh && dx >= -ri / 2 &&
                   dx <= -ri / 2 + 1.5 * ri * (1 - std::abs(dy) / hh)) {
            dragging_ = Part::Triangle;
        }
    } else {
        const int s = squareSide();
        const QPoint sq = secondSquare();
        const int along = kind_ == TKindHLS::VSeparation ? pt.y() : pt.x();
        const int second = kind_ == TKindHLS::VSeparation ? sq.y() : sq.x();
        // Only the coordinate along the separation axis is tested.
        if (along >= 0 && along < s)
            dragging_ = Part::Disc;
        else if (along >= second && along < second + s)
            dragging_ = Part::Diamond;
    }
    // A press outside every part leaves None, so applyPointer changes nothing.
    applyPointer(pt);
}

void TCvHLS::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ != Part::None) applyPointer(event->position().toPoint());
}

void TCvHLS::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = Part::None;
}
