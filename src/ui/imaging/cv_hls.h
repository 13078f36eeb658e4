#pragma once
// Hue, lightness and saturation picker: a hue/saturation disc beside (or above) a lightness
// diamond, or a hue ring around a lightness/saturation triangle.
#include "core/colour/colour_convert.h"

#include <QImage>
#include <QWidget>
#include <functional>

enum class TKindHLS { HSeparation, VSeparation, Union };

class TCvHLS : public QWidget {
    Q_OBJECT
public:
    explicit TCvHLS(QWidget* parent = nullptr);

    TKindHLS Kind() const { return kind_; }
    void SetKind(TKindHLS kind);
    int Hue() const { return hue_; }
    int Lig() const { return lig_; }
    int Sat() const { return sat_; }
    // Hue is kept within 0..359, Lig and Sat within 0..100.
    void SetHue(int degrees);
    void SetLig(int percent);
    void SetSat(int percent);
    kentra::TColor Color() const { return color_; }
    // Takes the colour's H, L and S; a colour without saturation keeps the hue. Raises all events.
    void SetColor(kentra::TColor colour);

    std::function<void()> OnHueChange, OnLigChange, OnSatChange, OnColorChange;

    // Layout of the separated kinds: side of the squares, radius, and where each square starts.
    int squareSide() const;
    int radius() const;
    QPoint secondSquare() const;
    // Layout of the union kind: centre and outer ring radius.
    QPoint unionCentre() const;
    double unionRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Part { None, Disc, Diamond, Ring, Triangle };
    void recompute();
    void applyPointer(const QPoint& p);
    void rebuildFields();
    void rebuildHueField();

    TKindHLS kind_ = TKindHLS::HSeparation;
    int hue_ = 0, lig_ = 50, sat_ = 100;
    kentra::TColor color_ = 0x0000FF;
    Part dragging_ = Part::None;
    // The drawn fields: the hue-independent one (disc or ring) and the one of the current hue.
    QImage field_, hueField_;
};
