/*
 * Implements the shape control. Each setter stores a value and schedules a repaint. A paint asks
 * cvShapeGeometry for the shape's bounds from the control size and pen width, then draws the
 * chosen shape with the stored pen and brush. The scissors shape is the same polygon that
 * outline() returns to callers. Mouse events go straight to the On* callbacks.
 */
#include "ui/imaging/cv_shape.h"

#include <QMouseEvent>
#include <QPainter>

using namespace kentra;

TCvShape::TCvShape(QWidget* parent) : QWidget(parent) {
    pen_.setWidth(1);
    resize(65, 65);
}

void TCvShape::SetBrush(const QBrush& brush) {
    brush_ = brush;
    update();
}

void TCvShape::SetPen(const QPen& pen) {
    pen_ = pen;
    update();
}

void TCvShape::SetShape(TCvShapeType shape) {
    if (shape == shape_) return;
    shape_ = shape;
    update();
}

void TCvShape::SetSciSize(int size) {
    // Sizes outside the limits are ignored, and the previous tooth size stays.
    if (size < kMinSciSize || size > kMaxSciSize) return;
    sciSize_ = size;
    update();
}

QPolygon TCvShape::outline() const {
    const CvShapeGeometry g = cvShapeGeometry(shape_, width(), height(), pen_.width());
    QPolygon poly;
    if (shape_ == cvstScissors) {
        for (const PixelPoint& p : scissorsOutline(g.x1, g.y1, g.x2, g.y2, sciSize_))
            poly << QPoint(p.x, p.y);
    } else {
        // Corners sit on the last pixel inside, at x2 - 1 and y2 - 1, so g.x2 and g.y2 act as
        // exclusive bounds.
        poly << QPoint(g.x1, g.y1) << QPoint(g.x2 - 1, g.y1) << QPoint(g.x2 - 1, g.y2 - 1)
             << QPoint(g.x1, g.y2 - 1);
    }
    return poly;
}

void TCvShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A zero-width pen draws no outline at all, instead of Qt's one-pixel cosmetic line.
    p.setPen(pen_.width() > 0 ? pen_ : QPen(Qt::NoPen));
    p.setBrush(brush_);
    const CvShapeGeometry g = cvShapeGeometry(shape_, width(), height(), pen_.width());
    // Outlines run through pixel centres, as the device draws them.
    const QRectF r(g.x1 + 0.5, g.y1 + 0.5, g.x2 - g.x1 - 1, g.y2 - g.y1 - 1);
    switch (shape_) {
    case cvstRectangle:
    case cvstSquare:
        p.drawRect(r);
        break;
    case cvstRoundRect:
    case cvstRoundSquare:
        p.setRenderHint(QPainter::Antialiasing);
        p.drawRoundedRect(r, g.corner / 2.0, g.corner / 2.0);
        break;
    case cvstEllipse:
    case cvstCircle:
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(r);
        break;
    case cvstScissors:
        // Moves the integer polygon onto pixel centres, the same as the rectangles above.
        p.translate(0.5, 0.5);
        p.drawPolygon(outline());
        break;
    }
}

void TCvShape::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) OnMouseDown(this, event);
}

void TCvShape::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(this, event);
}

void TCvShape::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(this, event);
}

void TCvShape::mouseDoubleClickEvent(QMouseEvent*) {
    if (OnDblClick) OnDblClick(this);
}
