/*
 * Implements a control that shows its own single picture from offset 0,0. With ColorEnable off, it
 * paints only the area the picture covers.
 */
#include "ui/imaging/cv_select_image.h"

using namespace kentra;

TCvSelectImage::TCvSelectImage(QWidget* parent) : TCvImage(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    picture_.setChangeNotification([this] { update(); });
}

void TCvSelectImage::SetColorEnable(bool on) {
    if (on == colorEnable_) return;
    colorEnable_ = on;
    // The control is opaque only while paintedRect returns the full rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, on);
    update();
}

void TCvSelectImage::renderShown(const ViewGeometry& g, TCorvanBitmap& surface) {
    stretchShown(picture_, 0, 0, g, surface, Color());
}

QRect TCvSelectImage::paintedRect(const ViewGeometry& g) const {
    if (colorEnable_) return rect();
    const PixelRect t = g.shown().target;
    return QRect(t.left, t.top, t.width(), t.height());
}
