/*
 * Bridges pictures and QImage. toQImage and wrapQImage build QImages straight over the picture's
 * rows, adding a colour table from the palette for 8- and 1-bit pictures, while fromQImage copies
 * an image into a new picture. PicturePainter takes the picture's surface and paints on an RGB32
 * copy. In end() it converts the copy back to the picture's depth, copies it into the picture row
 * by row and gives the surface back.
 */
#include "platform/picture_qimage.h"

#include <cstring>

namespace kentra {

namespace {

QList<QRgb> colorTable(const TCorvanBitmap& pic) {
    // Only 8-bit pictures carry 256 entries; any other depth that reaches here is treated as 1-bit
    // and uses the first two.
    const int n = pic.bits() == 8 ? 256 : 2;
    QList<QRgb> t(n);
    for (int i = 0; i < n; ++i) t[i] = toQColor(pic.palette()[i]).rgb();
    return t;
}

QImage::Format formatOf(int bits) {
    return bits == 24 ? QImage::Format_BGR888 : bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono;
}

} // namespace

QImage toQImage(const TCorvanBitmap& pic) {
    if (pic.empty()) return {};
    // A QImage built over external memory neither copies nor owns the rows, so this image is only
    // valid while the picture keeps its pixels.
    QImage img(pic.pixels(), pic.width(), pic.height(), pic.bytesPerLine(), formatOf(pic.bits()));
    if (pic.bits() != 24) img.setColorTable(colorTable(pic));
    return img;
}

QImage wrapQImage(TCorvanBitmap& pic) {
    if (pic.empty()) return {};
    QImage img(pic.pixels(), pic.width(), pic.height(), pic.bytesPerLine(), formatOf(pic.bits()));
    if (pic.bits() != 24) img.setColorTable(colorTable(pic));
    return img;
}

bool fromQImage(const QImage& image, TCorvanBitmap& out) {
    if (image.isNull()) return false;
    QImage src;
    int bits = 24;
    if (image.format() == QImage::Format_Indexed8) {
        // Indexed images keep their bytes and table; LSB-first mono images are reordered to
        // MSB-first because the rows are copied bit for bit into a picture that toQImage reads as
        // Format_Mono.
        src = image, bits = 8;
    } else if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        src = image.convertToFormat(QImage::Format_Mono), bits = 1;
    } else {
        src = image.convertToFormat(QImage::Format_BGR888);
    }
    std::vector<uint32_t> pal(256, 0);
    if (bits != 24) {
        const auto table = src.colorTable();
        for (int i = 0; i < table.size() && i < 256; ++i) pal[i] = fromQColor(QColor::fromRgb(table[i]));
        // A mono image without a full table gets black for 0 and white for 1.
        if (bits == 1 && table.size() < 2) pal[0] = 0, pal[1] = 0xFFFFFF;
    }
    TCorvanBitmap pic;
    if (!pic.Create(src.width(), src.height(), pal.data(), bits)) return false;
    // Unpadded bytes per row: a 10-pixel row needs (10 + 7) / 8 = 2 bytes at 1 bit and 30 bytes at
    // 24 bits.
    const size_t rowBytes = size_t((int64_t(src.width()) * bits + 7) / 8);
    for (int y = 0; y < src.height(); ++y) std::memcpy(pic.scanLine(y), src.constScanLine(y), rowBytes);
    // out is replaced only after the new picture was made and filled.
    out = std::move(pic);
    return true;
}

PicturePainter::PicturePainter(TCorvanBitmap& pic) : pic_(&pic) {
    surface_ = pic.GetDC();
    // Without a surface, painter_ stays null, which is what isActive reports.
    if (!surface_) return;
    image_ = toQImage(pic).convertToFormat(QImage::Format_RGB32);
    painter_ = std::make_unique<QPainter>(&image_);
}

PicturePainter::~PicturePainter() {
    end();
}

void PicturePainter::end() {
    if (!painter_) return;
    painter_->end();
    painter_.reset();
    // The picture may have gone while the surface was out.
    if (surface_ && surface_->picture() == pic_) {
        QImage back;
        if (pic_->bits() == 24) {
            back = image_.convertToFormat(QImage::Format_BGR888);
        } else {
            // 8- and 1-bit pictures take the nearest entry of their own palette; threshold
            // dithering adds no dither pattern.
            back = image_.convertToFormat(formatOf(pic_->bits()), colorTable(*pic_), Qt::ThresholdDither);
        }
        const size_t rowBytes = size_t((int64_t(pic_->width()) * pic_->bits() + 7) / 8);
        for (int y = 0; y < pic_->height() && y < back.height(); ++y)
            std::memcpy(pic_->scanLine(y), back.constScanLine(y), rowBytes);
    }
    surface_.reset();
    image_ = QImage();
}

} // namespace kentra
