/*
 * Renders a Printout page model, whose coordinates are report pixels, with QPainter.
 * renderPrintPage scales one page into a target rectangle and draws its boxes in list order by
 * kind. printPrintout, savePrintoutPdf and renderPrintPageImage each set up a device (a printer,
 * an in-memory PDF or a white RGB32 image) and call renderPrintPage once per page. Text is drawn
 * in faces chosen once from the installed families and sized from report pixels, so on vector
 * devices it stays text.
 */
#include "platform/print_renderer.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "core/io/file_io.h"
#include "platform/picture_qimage.h"

namespace kentra {

namespace {

// Latin faces whose spaces survive text extraction from the PDF; Hangul comes from the fallback
// fonts (fontconfig finds an installed Korean face).
QString familyOf(FontFace face) {
    // Chosen once, on first use, from the families installed at that time: the first listed face
    // that is present wins, otherwise a generic family name is used.
    static const QString sans = [] {
        const QStringList have = QFontDatabase::families();
        for (const char* f : {"DejaVu Sans", "NanumGothic", "Noto Sans CJK KR", "UnDotum"})
            if (have.contains(QString::fromLatin1(f))) return QString::fromLatin1(f);
        return QStringLiteral("Sans Serif");
    }();
    static const QString mono = [] {
        const QStringList have = QFontDatabase::families();
        for (const char* f : {"DejaVu Sans Mono", "Liberation Mono", "NanumGothicCoding"})
            if (have.contains(QString::fromLatin1(f))) return QString::fromLatin1(f);
        return QStringLiteral("Monospace");
    }();
    return face == FontFace::Mono ? mono : sans;
}

QColor colourOf(uint32_t c) {
    return toQColor(c);
}

// A font whose size, before the painter's scale, is `pixels` report pixels.
QFont sizedFont(FontFace face, bool bold, double pixels, const QPaintDevice* device) {
    QFont f = printFont(face, bold);
    // Report pixels to points: at 96 dpi, 12 pixels give 12 * 72 / 96 = 9 points. The floor of 0.5
    // keeps zero or negative sizes away from Qt.
    const double dpi = device ? device->logicalDpiY() : 96.0;
    f.setPointSizeF(std::max(0.5, pixels * 72.0 / dpi));
    if (face == FontFace::Mono) {
        // Core lays Mono text out at half the pixel size per character: set the face to that pitch.
        const double advance = QFontMetricsF(f, device).horizontalAdvance(QLatin1Char('0'));
        // Rescales so the digit '0' advances exactly half the pixel size: if 12 pixels gave a
        // 7.5-pixel advance, the size is multiplied by 6 / 7.5 = 0.8.
        if (advance > 0) f.setPointSizeF(f.pointSizeF() * (pixels / 2) / advance);
    }
    return f;
}

void drawText(QPainter& painter, const PageBox& b) {
    const QStringList lines =
        QString::fromUtf8(b.text.data(), qsizetype(b.text.size())).split(QLatin1Char('\n'));
    const TextStyle& st = b.style;
    // Without a line height, each line takes the whole box height.
    const double lh = b.lineHeight > 0 ? b.lineHeight : b.h;
    // A negative background means no fill.
    if (st.background >= 0) painter.fillRect(QRectF(b.x, b.y, b.w, b.h), colourOf(uint32_t(st.background)));
    painter.setPen(colourOf(st.color));
    const QFont base = sizedFont(st.face, st.bold, st.pixelSize, painter.device());
    Qt::Alignment align = Qt::AlignVCenter;
    align |= st.align == TextAlign::Center  ? Qt::AlignHCenter
             : st.align == TextAlign::Right ? Qt::AlignRight
                                            : Qt::AlignLeft;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Empty lines draw nothing but still take their place, because each line's offset comes
        // from its index i.
        if (line.isEmpty()) continue;
        QFont f = base;
        // Nothing is cut: a line wider than its box is set smaller.
        const double width = QFontMetricsF(f, painter.device()).horizontalAdvance(line);
        // The 0.98 leaves a little margin. For example, a 200-wide line in a 100-wide box at 10
        // points drops to 10 * 100 / 200 * 0.98 = 4.9 points, never below 0.3.
        if (width > b.w && width > 0) f.setPointSizeF(std::max(0.3, f.pointSizeF() * b.w / width * 0.98));
        painter.setFont(f);
        // Each line gets its own band lh high, counted down from the box top; a zero-width box
        // still gets a one-unit rectangle to align in.
        painter.drawText(QRectF(b.x, b.y + i * lh, std::max(b.w, 1.0), lh), int(align | Qt::TextDontClip),
                         line);
    }
}

} // namespace

QFont printFont(FontFace face, bool bold) {
    QFont f(familyOf(face));
    f.setBold(bold);
    f.setStyleHint(face == FontFace::Mono ? QFont::TypeWriter : QFont::SansSerif);
    f.setKerning(face != FontFace::Mono);
    return f;
}

void renderPrintPage(QPainter& painter, const Printout& p, int page, const QRectF& target) {
    // Out-of-range pages and printouts with no size draw nothing.
    if (page < 0 || page >= int(p.pages.size()) || p.width <= 0 || p.height <= 0) return;
    painter.save();
    painter.translate(target.topLeft());
    // From here, one report pixel spans target.width() / p.width device units across and
    // target.height() / p.height down, so the page fills the target even when the proportions
    // differ.
    painter.scale(target.width() / p.width, target.height() / p.height);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Chart cells stay sharp when enlarged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const PageBox& b : p.pages[size_t(page)].boxes) {
        switch (b.kind) {
        case BoxKind::Text:
            drawText(painter, b);
            break;
        case BoxKind::Frame: {
            QPen pen(colourOf(b.color), b.penWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(b.x, b.y, b.w, b.h));
            break;
        }
        case BoxKind::Line: {
            QPen pen(colourOf(b.color), b.penWidth, b.dashDot ? Qt::DashDotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.drawLine(QPointF(b.x, b.y), QPointF(b.x + b.w, b.y + b.h));
            break;
        }
        case BoxKind::Fill:
            painter.fillRect(QRectF(b.x, b.y, b.w, b.h), colourOf(b.color));
            break;
        case BoxKind::Picture: {
            // A negative, out-of-range or empty picture slot skips the box.
            if (b.picture < 0 || b.picture >= int(p.pictures.size()) || !p.pictures[size_t(b.picture)]) break;
            const QImage img = toQImage(*p.pictures[size_t(b.picture)]);
            if (img.isNull()) break;
            // Only the part of the source rectangle that lies inside the image is drawn.
            const QRect src = QRect(b.srcX, b.srcY, b.srcW, b.srcH).intersected(img.rect());
            if (src.isEmpty()) break;
            // The part of the box the picture covers, at the box's scale.
            const double sx = b.w / b.srcW, sy = b.h / b.srcH;
            const QRectF dst(b.x + (src.x() - b.srcX) * sx, b.y + (src.y() - b.srcY) * sy, src.width() * sx,
                             src.height() * sy);
            painter.drawImage(dst, img, QRectF(src));
            break;
        }
        }
    }
    painter.restore();
}

bool printPrintout(const Printout& p, QPrinter& printer) {
    // With full page on, the painter's origin is the paper corner, matching the paper rectangle
    // passed as the target.
    printer.setFullPage(true);
    printer.setPageOrientation(p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A document name the printer already has, for example from a dialog, is kept.
    if (!printer.docName().size()) printer.setDocName(QString::fromStdString(p.title));
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int i = 0; i < int(p.pages.size()); ++i) {
        // Each page after the first needs a page break; if one fails, the function stops and
        // returns false.
        if (i && !printer.newPage()) return false;
        renderPrintPage(painter, p, i, printer.paperRect(QPrinter::DevicePixel));
    }
    return painter.end();
}

bool savePrintoutPdf(const Printout& p, const QString& path, QString* error) {
    // Made in memory and saved through the one atomic writer: QSaveFile let a write cut short by a
    // full disk pass and put the cut-off PDF in place of the previous file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives only inside this block, so it has finished with the buffer before the
        // buffer is closed and saved.
        QPdfWriter writer(&buffer);
        // 300 dpi sets the device size in pixels that each page is scaled into.
        writer.setResolution(300);
        writer.setTitle(QString::fromStdString(p.title));
        writer.setCreator(QStringLiteral("Kentra"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error) *error = QStringLiteral("the PDF could not be started");
            return false;
        }
        for (int i = 0; i < int(p.pages.size()); ++i) {
            if (i) writer.newPage();
            renderPrintPage(painter, p, i, QRectF(0, 0, writer.width(), writer.height()));
        }
        painter.end();
    }
    buffer.close();
    // Anything other than ReadStatus::Ok from saveFileAtomic is reported as an unwritable file.
    if (saveFileAtomic(QFile::encodeName(path).toStdString(), bytes.constData(), size_t(bytes.size())) !=
        ReadStatus::Ok) {
        if (error) *error = QStringLiteral("the file cannot be written");
        return false;
    }
    return true;
}

QImage renderPrintPageImage(const Printout& p, int page, double dpi) {
    // Scale from report pixels: a page 794 report pixels wide, at a dpi twice kReportDpi, becomes
    // 1588 pixels wide after the +0.5 rounding.
    const double s = dpi / kReportDpi;
    QImage img(int(p.width * s + 0.5), int(p.height * s + 0.5), QImage::Format_RGB32);
    // An image too large to allocate comes back null.
    if (img.isNull()) return img;
    img.fill(Qt::white);
    // 300 dpi gives 300 / 0.0254 ≈ 11811 dots per metre, so a saved image carries its resolution.
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    QPainter painter(&img);
    renderPrintPage(painter, p, page, QRectF(0, 0, img.width(), img.height()));
    return img;
}

} // namespace kentra
