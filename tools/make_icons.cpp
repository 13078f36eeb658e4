// Draws the application icon and the design file icon of packaging/linux/icons: one description
// of each picture, written out as SVG and painted with QPainter into the PNG sizes, so the two
// forms never drift apart.
// Usage: make_icons [OUTPUT_DIR]   (default: packaging/linux/icons of the source tree)
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Drawn on a 256 x 256 canvas.
struct Shape {
    // toPath reads this string and toSvg copies it unchanged into the d attribute, so both outputs
    // come from the same text. It must use single spaces between tokens and give each command
    // letter exactly one set of coordinates.
    std::string path; // SVG path data: M, L, C and Z with absolute coordinates
    QColor fill;      // invalid: no fill
    // This field only counts when fill is also valid. Both toSvg and toPng test the two colours
    // together before they make a gradient.
    QColor fill2;     // valid: a vertical gradient from fill to fill2
    QColor stroke;    // invalid: no stroke
    // The width is in canvas units. toPng raises it to at least one output pixel.
    double width = 0;
};

// %g prints up to six significant digits with no trailing zeros: 26.1 prints as "26.1" and 100 as
// "100". std::stod in toPath reads these forms back.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// x is a fraction of w around cx and y is a fraction of h below top. The path starts at the lower
// right, rises over the head at y = 0 and ends at the lower left without Z, so it is only stroked.
// With cx 94, top 46, w 58 and h 52 it starts at 120.1 103.2.
std::string loop(double cx, double top, double w, double h) {
    // One warp-knit loop: head over the needle, legs crossing at the neck.
    auto p = [&](double x, double y) { return num(cx + w * x) + " " + num(top + h * y); };
    return "M " + p(0.45, 1.1) + " C " + p(0.2, 0.85) + " " + p(-0.1, 0.75) + " " + p(-0.35, 0.5) + " C " +
           p(-0.6, 0.2) + " " + p(-0.25, 0) + " " + p(0, 0) + " C " + p(0.25, 0) + " " + p(0.6, 0.2) + " " +
           p(0.35, 0.5) + " C " + p(0.1, 0.75) + " " + p(-0.2, 0.85) + " " + p(-0.45, 1.1);
}

// The control points sit k from each corner, which is 0.5523 r from the ends of the arc: the usual
// cubic approximation of a quarter circle.
std::string roundRect(double x, double y, double w, double h, double r) {
    const double k = r * 0.4477; // a quarter circle as one cubic
    auto p = [](double a, double b) { return num(a) + " " + num(b); };
    return "M " + p(x + r, y) + " L " + p(x + w - r, y) + " C " + p(x + w - k, y) + " " + p(x + w, y + k) +
           " " + p(x + w, y + r) + " L " + p(x + w, y + h - r) + " C " + p(x + w, y + h - k) + " " +
           p(x + w - k, y + h) + " " + p(x + w - r, y + h) + " L " + p(x + r, y + h) + " C " +
           p(x + k, y + h) + " " + p(x, y + h - k) + " " + p(x, y + h - r) + " L " + p(x, y + r) + " C " +
           p(x, y + k) + " " + p(x + k, y) + " " + p(x + r, y) + " Z";
}

// With the radius equal to half the side, the straight runs have zero length and the four cubics
// form a circle.
std::string dot(double cx, double cy, double r) {
    return roundRect(cx - r, cy - r, 2 * r, 2 * r, r);
}

// fabric alternates kWarm and kCool. kPaper fills the folded corner of the design file icon.
const QColor kWarm(236, 142, 52), kCool(92, 178, 232), kPaper(226, 234, 246);

// Two wales of three loops each, the yarns swapping wales from course to course as tricot does.
void fabric(std::vector<Shape>& s, double x0, double y0, double scale, double stroke) {
    // Each loop reaches 1.1 h = 57.2 below its top and courses are 58 apart at scale 1, so the
    // legs end just above the next head.
    const double w = 58 * scale, h = 52 * scale;
    for (int course = 0; course < 3; ++course) {
        for (int wale = 0; wale < 2; ++wale) {
            // Wale 0 is centred at x0 + 34 * scale and wale 1 at x0 + 102 * scale.
            const double cx = x0 + (wale * 68 + 34) * scale, top = y0 + course * 58 * scale;
            // Course 0 gives warm then cool and course 1 gives cool then warm, so each colour
            // steps across one wale per course.
            const QColor c = (wale + course) % 2 ? kCool : kWarm;
            // Fill and fill2 stay invalid because the loop is an open path that is only stroked.
            s.push_back({loop(cx, top, w, h), {}, {}, c, stroke});
        }
    }
}

std::vector<Shape> applicationIcon() {
    // Shapes are painted in vector order, so the background goes first, then the dots, then the
    // loops on top.
    std::vector<Shape> s;
    s.push_back(
        {roundRect(16, 16, 224, 224, 44), QColor(44, 74, 122), QColor(22, 38, 70), QColor(14, 26, 50), 4});
    // Point paper behind the loops.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            s.push_back({dot(48 + i * 40, 48 + j * 40, 4), QColor(120, 146, 186), {}, {}, 0});
    // Scale 1 with stroke 15: the loops span about x 60 to 196 and y 46 to 219 of the 256 canvas.
    fabric(s, 60, 46, 1.0, 15);
    return s;
}

std::vector<Shape> designFileIcon() {
    // The sheet's outline cuts the corner along the diagonal from 168 16 to 216 64. The fold
    // triangle below shares that edge and lies inside it.
    std::vector<Shape> s;
    // A sheet with its top-right corner folded over.
    s.push_back({"M 48 16 L 168 16 L 216 64 L 216 240 L 48 240 Z", QColor(255, 255, 255),
                 QColor(230, 236, 246), QColor(90, 104, 130), 6});
    // The triangle is painted after the sheet, so kPaper covers the sheet's gradient in that
    // corner.
    s.push_back({"M 168 16 L 168 64 L 216 64 Z", kPaper, {}, QColor(90, 104, 130), 6});
    s.push_back({roundRect(70, 84, 124, 136, 14), QColor(44, 74, 122), QColor(22, 38, 70), {}, 0});
    // At scale 0.7 the loops are 40.6 wide and the wales 47.6 apart, which fits inside the 124 x
    // 136 panel added just before.
    fabric(s, 84, 92, 0.7, 10);
    return s;
}

// The parser only handles M, L, C, Z, single spaces and numbers. A command letter closes the
// previous command. A command with too few numbers is dropped, and numbers beyond the first set
// are ignored.
QPainterPath toPath(const std::string& d) {
    QPainterPath p;
    std::vector<double> v;
    char op = 0;
    size_t i = 0;
    // flush runs when the next letter arrives and once at the end, so the last command is not
    // lost.
    auto flush = [&] {
        if (op == 'M' && v.size() >= 2) p.moveTo(v[0], v[1]);
        if (op == 'L' && v.size() >= 2) p.lineTo(v[0], v[1]);
        if (op == 'C' && v.size() >= 6) p.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
        if (op == 'Z') p.closeSubpath();
        v.clear();
    };
    while (i < d.size()) {
        const char c = d[i];
        if (c == 'M' || c == 'L' || c == 'C' || c == 'Z') {
            flush();
            op = c;
            ++i;
        } else if (c == ' ') {
            ++i;
        } else {
            // Any other character must begin a number. stod reports how many characters it
            // consumed so the scan can continue from there.
            size_t used = 0;
            v.push_back(std::stod(d.substr(i), &used));
            i += used;
        }
    }
    flush();
    return p;
}

// QColor::name gives #rrggbb and drops alpha, which the shapes here leave opaque.
std::string hex(const QColor& c) {
    return c.name().toStdString();
}

// Gradients collect in defs while paths collect in body, so defs can come first. The ids g1, g2
// and so on follow shape order.
std::string toSvg(const std::vector<Shape>& shapes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    std::string defs;
    int gradients = 0;
    std::string body;
    for (const Shape& s : shapes) {
        std::string fill = "none";
        if (s.fill.isValid() && s.fill2.isValid()) {
            const std::string id = "g" + std::to_string(++gradients);
            // The coordinates are in the SVG default bounding-box units, so the gradient runs from
            // the shape's top to its bottom, as toPng does with boundingRect.
            defs += "  <linearGradient id=\"" + id +
                    "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
                    "<stop offset=\"0\" stop-color=\"" +
                    hex(s.fill) + "\"/><stop offset=\"1\" stop-color=\"" + hex(s.fill2) +
                    "\"/></linearGradient>\n";
            fill = "url(#" + id + ")";
        } else if (s.fill.isValid()) {
            fill = hex(s.fill);
        }
        body += "  <path d=\"" + s.path + "\" fill=\"" + fill + "\"";
        if (s.stroke.isValid())
            body += " stroke=\"" + hex(s.stroke) + "\" stroke-width=\"" + num(s.width) +
                    "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
        body += "/>\n";
    }
    // The defs element appears only when at least one shape has a gradient.
    if (!defs.empty()) out += " <defs>\n" + defs + " </defs>\n";
    return out + body + "</svg>\n";
}

QImage toPng(const std::vector<Shape>& shapes, int size) {
    // A premultiplied format filled with transparent leaves the area outside the shapes clear.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    // For a 16 px icon the factor is 0.0625, so all shape coordinates stay on the 256 canvas.
    g.scale(size / 256.0, size / 256.0);
    for (const Shape& s : shapes) {
        const QPainterPath p = toPath(s.path);
        if (s.fill.isValid() && s.fill2.isValid()) {
            const QRectF r = p.boundingRect();
            QLinearGradient grad(r.topLeft(), r.bottomLeft());
            grad.setColorAt(0, s.fill);
            grad.setColorAt(1, s.fill2);
            g.setBrush(grad);
        } else {
            g.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
        }
        // Small sizes keep their strokes at least one pixel wide, or the loops would vanish.
        const double minWidth = 256.0 / size;
        g.setPen(s.stroke.isValid()
                     ? QPen(s.stroke, std::max(s.width, minWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                     : QPen(Qt::NoPen));
        g.drawPath(p);
    }
    g.end();
    return img;
}

// The SVG is written first, then the nine PNG sizes named name-size.png. The first failure returns
// false and keeps the files already written.
bool writeIcon(const QString& dir, const QString& name, const std::vector<Shape>& shapes) {
    QFile svg(dir + "/" + name + ".svg");
    const std::string text = toSvg(shapes);
    // A short write counts as a failure, as does a failed open.
    if (!svg.open(QIODevice::WriteOnly) || svg.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return false;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        if (!toPng(shapes, size).save(dir + "/" + name + "-" + QString::number(size) + ".png")) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QStringLiteral(KENTRA_SOURCE_DIR "/packaging/linux/icons");
    // The || short-circuits, so the file icon is not attempted if the application icon fails.
    // Either failure gives exit code 1.
    if (!writeIcon(dir, QStringLiteral("com.brisel.Kentra"), applicationIcon()) ||
        !writeIcon(dir, QStringLiteral("application-x-kentra-design"), designFileIcon())) {
        std::fprintf(stderr, "make_icons: cannot write the icons into %s\n", dir.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
