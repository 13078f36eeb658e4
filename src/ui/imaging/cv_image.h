#pragma once
// The common base of the zoomable picture controls: position and zoom, conversion between control
// and picture pixels, the grid, and painting. The picture is composed into a control-sized
// surface in core and painted in one piece.
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_view.h"

#include <QWidget>
#include <functional>
#include <optional>

class TCvImage : public QWidget {
    Q_OBJECT
public:
    explicit TCvImage(QWidget* parent = nullptr);

    // Fills the part of the control that the picture does not cover.
    uint32_t Color() const { return color_; }
    void SetColor(uint32_t color);
    // When set, mouse events report picture pixels instead of control pixels.
    bool CoordinationTransfer() const { return coordinationTransfer_; }
    void SetCoordinationTransfer(bool on) { coordinationTransfer_ = on; }

    bool Grid() const { return grid_.on; }
    uint32_t GridColor() const { return grid_.color; }
    double GridGapX() const { return grid_.gapX; }
    double GridGapY() const { return grid_.gapY; }
    int GridMark() const { return grid_.mark; }
    uint32_t GridMarkColor() const { return grid_.markColor; }
    // Ignored while a ParentImage is set (its grid applies) or when the value does not change.
    void SetGrid(bool on);
    void SetGridColor(uint32_t color);
    void SetGridGapX(double gap);
    void SetGridGapY(double gap);
    void SetGridMark(int mark);
    void SetGridMarkColor(uint32_t color);

    // A control that follows another one's zoom and grid.
    TCvImage* ParentImage() const { return parentImage_; }
    void SetParentImage(TCvImage* parent);

    int GetZoomIn();
    int GetZoomOut();
    // Keeps the picture pixel under the anchor (control pixels; the centre when none) in place.
    void SetZoom(int zoomIn, int zoomOut, std::optional<QPoint> anchor = std::nullopt);
    int PositionX() const { return geo_.x; }
    int PositionY() const { return geo_.y; }
    void SetPositionX(int p);
    void SetPositionY(int p);

    int CanvasToBitmapX(int c) const { return view().canvasToBitmapX(c); }
    int CanvasToBitmapY(int c) const { return view().canvasToBitmapY(c); }
    int BitmapToCanvasX(int p) const { return view().bitmapToCanvasX(p); }
    int BitmapToCanvasY(int p) const { return view().bitmapToCanvasY(p); }
    // The geometry with the control's and picture's current sizes (and a parent's zoom pair).
    kentra::ViewGeometry view() const;
    // The control as it was last painted.
    const kentra::TCorvanBitmap& Screen() const { return screen_; }

    std::function<void(TCvImage*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(TCvImage*, Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(TCvImage*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(TCvImage*)> OnClick;
    std::function<void(TCvImage*)> OnDblClick;
    std::function<void(TCvImage*)> OnMouseEnter;
    std::function<void(TCvImage*)> OnMouseLeave;
    std::function<void(TCvImage*)> OnPaint;
    std::function<void(TCvImage*)> OnPositionChange;

protected:
    // The picture whose size bounds scrolling; nullptr or empty while there is none.
    virtual const kentra::TCorvanBitmap* shownPicture() const = 0;
    // Puts the shown part of the picture, stretched, into the control-sized surface.
    virtual void renderShown(const kentra::ViewGeometry& g, kentra::TCorvanBitmap& surface) = 0;
    // After the grid: overlays of the control (the selection outline).
    virtual void renderOverlay(const kentra::ViewGeometry&, kentra::TCorvanBitmap&) {}
    // The part of the control painted from the surface; the rest is left to the parent.
    virtual QRect paintedRect(const kentra::ViewGeometry&) const { return rect(); }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    const kentra::GridSettings& gridInEffect() const;
    kentra::TCorvanBitmap screen_;

private:
    void takeParentZoom();
    QPoint eventPoint(const QMouseEvent* event) const;
    bool gridEditable() const { return parentImage_ == nullptr; }

    kentra::ViewGeometry geo_;
    kentra::GridSettings grid_;
    uint32_t color_ = 0;
    bool coordinationTransfer_ = false;
    TCvImage* parentImage_ = nullptr;
    bool pressed_ = false;
};
