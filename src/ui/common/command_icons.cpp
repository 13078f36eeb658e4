/*
 * Paints each command pictogram on a 32 by 32 drawing grid with antialiasing, using three shared
 * colours. commandIcon makes two pixmaps, one at the requested size and one at twice that size.
 * For each pixmap it scales the painter so the grid fills the pixmap and calls the paint function
 * for the requested icon. Both pixmaps go into one QIcon, which picks the better-fitting one for
 * each display size. The paint functions share only the painter and the colour constants, and each
 * one sets its own pen and brush before drawing.
 */
#include "ui/common/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kentra::ui {

namespace {

// Shared palette: kInk is used for outlines and dots, while kWarm and kCool alternate for yarns
// and accents.
const QColor kInk(40, 56, 84);
const QColor kWarm(214, 126, 44);
const QColor kCool(46, 134, 190);

void paintDesign(QPainter& g) {
    // Point paper with a lapping line running over it.
    g.setPen(Qt::NoPen);
    g.setBrush(kInk);
    // A 5 by 5 grid of dots spaced 5 units apart, running from 6 to 26 on each axis.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) g.drawEllipse(QPointF(6 + x * 5, 6 + y * 5), 1.1, 1.1);
    g.setPen(QPen(kWarm, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    // The zigzag climbs from the bottom (y 27) to the top (y 5), and its x values 11, 16 and 21
    // fall on columns of the dot grid.
    QPolygonF lap{{11, 27}, {16, 21}, {11, 16}, {21, 11}, {16, 5}};
    g.drawPolyline(lap);
}

void paintGuideBar(QPainter& g) {
    g.setPen(QPen(kInk, 1.5));
    g.setBrush(QColor(190, 200, 214));
    g.drawRoundedRect(QRectF(3, 6, 26, 7), 2, 2);
    // Six needles spaced 4 units apart, at x = 6 to 26. Every third needle (i = 2 and 5) is left
    // unthreaded, so only its short needle line shows.
    for (int i = 0; i < 6; ++i) {
        const double x = 6 + i * 4;
        const bool threaded = i % 3 != 2;
        g.setPen(QPen(kInk, 1.2));
        g.drawLine(QPointF(x, 13), QPointF(x, 22));
        if (threaded) {
            // i % 3 is 1 for i = 1 and 4, which gives a cool thread. It is 0 for i = 0 and 3,
            // which gives a warm thread.
            g.setPen(QPen(i % 3 ? kCool : kWarm, 2.0, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(QPointF(x, 4), QPointF(x, 28));
        }
    }
}

void paintSimulation(QPainter& g) {
    // A patch of knitted loops.
    g.setBrush(Qt::NoBrush);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // A three by three patch of loops spaced 8 units apart. Each loop starts at the lower
            // right, curves up around a rounded head and comes back down to the lower left, so it
            // crosses itself at the waist.
            const double cx = 8 + c * 8, top = 4 + r * 8;
            QPainterPath p;
            p.moveTo(cx + 3.5, top + 10);
            p.cubicTo(cx + 1, top + 7, cx - 4, top + 6, cx - 3, top + 2.5);
            p.cubicTo(cx - 2, top, cx + 2, top, cx + 3, top + 2.5);
            p.cubicTo(cx + 4, top + 6, cx - 1, top + 7, cx - 3.5, top + 10);
            // The colours alternate like a checkerboard: an odd c + r gives cool, an even one
            // gives warm.
            g.setPen(QPen((c + r) % 2 ? kCool : kWarm, 1.8, Qt::SolidLine, Qt::RoundCap));
            g.drawPath(p);
        }
}

void paintTreatment(QPainter& g) {
    // Fabric passing through a finishing bath.
    g.setPen(QPen(kInk, 1.5));
    g.setBrush(QColor(200, 228, 244));
    g.drawRect(QRectF(4, 16, 24, 12));
    g.setPen(QPen(kCool, 1.6, Qt::SolidLine, Qt::RoundCap));
    QPainterPath wave;
    wave.moveTo(5, 20);
    // Four quadratic segments, each 6 units wide, running from x 5 to 29. The control points
    // alternate between y 17 and y 23, so the surface rises, then dips, and so on.
    for (int i = 0; i < 4; ++i) wave.quadTo(8 + i * 6, 17 + (i % 2) * 6, 11 + i * 6, 20);
    g.drawPath(wave);
    g.setPen(QPen(kWarm, 1.8, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        QPainterPath steam;
        const double x = 10 + i * 6;
        steam.moveTo(x, 13);
        // Three wisps at x 10, 16 and 22 rise from just above the bath (y 13) to y 4.
        steam.cubicTo(x - 3, 10, x + 3, 8, x, 4);
        g.drawPath(steam);
    }
}

void paintCapture(QPainter& g) {
    g.setPen(QPen(kInk, 1.5));
    g.setBrush(QColor(190, 200, 214));
    g.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
    g.drawRect(QRectF(10, 5, 9, 4));
    g.setBrush(Qt::white);
    // The lens is a white disc of radius 6.5 with a cool centre of radius 3.5. The warm dot at the
    // top right is drawn after the pen is cleared, so it has no outline.
    g.drawEllipse(QPointF(16, 18), 6.5, 6.5);
    g.setBrush(kCool);
    g.drawEllipse(QPointF(16, 18), 3.5, 3.5);
    g.setBrush(kWarm);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QPointF(25, 13), 1.5, 1.5);
}

void paintFileManager(QPainter& g) {
    // Folder with a two-way arrow: open and save.
    g.setPen(QPen(kInk, 1.5));
    g.setBrush(QColor(246, 208, 120));
    QPolygonF folder{{3, 8}, {12, 8}, {14, 11}, {29, 11}, {29, 27}, {3, 27}};
    g.drawPolygon(folder);
    // Left arrow points up and right arrow points down.
    g.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawLine(QPointF(11, 16), QPointF(11, 24));
    g.drawPolyline(QPolygonF{{8, 19}, {11, 16}, {14, 19}});
    g.drawLine(QPointF(21, 16), QPointF(21, 24));
    g.drawPolyline(QPolygonF{{18, 21}, {21, 24}, {24, 21}});
}

void paintPrint(QPainter& g) {
    g.setPen(QPen(kInk, 1.5));
    g.setBrush(Qt::white);
    // The drawing order puts the upper sheet behind the printer body and the lower sheet in front
    // of it.
    g.drawRect(QRectF(9, 4, 14, 9));
    g.setBrush(QColor(190, 200, 214));
    g.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(9, 19, 14, 9));
    g.setPen(QPen(kInk, 1.0));
    g.drawLine(QPointF(11, 23), QPointF(21, 23));
    g.drawLine(QPointF(11, 25.5), QPointF(19, 25.5));
    g.setPen(Qt::NoPen);
    g.setBrush(kWarm);
    g.drawEllipse(QPointF(25, 16), 1.3, 1.3);
}

void paintFabric3D(QPainter& g) {
    // Two yarns as shaded tubes, one looping over the other, on a tilted ground.
    g.setPen(QPen(kInk, 1.2));
    g.setBrush(QColor(226, 231, 238));
    g.drawPolygon(QPolygonF{{2, 24}, {12, 29}, {30, 21}, {20, 16}});
    // tube strokes each path three times: first a wide darker stroke as the outline, then the
    // colour itself, narrower, on top, then a thin lighter line shifted up and to the left as a
    // highlight. Each stroke covers part of the one before, so this order is what makes the tube
    // look shaded.
    auto tube = [&g](const QPainterPath& path, const QColor& colour) {
        g.setBrush(Qt::NoBrush);
        g.setPen(QPen(colour.darker(150), 5.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawPath(path);
        g.setPen(QPen(colour, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawPath(path);
        g.setPen(QPen(colour.lighter(160), 1.2, Qt::SolidLine, Qt::RoundCap));
        g.drawPath(path.translated(-0.6, -0.6));
    };
    // The straight yarn is painted first so that the loop, painted after it, lies over it.
    QPainterPath under;
    under.moveTo(4, 15);
    under.cubicTo(11, 19, 20, 11, 28, 14);
    tube(under, kWarm);
    QPainterPath loop;
    loop.moveTo(10, 25);
    loop.cubicTo(9, 15, 12, 4, 17, 4);
    loop.cubicTo(23, 4, 24, 15, 21, 24);
    tube(loop, kCool);
}

} // namespace

QIcon commandIcon(CommandIcon which, int size) {
    QIcon icon;
    // Scales 1 and 2: with the default size of 32 the pixmaps are 32 and 64 pixels wide.
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // A new QPixmap has undefined content, so it is cleared to transparent before painting.
        pm.fill(Qt::transparent);
        QPainter g(&pm);
        g.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit drawing grid onto the pixmap. For example, size 24 at scale 2 gives 48
        // / 32 = 1.5.
        g.scale(size * scale / 32.0, size * scale / 32.0);
        switch (which) {
        case CommandIcon::Design:
            paintDesign(g);
            break;
        case CommandIcon::GuideBar:
            paintGuideBar(g);
            break;
        case CommandIcon::Simulation:
            paintSimulation(g);
            break;
        case CommandIcon::Treatment:
            paintTreatment(g);
            break;
        case CommandIcon::Capture:
            paintCapture(g);
            break;
        case CommandIcon::FileManager:
            paintFileManager(g);
            break;
        case CommandIcon::Print:
            paintPrint(g);
            break;
        case CommandIcon::Fabric3D:
            paintFabric3D(g);
            break;
        }
        // The painter must be ended before the pixmap is copied into the icon.
        g.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace kentra::ui
