#pragma once
// A graphic control that draws one filled shape with its own pen and brush: rectangles, rounded
// rectangles, ellipses and the zigzag "scissors" outline of colour swatches.
#include "core/imaging/cv_shape.h"

#include <QBrush>
#include <QPen>
#include <QWidget>
#include <functional>

class TCvShape : public QWidget {
    Q_OBJECT
public:
    explicit TCvShape(QWidget* parent = nullptr);

    const QBrush& Brush() const { return brush_; }
    const QPen& Pen() const { return pen_; }
    kentra::TCvShapeType Shape() const { return shape_; }
    int SciSize() const { return sciSize_; }

    void SetBrush(const QBrush& brush);
    void SetPen(const QPen& pen);
    void SetShape(kentra::TCvShapeType shape);
    // Takes tooth sizes 4..14 only.
    void SetSciSize(int size);
    void StyleChanged() { update(); }

    std::function<void(TCvShape*, QMouseEvent*)> OnMouseDown;
    std::function<void(TCvShape*, QMouseEvent*)> OnMouseMove;
    std::function<void(TCvShape*, QMouseEvent*)> OnMouseUp;
    std::function<void(TCvShape*)> OnDblClick;

    // The outline the control paints, in its own coordinates.
    QPolygon outline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QBrush brush_{Qt::white};
    QPen pen_{Qt::black};
    kentra::TCvShapeType shape_ = kentra::cvstRectangle;
    int sciSize_ = kentra::kDefaultSciSize;
};
