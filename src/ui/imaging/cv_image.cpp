/*
 * Implements the base zoomable picture control. Setters store a value and request a repaint only
 * when it changes. A parent link lets a child take its zoom pair and grid from the control above
 * it. A paint composes the shown picture, the grid and the overlay into screen_, then copies the
 * painted rectangle onto the widget. Derived controls supply the picture through shownPicture,
 * renderShown, renderOverlay and paintedRect. Mouse events go to the On* callbacks, converted to
 * picture pixels when coordinationTransfer_ is set.
 */
#include "ui/imaging/cv_image.h"

#include "platform/picture_qimage.h"

#include <QMouseEvent>
#include <QPainter>

using namespace kentra;

namespace {
// One paint at a time across all image controls: an event loop entered from a paint handler
// must not start a second composition into the shared state.
bool g_painting = false;
} // namespace

TCvImage::TCvImage(QWidget* parent) : QWidget(parent) {
    // The fill for uncovered parts starts as the widget palette's button colour, in the packed
    // 32-bit form that Color returns.
    color_ = fromQColor(palette().color(QPalette::Button));
    // Tells Qt that the paint handler covers the whole control, so Qt does not erase it first.
    // TCvSelectImage turns this off whenever it paints only part of the control.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(105, 105);
}

void TCvImage::SetColor(uint32_t color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void TCvImage::SetGrid(bool on) {
    // The equality test also skips a repaint when the value is unchanged.
    if (!gridEditable() || on == grid_.on) return;
    grid_.on = on;
    update();
}
void TCvImage::SetGridColor(uint32_t color) {
    if (!gridEditable() || color == grid_.color) return;
    grid_.color = color;
    update();
}
void TCvImage::SetGridGapX(double gap) {
    if (!gridEditable() || gap == grid_.gapX) return;
    grid_.gapX = gap;
    update();
}
void TCvImage::SetGridGapY(double gap) {
    if (!gridEditable() || gap == grid_.gapY) return;
    grid_.gapY = gap;
    update();
}
void TCvImage::SetGridMark(int mark) {
    if (!gridEditable() || mark == grid_.mark) return;
    grid_.mark = mark;
    update();
}
void TCvImage::SetGridMarkColor(uint32_t color) {
    if (!gridEditable() || color == grid_.markColor) return;
    grid_.markColor = color;
    update();
}

const GridSettings& TCvImage::gridInEffect() const {
    // Recurses up the whole chain, so the topmost control's grid applies. This terminates only
    // because SetParentImage refuses links that would form a cycle.
    return parentImage_ ? parentImage_->gridInEffect() : grid_;
}

// Walks upward from the proposed parent. For example, if B's parent is A, then setting A's parent
// to B meets A itself and the request is dropped, keeping the old parent. Passing nullptr skips
// the loop and clears the link.
void TCvImage::SetParentImage(TCvImage* parent) {
    // A chain that leads back here would never end.
    for (TCvImage* p = parent; p; p = p->parentImage_)
        if (p == this) return;
    parentImage_ = parent;
    update();
}

// Copies the parent's zoom pair into geo_ so later reads of geo_ agree with it. The parent's
// getters do the same in turn, so a chain resolves to the top control's values.
void TCvImage::takeParentZoom() {
    if (!parentImage_) return;
    geo_.zoomIn = parentImage_->GetZoomIn();
    geo_.zoomOut = parentImage_->GetZoomOut();
}

int TCvImage::GetZoomIn() {
    takeParentZoom();
    return geo_.zoomIn;
}

int TCvImage::GetZoomOut() {
    takeParentZoom();
    return geo_.zoomOut;
}

ViewGeometry TCvImage::view() const {
    ViewGeometry g = geo_;
    g.controlWidth = width(), g.controlHeight = height();
    const TCorvanBitmap* pic = shownPicture();
    g.pictureWidth = pic ? pic->width() : 0;
    g.pictureHeight = pic ? pic->height() : 0;
    // Each step overwrites the pair, so the one left is the topmost control's; geo_ itself is not
    // changed here.
    for (const TCvImage* p = parentImage_; p; p = p->parentImage_)
        g.zoomIn = p->geo_.zoomIn, g.zoomOut = p->geo_.zoomOut;
    return g;
}

void TCvImage::SetZoom(int zoomIn, int zoomOut, std::optional<QPoint> anchor) {
    // Only a control without a parent owns its zoom; a child always takes it from its parent.
    if (parentImage_) return;
    ViewGeometry g = view();
    std::optional<PixelPoint> at;
    if (anchor) at = PixelPoint{anchor->x(), anchor->y()};
    // setZoom works on a copy, so a refusal leaves geo_ untouched. When it accepts, zoom and the
    // adjusted position are copied back together, keeping the anchored picture pixel in place.
    if (!g.setZoom(zoomIn, zoomOut, at)) return;
    geo_.zoomIn = g.zoomIn, geo_.zoomOut = g.zoomOut, geo_.x = g.x, geo_.y = g.y;
    if (OnPositionChange) OnPositionChange(this);
    update();
}

void TCvImage::SetPositionX(int p) {
    // Refreshes the zoom first because the allowed position range depends on it. The second
    // argument tells the clamp whether this control follows a parent.
    takeParentZoom();
    p = view().clampPositionX(p, parentImage_ != nullptr);
    if (p == geo_.x) return;
    geo_.x = p;
    if (OnPositionChange) OnPositionChange(this);
    update();
}

void TCvImage::SetPositionY(int p) {
    takeParentZoom();
    p = view().clampPositionY(p, parentImage_ != nullptr);
    if (p == geo_.y) return;
    geo_.y = p;
    if (OnPositionChange) OnPositionChange(this);
    update();
}

void TCvImage::paintEvent(QPaintEvent*) {
    if (g_painting) return;
    g_painting = true;
    takeParentZoom();
    const ViewGeometry g = view();
    // A zero-sized control skips composing, and screen_ keeps its previous contents.
    if (g.controlWidth > 0 && g.controlHeight > 0) {
        renderShown(g, screen_);
        drawGrid(screen_, g, gridInEffect());
        renderOverlay(g, screen_);
        // screen_ is control-sized, so the same rectangle serves as source and target.
        const QRect r = paintedRect(g);
        if (!screen_.empty() && !r.isEmpty()) {
            QPainter painter(this);
            painter.drawImage(r, toQImage(screen_), r);
        }
    }
    g_painting = false;
    // OnPaint runs after every paint not dropped by the guard, including one on a zero-sized
    // control.
    if (OnPaint) OnPaint(this);
}

QPoint TCvImage::eventPoint(const QMouseEvent* event) const {
    const QPoint c = event->position().toPoint();
    // With the flag off, control pixels are reported unchanged.
    if (!coordinationTransfer_) return c;
    return {CanvasToBitmapX(c.x()), CanvasToBitmapY(c.y())};
}

void TCvImage::mousePressEvent(QMouseEvent* event) {
    // Remembers whether the left button began the press, so the release can recognise a click.
    pressed_ = event->button() == Qt::LeftButton;
    const QPoint p = eventPoint(event);
    if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TCvImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = eventPoint(event);
    if (OnMouseMove) OnMouseMove(this, event->buttons(), event->modifiers(), p.x(), p.y());
}

void TCvImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = eventPoint(event);
    if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    // A click needs a left press followed by a left release with the pointer still inside the
    // control. pressed_ is cleared either way.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && OnClick) OnClick(this);
}

void TCvImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick) OnDblClick(this);
    // Qt delivers a double-click in place of the second press. It is passed on as a press so
    // OnMouseDown and the click tracking stay in step.
    mousePressEvent(event);
}

void TCvImage::enterEvent(QEnterEvent*) {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TCvImage::leaveEvent(QEvent*) {
    if (OnMouseLeave) OnMouseLeave(this);
}
