// Paints the start-up picture data/splash.bmp (24 bits, 480 x 300).
// Usage: make_splash [OUTPUT.bmp]   (default: data/splash.bmp of the source tree)
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>

namespace {

// These dimensions set the canvas and also place the motif, the gradients and the frame.
constexpr int W = 480;
constexpr int H = 300;

// One closed warp-knit loop: a head over the needle and two legs crossing at the neck into
// the course below.
QPainterPath loopPath(double cx, double top, double w, double h) {
    // The path is open, and its legs reach 1.1 h below the top. With h 30 and courses 22.5 apart,
    // the legs run 33 down and cross the next course's heads.
    QPainterPath p;
    p.moveTo(cx + w * 0.45, top + h * 1.1);
    p.cubicTo(cx + w * 0.2, top + h * 0.85, cx - w * 0.1, top + h * 0.75, cx - w * 0.35, top + h * 0.5);
    p.cubicTo(cx - w * 0.6, top + h * 0.2, cx - w * 0.25, top, cx, top);
    p.cubicTo(cx + w * 0.25, top, cx + w * 0.6, top + h * 0.2, cx + w * 0.35, top + h * 0.5);
    p.cubicTo(cx + w * 0.1, top + h * 0.75, cx - w * 0.2, top + h * 0.85, cx - w * 0.45, top + h * 1.1);
    return p;
}

void paintLoops(QPainter& g) {
    const double w = 24, h = 30;
    const int courses = 13, wales = 9;
    // x0 = 480 - 216 - 8 = 256, so the motif covers x 256 to 472. y0 of -6 cuts the first course
    // at the top edge. The last course starts at y 264 and its legs reach 297.
    const double x0 = W - wales * w - 8, y0 = -6;
    for (int c = 0; c < courses; ++c) {
        for (int k = 0; k < wales; ++k) {
            // Fade the motif towards the text on the left.
            const double fade = std::clamp((k + 1.0) / wales, 0.0, 1.0);
            const double cx = x0 + k * w + w * 0.5;
            const double top = y0 + c * h * 0.75;
            QColor back(255, 255, 255, int(40 * fade));
            // Wales 1, 4 and 7 are blue and the rest amber.
            QColor front = (k % 3 == 1) ? QColor(120, 200, 230, int(150 * fade))
                                        : QColor(240, 196, 120, int(150 * fade));
            // The wide, faint stroke goes first and the narrow coloured stroke over it, giving
            // each loop a halo.
            g.setPen(QPen(back, 5.0, Qt::SolidLine, Qt::RoundCap));
            g.drawPath(loopPath(cx, top, w, h));
            g.setPen(QPen(front, 2.4, Qt::SolidLine, Qt::RoundCap));
            g.drawPath(loopPath(cx, top, w, h));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KENTRA_SOURCE_DIR "/data/splash.bmp");

    // RGB32 has no alpha, so the sky fill below covers every pixel before anything else is drawn.
    QImage img(W, H, QImage::Format_RGB32);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, W, H);
    sky.setColorAt(0.0, QColor(18, 38, 66));
    sky.setColorAt(1.0, QColor(28, 74, 104));
    g.fillRect(img.rect(), sky);
    QRadialGradient glow(W * 0.72, H * 0.35, W * 0.6);
    glow.setColorAt(0.0, QColor(255, 255, 255, 40));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    g.fillRect(img.rect(), glow);

    paintLoops(g);

    // A calm band behind the texts keeps them readable over the motif.
    QLinearGradient band(0, 0, W * 0.75, 0);
    band.setColorAt(0.0, QColor(12, 28, 50, 235));
    band.setColorAt(0.7, QColor(12, 28, 50, 170));
    band.setColorAt(1.0, QColor(12, 28, 50, 0));
    // The band spans y 150 to 260, which covers the title baseline at 200, the rule at 214 and the
    // subtitle at 240.
    g.fillRect(QRect(0, 150, W, 110), band);

    g.setPen(QColor(240, 196, 120));
    g.drawLine(QPointF(32, 214), QPointF(300, 214));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    g.setFont(title);
    g.setPen(Qt::white);
    g.drawText(QPointF(30, 200), QStringLiteral("Kentra CAD System"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(18);
    g.setFont(sub);
    g.setPen(QColor(200, 225, 240));
    g.drawText(QPointF(32, 240), QStringLiteral("Tricot Design"));

    QFont ver(QStringLiteral("DejaVu Sans"));
    ver.setPixelSize(16);
    ver.setBold(true);
    g.setFont(ver);
    g.setPen(QColor(240, 196, 120));
    // The version is right-aligned in a box ending at x 300, where the rule at 214 also ends.
    g.drawText(QRectF(0, 224, 300, 22), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("3.2.1"));

    g.setPen(QColor(255, 255, 255, 70));
    g.setBrush(Qt::NoBrush);
    // The half-pixel offset puts the one-pixel frame exactly on the outermost pixels.
    g.drawRect(QRectF(0.5, 0.5, W - 1, H - 1));
    g.end();

    // Converting to RGB888 makes the BMP 24 bits per pixel. On success the path is printed.
    if (!img.convertToFormat(QImage::Format_RGB888).save(out, "BMP")) {
        std::fprintf(stderr, "make_splash: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
