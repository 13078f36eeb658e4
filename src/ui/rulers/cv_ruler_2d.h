#pragma once
// Rulers along the chart, the design view and the yarn pictures: TCvRuler2D draws a band along
// the bottom edge and one along the right edge (origin at the bottom right); TRuler is a single
// band along one edge of a picture. Scale and tick placement come from core.
#include "core/lapping/ruler_scale.h"

#include <QWidget>
#include <vector>

enum TRulerUnit { uDot, uInch, uCm };
// Only the bottom-right layout is drawn; the program's windows use no other.
enum TCoordinateSystem { csBottomRight };

class TCvRuler2D : public QWidget {
    Q_OBJECT
public:
    explicit TCvRuler2D(QWidget* parent = nullptr);

    void SetDPI(int dpi);
    void SetStartX(int x);
    void SetStartY(int y);
    void SetThick(int t);
    void SetUnit(TRulerUnit u);
    void SetCoordinateSystem(TCoordinateSystem cs);
    void SetDegree(bool on);
    // The right band numbers nothing above this (the chart's course count); 0: no limit.
    void SetLimitY(int limit);

    int DPI() const { return dpi_; }
    int startX() const { return startX_; }
    int startY() const { return startY_; }
    int Thick() const { return thick_; }
    TRulerUnit AUnit() const { return unit_; }
    bool Degree() const { return degree_; }

signals:
    void mousePressed(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TRulerUnit unit_ = uDot;
    TCoordinateSystem cs_ = csBottomRight;
    int dpi_ = 160;
    bool degree_ = true;
    int thick_ = 24;
    int startX_ = 0, startY_ = 0;
    int limitY_ = 0;
    double zoom_ = 1.0;
};

enum TRulerOrientation { soRVert = 0, soRHori = 1, soBVert = 2 };

class TRuler : public QWidget {
    Q_OBJECT
public:
    explicit TRuler(QWidget* parent = nullptr);

    void SetStart(int s);
    void SetZoom(double z);
    void SetDPI(int dpi);
    void SetUnit(TRulerUnit u);
    void SetOrientations(TRulerOrientation o);
    void SetVisible(bool v) { setVisible(v); }

    int start() const { return start_; }
    double Zoom() const { return zoom_; }
    int DPI() const { return dpi_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TRulerUnit unit_ = uDot;
    TRulerOrientation orientation_ = soRHori;
    int dpi_ = 160;
    double zoom_ = 1.0;
    int start_ = 0;
};

namespace kentra::ui {
kentra::RulerUnit coreRulerUnit(TRulerUnit u);
// Labels are drawn at every labelled tick whose unit number is a multiple of this step: 1 while
// the labels fit between their ticks, else the smallest of 2, 5, 10, 20, 50, ... that keeps them
// apart (a ruler over a zoomed-out chart would otherwise print labels over each other).
int rulerLabelStep(double unitPixels, int labelExtent);
// The unit number of a labelled tick (index / divisions).
inline bool rulerLabelShown(const kentra::RulerTick& t, int divisions, int step) {
    if (!t.labelled) return false;
    const int64_t unit = t.index / divisions;
    return step <= 1 || unit % step == 0;
}
} // namespace kentra::ui
