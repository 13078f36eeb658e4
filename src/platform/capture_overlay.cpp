/*
 * Draws a CaptureDrawing's lines, polylines, circles and labels with QPainter, either onto a
 * painter the caller has already begun or into a picture. The picture overload opens a
 * PicturePainter, hands its painter to the painter overload and then ends it, so the painting is
 * written back into the picture's rows before it returns. Every shape uses the one colour; labels
 * are black on a translucent white box.
 */
#include "platform/capture_overlay.h"

#include "platform/picture_qimage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPen>
#include <QPolygon>

namespace kentra {

void paintCaptureDrawing(QPainter& p, const CaptureDrawing& d, uint32_t colour) {
    const QColor c = toQColor(colour);
    // save and restore bracket the antialias hint, the half-pixel shift and the pen, brush and
    // font changes, so the caller's painter comes back as it was.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Whole coordinates at pixel centres: a one-pixel line covers its pixels fully.
    p.translate(0.5, 0.5);
    for (const CaptureDrawing::Line& l : d.lines) {
        p.setPen(QPen(c, l.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(l.a.x, l.a.y, l.b.x, l.b.y);
    }
    // Polylines always get a one-pixel pen, whatever width the last line used.
    p.setPen(QPen(c, 1));
    for (const std::vector<PixelPoint>& pl : d.polylines) {
        QPolygon poly;
        for (const PixelPoint& q : pl) poly << QPoint(q.x, q.y);
        p.drawPolyline(poly);
    }
    for (const CaptureDrawing::Circle& k : d.circles) {
        p.setBrush(k.filled ? QBrush(c) : Qt::NoBrush);
        p.drawEllipse(QPoint(k.centre.x, k.centre.y), k.radius, k.radius);
    }
    QFont f = p.font();
    f.setPointSize(10);
    p.setFont(f);
    const QFontMetrics fm(f);
    for (const CaptureDrawing::Label& l : d.labels) {
        if (l.text.empty()) continue;
        const QString text = QString::fromStdString(l.text);
        // The text baseline sits 4 pixels right of and 4 above the label point: a point at (100,
        // 50) puts the text at (104, 46).
        const QPoint at(l.at.x + 4, l.at.y - 4);
        // A light box keeps the black text readable on a busy fabric.
        QRect box = fm.boundingRect(text).translated(at).adjusted(-2, -1, 2, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 190));
        p.drawRect(box);
        p.setPen(Qt::black);
        p.drawText(at, text);
    }
    p.restore();
}

bool paintCaptureDrawing(TCorvanBitmap& picture, const CaptureDrawing& d, uint32_t colour) {
    PicturePainter pp(picture);
    // An empty picture, or one whose surface is already out, leaves the PicturePainter inactive,
    // and nothing is drawn.
    if (!pp.isActive()) return false;
    paintCaptureDrawing(pp.painter(), d, colour);
    pp.end();
    return true;
}

} // namespace kentra
