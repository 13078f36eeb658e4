#pragma once
// Pictures as QImages: wrapped without a copy for showing and reading, and a painter bridge for
// drawing text and shapes with QPainter into a picture.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <memory>

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/pixel_painter.h"

namespace kentra {

inline QColor toQColor(uint32_t c) {
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}
inline uint32_t fromQColor(const QColor& c) {
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// A read-only view of the picture's rows (24 bits: BGR888, 8 bits: indexed with the palette,
// 1 bit: mono). Valid while the picture keeps its pixels; null for an empty picture.
QImage toQImage(const TCorvanBitmap& pic);
// A writable view: QPainter or pixel writes on it land in the picture's rows.
QImage wrapQImage(TCorvanBitmap& pic);
// Copies an image into a picture: indexed images into 8 bits, mono into 1 bit, anything else
// into 24 bits. False for a null image or when the picture cannot be made.
bool fromQImage(const QImage& image, TCorvanBitmap& out);

// QPainter over a picture. Painting on 24-bit rows directly is many times slower than on 32-bit
// ones, so the painter works on an RGB32 copy that is converted back once, when painting ends.
// It holds the picture's drawing surface meanwhile (one surface per picture).
class PicturePainter {
public:
    explicit PicturePainter(TCorvanBitmap& pic);
    ~PicturePainter();
    PicturePainter(const PicturePainter&) = delete;
    PicturePainter& operator=(const PicturePainter&) = delete;

    // False when the picture is empty or its surface is already out; painter() is then unusable.
    bool isActive() const { return painter_ != nullptr; }
    QPainter& painter() { return *painter_; }
    // Writes the painting back and releases the surface; called by the destructor too.
    void end();

private:
    TCorvanBitmap* pic_;
    std::unique_ptr<PixelPainter> surface_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace kentra
