#pragma once
// One picture of its own, shown like a single layer; with a ParentImage it follows that
// control's zoom and grid (an overview strip beside the drawing area).
#include "ui/imaging/cv_image.h"

class TCvSelectImage : public TCvImage {
    Q_OBJECT
public:
    explicit TCvSelectImage(QWidget* parent = nullptr);

    kentra::TCorvanBitmap& Picture() { return picture_; }
    // When set, the part of the control outside the picture is filled with Color.
    bool ColorEnable() const { return colorEnable_; }
    void SetColorEnable(bool on);

protected:
    const kentra::TCorvanBitmap* shownPicture() const override { return &picture_; }
    void renderShown(const kentra::ViewGeometry& g, kentra::TCorvanBitmap& surface) override;
    QRect paintedRect(const kentra::ViewGeometry& g) const override;

private:
    kentra::TCorvanBitmap picture_;
    bool colorEnable_ = false;
};
