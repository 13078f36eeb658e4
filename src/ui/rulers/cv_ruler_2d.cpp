/*
 * Draws the rulers beside the chart and the pictures. TCvRuler2D paints a bottom band and a right
 * band that meet at the bottom-right corner; TRuler paints one band, and its orientation decides
 * which edge carries the ticks. Every setter stores its value and repaints only when the value
 * changed. Each paint maps the widget's unit to core's RulerUnit, asks core for the scale and the
 * tick list, and measures labels in an 8-point font. It then picks one label step with
 * rulerLabelStep, so that at the current zoom no two labels overlap.
 */
#include "ui/rulers/cv_ruler_2d.h"

#include <cstdlib>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

using namespace kentra;

namespace kentra::ui {

// Any value other than inch or cm, uDot included, becomes Dot.
RulerUnit coreRulerUnit(TRulerUnit u) {
    switch (u) {
    case uInch:
        return RulerUnit::Inch;
    case uCm:
        return RulerUnit::Cm;
    default:
        return RulerUnit::Dot;
    }
}

// Returns the first step whose span unitPixels * s leaves at least 4 pixels beyond the label
// extent. Example: at 12 pixels per unit with a 30-pixel label, 34 pixels are needed; steps 1 and
// 2 give 12 and 24, and 5 gives 60, so the result is 5. If even 10000 units are too narrow, 10000
// is returned anyway.
int rulerLabelStep(double unitPixels, int labelExtent) {
    // The negated comparison also catches NaN, so a zero, negative or NaN spacing labels every
    // unit.
    if (!(unitPixels > 0)) return 1;
    static const int steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    for (int s : steps)
        if (unitPixels * s >= labelExtent + 4) return s;
    return 10000;
}

} // namespace kentra::ui

namespace {

// Both ruler classes draw with the widget's own font family at 8 points, set in the constructor
// and again in every paint.
QFont rulerFont(const QWidget* w) {
    QFont f = w->font();
    f.setPointSize(8);
    return f;
}

// Pixels between two labelled ticks.
double unitPixels(const RulerScale& sc) {
    return sc.spacing * sc.divisions;
}

} // namespace

TCvRuler2D::TCvRuler2D(QWidget* parent) : QWidget(parent) {
    resize(200, 200);
    setFont(rulerFont(this));
}

void TCvRuler2D::SetDPI(int dpi) {
    if (dpi == dpi_) return;
    dpi_ = dpi;
    update();
}
void TCvRuler2D::SetStartX(int x) {
    if (x == startX_) return;
    startX_ = x;
    update();
}
void TCvRuler2D::SetStartY(int y) {
    if (y == startY_) return;
    startY_ = y;
    update();
}
void TCvRuler2D::SetThick(int t) {
    if (t == thick_) return;
    thick_ = t;
    update();
}
void TCvRuler2D::SetUnit(TRulerUnit u) {
    if (u == unit_) return;
    unit_ = u;
    update();
}
void TCvRuler2D::SetCoordinateSystem(TCoordinateSystem cs) {
    if (cs == cs_) return;
    cs_ = cs;
    update();
}
void TCvRuler2D::SetDegree(bool on) {
    if (on == degree_) return;
    degree_ = on;
    update();
}

void TCvRuler2D::SetLimitY(int limit) {
    if (limit == limitY_) return;
    limitY_ = limit;
    update();
}

void TCvRuler2D::mousePressEvent(QMouseEvent* e) {
    emit mousePressed(e);
}

// T is the band thickness; P is core's tick divisor, which bandTickEnd uses with the tick level to
// decide how far each tick reaches into the band.
void TCvRuler2D::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height(), T = thick_;
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(rulerFont(this));
    const QFontMetrics fm(p.font());
    const RulerUnit unit = ui::coreRulerUnit(unit_);
    const RulerScale sc = rulerScale(unit, dpi_, zoom_);
    const int P = sc.tickDivisor;

    // Bottom band.
    if (W - T > 0 && T > 0) {
        // The bottom band spans x 0..W-T and the right band spans y 0..H-T, so the T×T square
        // where they meet keeps the button colour. Either band is skipped when the widget is no
        // wider or taller than T, or when T is 0.
        p.fillRect(QRect(0, H - T, W - T, T), Qt::white);
        p.setPen(Qt::black);
        p.drawPolyline(QPolygon({QPoint(0, H - T), QPoint(W - T, H - T), QPoint(W - T, H - 1),
                                 QPoint(0, H - 1), QPoint(0, H - T)}));
        const auto ticks = rulerBottomTicks(unit, dpi_, zoom_, startX_, W, T);
        // The widest label on the band decides one step for all of them, so the labels shown are
        // evenly spaced.
        int widest = 0;
        for (const RulerTick& t : ticks)
            if (t.labelled) widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(t.label)));
        const int step = ui::rulerLabelStep(unitPixels(sc), widest);
        for (const RulerTick& t : ticks) {
            // Tick lines are drawn only while degree_ is on; the labels below are drawn either
            // way.
            if (degree_) p.drawLine(t.pos, H - T, t.pos, bandTickEnd(H, T, P, t.level));
            if (!ui::rulerLabelShown(t, sc.divisions, step)) continue;
            const QString s = QString::fromStdString(t.label);
            const int tw = fm.horizontalAdvance(s);
            // The label is centred on its tick, and its box ends one pixel above the widget's
            // bottom edge (top H - height - 1, baseline at top + ascent).
            p.drawText(t.pos - tw / 2, H - fm.height() - 1 + fm.ascent(), s);
        }
    }
    // Right band.
    if (H - T > 0 && T > 0) {
        p.fillRect(QRect(W - T, 0, T, H - T), Qt::white);
        p.setPen(Qt::black);
        p.drawPolyline(QPolygon({QPoint(W - T, 0), QPoint(W - 1, 0), QPoint(W - 1, H - T),
                                 QPoint(W - T, H - T), QPoint(W - T, 0)}));
        const auto ticks = rulerRightTicks(unit, dpi_, zoom_, startY_, H, T);
        // Labels on the vertical band stack along it, so the font height, not the label width, is
        // what must fit between labelled ticks.
        const int step = ui::rulerLabelStep(unitPixels(sc), fm.height());
        for (const RulerTick& t : ticks) {
            if (degree_) p.drawLine(W - T, t.pos, bandTickEnd(W, T, P, t.level), t.pos);
            if (!ui::rulerLabelShown(t, sc.divisions, step)) continue;
            // atoll reads the label's leading number. A label above limitY_ is skipped while its
            // tick stays, and a label with no leading digits reads 0 and is kept.
            if (limitY_ > 0 && std::atoll(t.label.c_str()) > limitY_) continue;
            // The text starts one pixel inside the band and is centred vertically on its tick.
            p.drawText(W - T + 1, t.pos - fm.height() / 2 + fm.ascent(), QString::fromStdString(t.label));
        }
    }
}

// ---------------------------------------------------------------------------------------------

TRuler::TRuler(QWidget* parent) : QWidget(parent) {
    resize(200, 20);
    setFont(rulerFont(this));
}

void TRuler::SetStart(int s) {
    if (s == start_) return;
    start_ = s;
    update();
}
void TRuler::SetZoom(double z) {
    if (z == zoom_) return;
    zoom_ = z;
    update();
}
void TRuler::SetDPI(int dpi) {
    if (dpi == dpi_) return;
    dpi_ = dpi;
    update();
}
void TRuler::SetUnit(TRulerUnit u) {
    if (u == unit_) return;
    unit_ = u;
    update();
}
void TRuler::SetOrientations(TRulerOrientation o) {
    if (o == orientation_) return;
    orientation_ = o;
    update();
}

// Fills with the button colour, then draws a white line on the outer edge and a black line plus a
// dark shadow line on the edge the ticks grow from.
void TRuler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(rulerFont(this));
    const QFontMetrics fm(p.font());
    const RulerUnit unit = ui::coreRulerUnit(unit_);
    const RulerScale sc = rulerScale(unit, dpi_, zoom_);
    // The orientation is converted by number, so core's RulerOrientation must use the same values
    // 0, 1 and 2 as TRulerOrientation.
    const auto ticks = singleRulerTicks(unit, RulerOrientation(int(orientation_)), dpi_, zoom_, start_, W, H);
    const QColor shadow = palette().color(QPalette::Dark);
    // Horizontal ruler: its ticks rise from the bottom edge, and the function returns before the
    // vertical drawing.
    if (orientation_ == soRHori) {
        p.setPen(Qt::white);
        p.drawLine(0, 0, W, 0);
        p.setPen(Qt::black);
        p.drawLine(0, H - 1, W, H - 1);
        p.setPen(shadow);
        p.drawLine(0, H - 2, W, H - 2);
        p.setPen(Qt::black);
        int widest = 0;
        for (const RulerTick& t : ticks)
            if (t.labelled) widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(t.label)));
        // The extra 3 pixels match the offset of t.pos + 3 at which each label is drawn to the
        // right of its tick.
        const int step = ui::rulerLabelStep(sc.spacing * sc.divisions, widest + 3);
        for (const RulerTick& t : ticks) {
            // Each tick starts at the bottom edge H and ends at a height core derives from the
            // tick divisor and the tick's level.
            p.drawLine(t.pos, H, t.pos, singleRulerTickEnd(H, sc.tickDivisor, t.level));
            if (ui::rulerLabelShown(t, sc.divisions, step))
                p.drawText(t.pos + 3, 1 + fm.ascent(), QString::fromStdString(t.label));
        }
        return;
    }
    p.setPen(Qt::white);
    p.drawLine(0, 0, 0, H);
    p.setPen(Qt::black);
    p.drawLine(W - 1, 0, W - 1, H);
    p.setPen(shadow);
    p.drawLine(W - 2, 0, W - 2, H);
    p.setPen(Qt::black);
    const int step = ui::rulerLabelStep(sc.spacing * sc.divisions, fm.height() + 2);
    for (const RulerTick& t : ticks) {
        // Vertical rulers draw their ticks leftwards from the right edge W.
        p.drawLine(W, t.pos, singleRulerTickEnd(W, sc.tickDivisor, t.level), t.pos);
        if (!ui::rulerLabelShown(t, sc.divisions, step)) continue;
        // soBVert puts each label just above its tick; the other vertical orientation puts it 2
        // pixels below.
        const int top = orientation_ == soBVert ? t.pos - fm.height() - 2 : t.pos + 2;
        p.drawText(1, top + fm.ascent(), QString::fromStdString(t.label));
    }
}
