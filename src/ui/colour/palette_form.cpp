/*
 * Implements the palette window: a grid of the edited 256-entry TPalette, boxes for the chosen,
 * background and cursor colours, and CMY, HLS and library panels opened by mode buttons, plus
 * chart and file-manager actions. Each change of an entry first stores the old entry for undo,
 * then emits paletteChanged with its index (-1 when the palette is replaced), which drives the
 * connected library and chart windows. Panels read the chosen entry in refreshPanel while
 * updating_ blocks their spin-box handlers, and they write back through writePanelColour. pending_
 * there turns a whole drag into a single undo step.
 */
#include "ui/colour/palette_form.h"

#include "ui/colour/dtp_color_library_form.h"

#include "core/colour/colour_chart.h"
#include "core/colour/colour_library.h"
#include "core/colour/user_color_library.h"
#include "platform/picture_qimage.h"
#include "ui/colour/color_chart_form.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/colour/nearest_colour_form.h"
#include "ui/colour/pfm_form.h"
#include "ui/colour/user_color_lib_form.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"
#include "ui/common/window_keeper.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

// Points at the live window. The constructor sets it, and the destructor clears it only while it
// still points at that instance.
TPaletteForm* PaletteForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {

// h is in degrees and l and s are fractions from 0 to 1, as the wheel passes them. The result is
// an opaque QRgb pixel.
QRgb hlsPixel(double h, double l, double s) {
    uint8_t r, g, b;
    HLS2RGB(h, l, s, r, g, b);
    return qRgb(r, g, b);
}

// Same stylesheet approach as the other colour boxes: the background comes from QColor::name(),
// with a thin dark border.
void setBox(QLabel* box, TColor colour) {
    box->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(toQColor(colour).name()));
}

// The object name identifies the box. Its colour is filled in later by setBox.
QLabel* makeBox(QWidget* parent, const char* name) {
    auto* box = new QLabel(parent);
    box->setObjectName(QLatin1String(name));
    box->setAutoFillBackground(true);
    return box;
}

// The classic 20 fixed colours of 8-bit displays at both ends, a 6 x 6 x 6 colour cube and a grey
// ramp between them.
TColor systemPaletteColour(int i) {
    static const TColor low[10] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                   0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6};
    static const TColor high[10] = {0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                    0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // Indices 0 to 9 and 246 to 255 are read directly from the two fixed tables.
    if (i < 10) return low[i];
    if (i >= 246) return high[i - 246];
    // Indices 10 to 225 walk a 6 x 6 x 6 cube with red varying fastest, each step adding 51. For
    // example, i = 10 gives k = 0, which is black, and i = 225 gives k = 215, so r = 5, g = 35 % 6
    // = 5 and b = 5, which is 255 in each channel.
    if (i < 226) {
        const int k = i - 10;
        const int r = k % 6, g = k / 6 % 6, b = k / 36;
        return RGB2TColor(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51));
    }
    // The 20 greys exclude pure black and white. i = 226 gives 1 * 255 / 21 = 12, and i = 245
    // gives 20 * 255 / 21 = 242.
    const int v = (i - 226 + 1) * 255 / 21;
    return RGB2TColor(uint8_t(v), uint8_t(v), uint8_t(v));
}

// Clicks on a colour box.
class BoxClick : public QObject {
public:
    // Parented to the box, so the filter is deleted together with it. That is why callers can
    // create it with new and keep no pointer.
    BoxClick(QWidget* box, std::function<void()> fn) : QObject(box), fn_(std::move(fn)) {
        box->installEventFilter(this);
        box->setCursor(Qt::PointingHandCursor);
    }
    // Only left presses are consumed and run the callback. Every other event still reaches the
    // box.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            fn_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> fn_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// CMY gauge

TCmyGauge::TCmyGauge(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    resize(22, kHeight);
    setCursor(Qt::SizeVerCursor);
}

void TCmyGauge::setValue(int v) {
    // Programmatic sets only store and repaint. They do not call OnChange, so the owner can update
    // the gauge without being called back.
    value_ = std::clamp(v, 0, 255);
    update();
}

void TCmyGauge::pointer(int y) {
    // Maps the pointer height to a value with the top at 255 and the bottom at 0, so the middle
    // row gives about 127. The inner clamp holds drags that leave the widget at the ends.
    const int v = std::clamp((kHeight - std::clamp(y, 0, kHeight)) * 255 / kHeight, 0, 255);
    // The gauge does not store this value itself. The owner routes it into the spin box, whose
    // change then sets the gauge through cmyChanged.
    if (OnChange) OnChange(v);
}

void TCmyGauge::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pointer(int(e->position().y()));
}

void TCmyGauge::mouseMoveEvent(QMouseEvent* e) {
    // buttons() is a bitmask of the buttons held down, which is what a drag needs; a move event
    // reports no single button of its own.
    if (e->buttons() & Qt::LeftButton) pointer(int(e->position().y()));
}

void TCmyGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // value_ from 0 to 255 is scaled to the current height and filled from the bottom up, the
    // inverse of pointer's mapping.
    const int h = value_ * height() / 255;
    p.fillRect(QRect(0, height() - h, width(), h), colour_);
    p.setPen(QColor(96, 96, 96));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------
// HLS wheel

namespace {
// The wheel's centre and the hue ring's inner and outer radii in pixels. Building, hit-testing and
// painting all share them.
constexpr int kCentre = 70;
constexpr int kInner = 56;
constexpr int kOuter = 70;
} // namespace

THlsWheel::THlsWheel(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    // The ring is drawn once here. Pixels with squared distance from the centre between 56² and
    // 70² get full-saturation, mid-lightness colour for their angle, and everything else stays
    // transparent.
    ring_ = QImage(kSize, kSize, QImage::Format_ARGB32);
    ring_.fill(Qt::transparent);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int dx = x - kCentre, dy = y - kCentre, d2 = dx * dx + dy * dy;
            if (d2 < kInner * kInner || d2 > kOuter * kOuter) continue;
            // dy is negated because image y grows downward, so hue runs counter-clockwise from the
            // right. A pixel straight above the centre gives 90, and negative angles are shifted
            // by 360.
            double a = std::atan2(-double(dy), double(dx)) * 180 / std::numbers::pi;
            ring_.setPixel(x, y, hlsPixel(a < 0 ? a + 360 : a, 0.5, 1));
        }
}

void THlsWheel::setValues(int h, int l, int s) {
    h_ = h, l_ = l, s_ = s;
    // The triangle image depends only on the hue, so it is rebuilt only when the hue changes.
    // Lightness and saturation changes only move the marker.
    if (triangleHue_ != h_) {
        triangleHue_ = h_;
        triangle_ = QImage(kSize, kSize, QImage::Format_ARGB32);
        triangle_.fill(Qt::transparent);
        for (int d = -48; d <= 48; ++d) {
            const int y = kCentre + d;
            // Each row starts at x = 42 and is q + 1 pixels wide. d = 0 gives q = 84 (x from 42 to
            // 126), and d = ±48 gives q = 0, a single pixel at each tip.
            const int q = (336 - 7 * std::abs(d)) / 4;
            // Lightness falls from 1 on the top row (d = -48) to 0 on the bottom row, while
            // saturation rises from 0 at the left to 1 at the row's end.
            const double light = (48.0 - d) / 96.0;
            for (int k = 0; k <= q; ++k)
                triangle_.setPixel(42 + k, y, hlsPixel(h_, light, q > 0 ? double(k) / q : 0));
        }
    }
    update();
}

bool THlsWheel::hueAt(QPoint p, int& h) {
    const int dx = p.x() - kCentre, dy = p.y() - kCentre, d2 = dx * dx + dy * dy;
    if (d2 < kInner * kInner || d2 > kOuter * kOuter) return false;
    // Counter-clockwise from the right, where the angle reads 360 rather than 0.
    const double a = 180 + std::atan2(double(dy), double(-dx)) * 180 / std::numbers::pi;
    // Checking against the ring: a point above the centre gives 180 + (-90) = 90 and one below
    // gives 270, matching the painted hues. The 360 at the right is clamped to 359.
    h = std::clamp(int(std::lround(a)), 0, 359);
    return true;
}

bool THlsWheel::lightSatAt(QPoint p, int& l, int& s) {
    const int dx = p.x() - kCentre, dy = p.y() - kCentre;
    // Only the inner disc counts. hueAt has already taken the ring, so callers try it first.
    if (dx * dx + dy * dy >= kInner * kInner) return false;
    const int q = (336 - 7 * std::abs(p.y() - 70)) / 4;
    // The inverse of the triangle's rows: y = 22 gives 100 and y = 118 gives 0, with points above
    // or below clamped. For example, y = 70 gives 50.
    l = std::clamp((118 - p.y()) * 100 / 96, 0, 100);
    // Saturation is the share of the row's width q. At y = 70, x = 84 gives 42 * 100 / 84 = 50,
    // and points beyond the triangle's edges clamp into 0 to 100.
    s = q == 0 ? 0 : std::clamp((p.x() - 42) * 100 / q, 0, 100);
    return true;
}

void THlsWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, ring_);
    p.drawImage(0, 0, triangle_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    const double a = h_ * std::numbers::pi / 180;
    p.setPen(QPen(Qt::black, 1.5));
    // The hue marker sits at radius 63, inside the ring's 56-to-70 band. Its y subtracts the sine
    // because screen y grows downward.
    p.drawEllipse(QPointF(kCentre + 63 * std::cos(a), kCentre - 63 * std::sin(a)), 3, 3);
    // The marker position inverts lightSatAt's mapping, so a value read from a click is drawn
    // where the click was.
    const int y = 118 - l_ * 96 / 100;
    const int q = (336 - 7 * std::abs(y - 70)) / 4;
    const double x = 42 + s_ * std::max(0, q) / 100.0;
    // A dark marker on light colours and a white one on dark colours, switching above lightness
    // 55.
    p.setPen(QPen(l_ > 55 ? Qt::black : Qt::white, 1.5));
    p.drawEllipse(QPointF(x, y), 3, 3);
}

void THlsWheel::mousePressEvent(QMouseEvent* e) {
    // The wheel only reports points. The owner's OnPointer decides whether a point is a hue or a
    // lightness and saturation pick.
    if (e->button() == Qt::LeftButton && OnPointer) OnPointer(e->position().toPoint());
}

void THlsWheel::mouseMoveEvent(QMouseEvent* e) {
    if ((e->buttons() & Qt::LeftButton) && OnPointer) OnPointer(e->position().toPoint());
}

// ---------------------------------------------------------------------------------------------
// The window

TPaletteForm::TPaletteForm(const ColourLibraries* libs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), libraries(libs) {
    PaletteForm = this;
    setObjectName(QStringLiteral("PaletteForm"));
    // The text table must be loaded before any text() call, including the title and the captions
    // of every build step.
    PaletteTable = loadTable("Palette");
    setWindowTitle(text(0));
    buildBase();
    buildCMYPanel();
    buildHLSPanel();
    buildLibraryPanel();
    applyInterfaceFont(this, app().interfaceFontName);
    // The palette is filled before the grid is pointed at it. refreshBoxes and placePanels need
    // the grid, the boxes and the panels built above.
    loadStartPalette();
    DIB256Palette->SetPalette(&palette);
    refreshBoxes();
    placePanels();
    move(20, 80);
}

TPaletteForm::~TPaletteForm() {
    // A later instance may have replaced the global, so only a pointer to this window is cleared.
    if (PaletteForm == this) PaletteForm = nullptr;
}

QString TPaletteForm::text(int index) const {
    return tableText(PaletteTable, index);
}

void TPaletteForm::defaultPalette(TPalette& p) {
    // Every entry is first filled from the built-in 256-colour layout.
    for (int i = 0; i < TPalette::kSize; ++i) {
        uint8_t r, g, b;
        TColor2RGB(systemPaletteColour(i), r, g, b);
        p.SetNormal(i, r, g, b);
    }
    // Entries 0 and 2 are then forced to black and entries 1 and 255 to white. Entry 1 is what the
    // background box shows.
    p.SetNormal(0, 0, 0, 0);
    p.SetNormal(1, 255, 255, 255);
    p.SetNormal(2, 0, 0, 0);
    p.SetNormal(255, 255, 255, 255);
}

void TPaletteForm::loadStartPalette() {
    // Falls back to the built-in palette whenever Textile.fcr in the colour folder does not load.
    if (!palette.LoadFromFile(ColourFolderPath(app().programDir, "Textile.fcr"))) defaultPalette(palette);
}

void TPaletteForm::buildBase() {
    DIB256Palette = new TDIB256Palette(this);
    DIB256Palette->setObjectName(QStringLiteral("DIB256Palette"));
    // Shows 7 columns by 4 rows. The width 16 + 7 * 22 = 170 ends before the colour boxes at x =
    // 180.
    DIB256Palette->SetColumns(7);
    DIB256Palette->SetRows(4);
    DIB256Palette->SetInset(2);
    DIB256Palette->setGeometry(4, 4, 16 + 7 * 22, 96);
    // A new choice also refreshes the open panel and the finder text. The other grid changes only
    // need the boxes redrawn.
    DIB256Palette->OnChoiceIndexChange = [this] { choiceChanged(); };
    DIB256Palette->OnUseColorChange = [this] { refreshBoxes(); };
    DIB256Palette->OnCursorIndexChange = [this] { refreshBoxes(); };
    DIB256Palette->OnColorChange = [this] { refreshBoxes(); };
    // Double-clicking accepts the dialog, which ends pickColour's modal loop with a chosen colour.
    DIB256Palette->OnDblClick = [this] { accept(); };
    // Drops on the grid are handled by this window's eventFilter rather than by the grid itself.
    DIB256Palette->setAcceptDrops(true);
    DIB256Palette->installEventFilter(this);

    FGColor = makeBox(this, "FGColor");
    FGColor->setGeometry(180, 4, 64, 26);
    FGColor->setToolTip(text(32));
    lbChoice = new QLabel(this);
    lbChoice->setObjectName(QStringLiteral("lbChoice"));
    lbChoice->setGeometry(180, 31, 30, 15);
    lbUseColor = new QLabel(this);
    lbUseColor->setObjectName(QStringLiteral("lbUseColor"));
    lbUseColor->setGeometry(214, 31, 30, 15);
    lbUseColor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BGColor = makeBox(this, "BGColor");
    BGColor->setGeometry(180, 50, 30, 30);
    BGColor->setToolTip(text(31));
    // Clicking the background box chooses entry 1, which is the background colour.
    new BoxClick(BGColor, [this] { DIB256Palette->SetChoiceIndex(1); });
    CursorColor = makeBox(this, "CursorColor");
    CursorColor->setGeometry(214, 50, 30, 30);
    CursorColor->setToolTip(text(33));
    lbCursor = new QLabel(this);
    lbCursor->setObjectName(QStringLiteral("lbCursor"));
    lbCursor->setGeometry(214, 81, 30, 15);
    lbCursor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto modeButton = [this](const char* name, const QString& caption, int x, int w) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setGeometry(x, 104, w, 22);
        return b;
    };
    // Four buttons open panels. sbFile opens the file manager instead and never stays highlighted.
    sbCMY = modeButton("sbCMY", text(1), 4, 44);
    sbHLS = modeButton("sbHLS", text(2), 52, 44);
    sbLibrary = modeButton("sbLibrary", text(3), 100, 52);
    sbChart = modeButton("sbChart", text(4), 156, 44);
    sbFile = modeButton("sbFile", text(5), 204, 40);
    connect(sbCMY, &QToolButton::clicked, this, [this] { sbModeClick(mdCMY); });
    connect(sbHLS, &QToolButton::clicked, this, [this] { sbModeClick(mdHLS); });
    connect(sbLibrary, &QToolButton::clicked, this, [this] { sbModeClick(mdLibrary); });
    connect(sbChart, &QToolButton::clicked, this, [this] { sbModeClick(mdChart); });
    connect(sbFile, &QToolButton::clicked, this, &TPaletteForm::sbFileClick);

    sbUndo = new QToolButton(this);
    sbUndo->setObjectName(QStringLiteral("sbUndo"));
    sbUndo->setText(text(6));
    sbUndo->setGeometry(4, 129, 70, 22);
    // Stays disabled until storeUndo records a first change.
    sbUndo->setEnabled(false);
    connect(sbUndo, &QToolButton::clicked, this, &TPaletteForm::sbUndoClick);
    BitBtnOK = new QPushButton(text(7), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setGeometry(174, 129, 70, 22);
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);

    ExitBar = new QLabel(this);
    ExitBar->setObjectName(QStringLiteral("ExitBar"));
    ExitBar->setGeometry(0, 153, kWidth, 5);
    ExitBar->setStyleSheet(QStringLiteral("background-color: #9a9a9a;"));
    // The thin bar under the buttons closes whichever panel is open.
    new BoxClick(ExitBar, [this] { closePanel(); });
    setModeButtonFrames();
}

void TPaletteForm::buildCMYPanel() {
    pnCMY = new QWidget(this);
    pnCMY->setObjectName(QStringLiteral("pnCMY"));
    static const QColor colours[3] = {QColor(0, 174, 239), QColor(236, 0, 140), QColor(255, 222, 0)};
    static const char* const letters[3] = {"C", "M", "Y"};
    // Three columns 46 pixels apart, each holding a letter, a gauge and a spin box.
    for (int i = 0; i < 3; ++i) {
        const int x = 8 + i * 46;
        auto* letter = new QLabel(QLatin1String(letters[i]), pnCMY);
        letter->setGeometry(x, 2, 40, 16);
        letter->setAlignment(Qt::AlignCenter);
        cmyGauge[size_t(i)] = new TCmyGauge(colours[i], pnCMY);
        cmyGauge[size_t(i)]->setObjectName(QStringLiteral("gauge%1").arg(QLatin1String(letters[i])));
        cmyGauge[size_t(i)]->setGeometry(x + 9, 20, 22, TCmyGauge::kHeight);
        seCMY[size_t(i)] = new TClampSpinEdit(0, 255, pnCMY);
        seCMY[size_t(i)]->setObjectName(QStringLiteral("se%1").arg(QLatin1String(letters[i])));
        seCMY[size_t(i)]->setGeometry(x - 2, 166, 46, 24);
        // A gauge drag only sets the spin box. Its valueChanged runs cmyChanged, which writes the
        // colour and sets all three gauges, so both widgets stay in step.
        cmyGauge[size_t(i)]->OnChange = [this, i](int v) { seCMY[size_t(i)]->setValue(v); };
        connect(seCMY[size_t(i)], &QSpinBox::valueChanged, this, [this] { cmyChanged(); });
    }
    cmyColor = makeBox(pnCMY, "cmyColor");
    cmyColor->setGeometry(152, 20, 88, 70);
    cmyStartColor = makeBox(pnCMY, "cmyStartColor");
    cmyStartColor->setGeometry(152, 96, 88, 64);
    // Clicking the start box restores the colour the entry had when the panel was last refreshed.
    new BoxClick(cmyStartColor, [this] { cmyStartColorClick(); });
}

void TPaletteForm::buildHLSPanel() {
    pnHLS = new QWidget(this);
    pnHLS->setObjectName(QStringLiteral("pnHLS"));
    HLSImage = new THlsWheel(pnHLS);
    HLSImage->setObjectName(QStringLiteral("HLSImage"));
    HLSImage->move(4, 6);
    // A ring hit changes the hue and keeps L and S. A hit inside the disc keeps the hue and sets L
    // and S. Points outside both are ignored.
    HLSImage->OnPointer = [this](QPoint p) {
        int h, l, s;
        if (THlsWheel::hueAt(p, h))
            setHLS(h, seL->value(), seS->value());
        else if (THlsWheel::lightSatAt(p, l, s))
            setHLS(seH->value(), l, s);
    };
    // H runs from 0 to 359, and L and S from 0 to 100. Every edit goes through hlsChanged.
    auto spin = [this](const char* name, const char* letter, int hi, int y) {
        auto* label = new QLabel(QLatin1String(letter), pnHLS);
        label->setGeometry(152, y, 14, 24);
        auto* e = new TClampSpinEdit(0, hi, pnHLS);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(168, y, 72, 24);
        connect(e, &QSpinBox::valueChanged, this, [this] { hlsChanged(); });
        return e;
    };
    seH = spin("seH", "H", 359, 6);
    seL = spin("seL", "L", 100, 34);
    seS = spin("seS", "S", 100, 62);
    hlsColor = makeBox(pnHLS, "hlsColor");
    hlsColor->setGeometry(152, 92, 88, 30);
    hlsStartColor = makeBox(pnHLS, "hlsStartColor");
    hlsStartColor->setGeometry(152, 124, 88, 22);
    new BoxClick(hlsStartColor, [this] { hlsStartColorClick(); });
}

void TPaletteForm::buildLibraryPanel() {
    pnLibrary = new QWidget(this);
    pnLibrary->setObjectName(QStringLiteral("pnLibrary"));
    libraryButtons = new QButtonGroup(this);
    // Book colours are labelled by entry 34: the older entry 17 carries a trade name.
    const int captions[7] = {11, 12, 13, 14, 15, 16, 34};
    // Two buttons per row: i % 2 picks the column and i / 2 the row, so the seventh button sits
    // alone on the fourth row. Each button's group id is its index, which selectLibrary takes as
    // the library choice.
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(text(captions[i]), pnLibrary);
        b->setObjectName(QStringLiteral("btLibrary%1").arg(i));
        b->setCheckable(true);
        b->setGeometry(4 + (i % 2) * 121, 4 + (i / 2) * 23, 119, 22);
        libraryButtons->addButton(b, i);
        btLibrary[size_t(i)] = b;
    }
    btLibrary[lcColorGuide]->setChecked(true);
    // idClicked fires only for user clicks, so the setChecked calls in selectLibrary cause no
    // re-entry.
    connect(libraryButtons, &QButtonGroup::idClicked, this, &TPaletteForm::selectLibrary);
    btSpecialSearch = new QPushButton(text(8), pnLibrary);
    btSpecialSearch->setObjectName(QStringLiteral("btSpecialSearch"));
    btSpecialSearch->setGeometry(125, 73, 119, 22);
    connect(btSpecialSearch, &QPushButton::clicked, this, &TPaletteForm::btSpecialSearchClick);

    auto* lbCode = new QLabel(text(22), pnLibrary);
    lbCode->setGeometry(4, 102, 40, 22);
    edCode = new QLineEdit(pnLibrary);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setGeometry(46, 102, 72, 22);
    connect(edCode, &QLineEdit::textChanged, this, &TPaletteForm::edCodeChange);
    lbSwatch = makeBox(pnLibrary, "lbSwatch");
    lbSwatch->setGeometry(121, 102, 22, 22);
    btLibraryOK = new QPushButton(text(21), pnLibrary);
    btLibraryOK->setObjectName(QStringLiteral("btLibraryOK"));
    btLibraryOK->setGeometry(146, 102, 42, 22);
    connect(btLibraryOK, &QPushButton::clicked, this, &TPaletteForm::btLibraryOKClick);
    btNearest = new QPushButton(text(35), pnLibrary);
    btNearest->setObjectName(QStringLiteral("btNearest"));
    btNearest->setGeometry(191, 102, 53, 22);
    connect(btNearest, &QPushButton::clicked, this, &TPaletteForm::btNearestClick);

    auto* lbLocation = new QLabel(text(23), pnLibrary);
    lbLocation->setGeometry(4, 128, 54, 22);
    edLocation = new QLineEdit(pnLibrary);
    edLocation->setObjectName(QStringLiteral("edLocation"));
    edLocation->setGeometry(60, 128, 156, 22);
    // The location starts at the program's colour folder.
    edLocation->setText(pathText(ColourFolderPath(app().programDir, "")));
    btBrowse = new QToolButton(pnLibrary);
    btBrowse->setText(QStringLiteral("..."));
    btBrowse->setGeometry(220, 128, 24, 22);
    connect(btBrowse, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, text(23), edLocation->text());
        // A cancelled folder dialog returns an empty string, which leaves the location unchanged.
        if (!folder.isEmpty()) edLocation->setText(folder);
    });
    cbSubDirectory = new QCheckBox(text(24), pnLibrary);
    cbSubDirectory->setGeometry(60, 152, 184, 20);

    btDisplayLibrary = new QPushButton(text(18), pnLibrary);
    btDisplayLibrary->setObjectName(QStringLiteral("btDisplayLibrary"));
    btDisplayLibrary->setGeometry(4, 176, 240, 22);
    connect(btDisplayLibrary, &QPushButton::clicked, this, &TPaletteForm::btDisplayLibraryClick);
    btToLibrary = new QPushButton(text(19), pnLibrary);
    btToLibrary->setObjectName(QStringLiteral("btToLibrary"));
    btToLibrary->setGeometry(4, 201, 128, 22);
    connect(btToLibrary, &QPushButton::clicked, this, &TPaletteForm::btToLibraryClick);
    btToPT = new QPushButton(text(20), pnLibrary);
    btToPT->setObjectName(QStringLiteral("btToPT"));
    btToPT->setGeometry(136, 201, 108, 22);
    connect(btToPT, &QPushButton::clicked, this, &TPaletteForm::btToPTClick);

    // Two tabs: a finder label that names the library colour nearest the chosen entry, and the
    // chip-sheet printing controls.
    pcLibrary = new QTabWidget(pnLibrary);
    pcLibrary->setObjectName(QStringLiteral("pcLibrary"));
    pcLibrary->setGeometry(4, 227, 240, 80);
    auto* finder = new QWidget;
    lbFinder = new QLabel(finder);
    lbFinder->setObjectName(QStringLiteral("lbFinder"));
    lbFinder->setGeometry(6, 6, 224, 36);
    lbFinder->setWordWrap(true);
    lbFinder->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    pcLibrary->addTab(finder, text(25));
    auto* print = new QWidget;
    rbSmall = new QRadioButton(text(27), print);
    rbSmall->setGeometry(4, 2, 62, 20);
    rbSmall->setChecked(true);
    rbLarge = new QRadioButton(text(28), print);
    rbLarge->setGeometry(4, 24, 62, 20);
    auto* lbStart = new QLabel(text(29), print);
    lbStart->setGeometry(66, 2, 66, 20);
    seStartPage = new TClampSpinEdit(1, 9999, print);
    seStartPage->setObjectName(QStringLiteral("seStartPage"));
    seStartPage->setGeometry(132, 1, 52, 22);
    auto* lbPages = new QLabel(text(30), print);
    lbPages->setGeometry(66, 25, 66, 20);
    sePages = new TClampSpinEdit(1, 9999, print);
    sePages->setObjectName(QStringLiteral("sePages"));
    sePages->setGeometry(132, 24, 52, 22);
    btPrint = new QPushButton(text(26), print);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrint->setGeometry(188, 1, 44, 45);
    connect(btPrint, &QPushButton::clicked, this, &TPaletteForm::btPrintClick);
    pcLibrary->addTab(print, text(26));

    // An overlay covering the panel from y = 98 downwards. It fills its background so the widgets
    // beneath do not show through, and stays hidden until btSpecialSearchClick.
    pnSpecial = new QWidget(pnLibrary);
    pnSpecial->setObjectName(QStringLiteral("pnSpecial"));
    pnSpecial->setGeometry(0, 98, kWidth, 172);
    pnSpecial->setAutoFillBackground(true);
    auto* title = new QLabel(text(8), pnSpecial);
    title->setGeometry(4, 4, 240, 20);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* lbSpecialCode = new QLabel(text(22), pnSpecial);
    lbSpecialCode->setGeometry(4, 30, 40, 22);
    edSpecialCode = new QLineEdit(pnSpecial);
    edSpecialCode->setObjectName(QStringLiteral("edSpecialCode"));
    edSpecialCode->setGeometry(46, 30, 136, 22);
    connect(edSpecialCode, &QLineEdit::textChanged, this, &TPaletteForm::edSpecialCodeChange);
    lbSpecialResult = new QLabel(pnSpecial);
    lbSpecialResult->setObjectName(QStringLiteral("lbSpecialResult"));
    lbSpecialResult->setGeometry(46, 56, 136, 20);
    lbSpecialSwatch = makeBox(pnSpecial, "lbSpecialSwatch");
    lbSpecialSwatch->setGeometry(46, 80, 136, 60);
    btSpecialOK = new QPushButton(text(21), pnSpecial);
    btSpecialOK->setObjectName(QStringLiteral("btSpecialOK"));
    btSpecialOK->setGeometry(186, 30, 58, 22);
    connect(btSpecialOK, &QPushButton::clicked, this, &TPaletteForm::btSpecialOKClick);
    pnSpecial->hide();
    // Runs last because it touches edCode, pnSpecial, pcLibrary, btPrint and the location
    // controls, which are all built above.
    selectLibrary(lcColorGuide);
}

// ---------------------------------------------------------------------------------------------
// Panels

void TPaletteForm::placePanels() {
    // Only the current mode's panel is shown. Chart mode and no mode both leave a panel height of
    // 0, so the window shrinks to its base part.
    int panel = 0;
    pnCMY->setVisible(mode_ == mdCMY);
    pnHLS->setVisible(mode_ == mdHLS);
    pnLibrary->setVisible(mode_ == mdLibrary);
    if (mode_ == mdCMY) panel = kCmyPanelHeight;
    if (mode_ == mdHLS) panel = kHlsPanelHeight;
    if (mode_ == mdLibrary) panel = specialShown_ ? kSpecialLibraryHeight : kLibraryPanelHeight;
    // All panels share one rectangle below the base, and the window is given a fixed size to
    // match.
    for (QWidget* w : {pnCMY, pnHLS, pnLibrary}) w->setGeometry(0, kBaseHeight, kWidth, panel);
    setFixedSize(kWidth, kBaseHeight + panel);
    setModeButtonFrames();
}

void TPaletteForm::setModeButtonFrames() {
    const std::pair<QToolButton*, int> buttons[] = {
        {sbCMY, mdCMY}, {sbHLS, mdHLS}, {sbLibrary, mdLibrary}, {sbChart, mdChart}, {sbFile, -1}};
    // The button whose mode equals mode_ gets a red border and a tinted background, and the others
    // are drawn plain.
    for (const auto& [b, m] : buttons) {
        const bool open = m == mode_;
        b->setStyleSheet(QStringLiteral("QToolButton { border: 2px solid %1; background: %2; }")
                             .arg(open ? QStringLiteral("#d00000") : QStringLiteral("white"),
                                  open ? QStringLiteral("#f4e4e4") : QStringLiteral("#e6e6e6")));
    }
}

void TPaletteForm::closePanel() {
    // The library window belongs to the library panel, so it is hidden whenever that panel closes.
    if (mode_ == mdLibrary && ColorLibraryForm) ColorLibraryForm->hide();
    if (mode_ == mdChart && ColorChartForm) {
        mode_ = mdNone; // the chart's hiding must not close the panel twice
        ColorChartForm->hide();
    }
    mode_ = mdNone;
    placePanels();
}

void TPaletteForm::sbModeClick(int m) {
    // Clicking the open mode's button closes it again. Any other button first closes the current
    // panel, then opens its own.
    const bool wasOpen = mode_ == m;
    closePanel();
    if (wasOpen) return;
    mode_ = m;
    // Cleared so that the first edit in the newly opened panel records its own undo step.
    pending_ = false;
    refreshPanel();
    placePanels();
    if (m == mdChart && ColorChartForm) {
        // Placed beside the palette only when it was hidden, so a window the user has moved keeps
        // its position.
        if (!ColorChartForm->isVisible()) placeBeside(ColorChartForm, this);
        ColorChartForm->show();
    }
    if (m == mdLibrary && libraryChoice_ == lcColorGuide && ColorLibraryForm) {
        ColorLibraryForm->SetViewKind(TColorLibraryForm::vwPalette);
        if (!ColorLibraryForm->isVisible()) placeBeside(ColorLibraryForm, this);
        ColorLibraryForm->show();
    }
}

void TPaletteForm::chartClosed() {
    // Runs when the chart window is hidden. It acts only while chart mode is open, which is why
    // closePanel leaves chart mode before hiding the chart.
    if (mode_ != mdChart) return;
    mode_ = mdNone;
    placePanels();
}

void TPaletteForm::showPalette() {
    closePanel();
    DIB256Palette->SetPalette(&palette);
    // The CMY spin boxes and gauges are zeroed for display only. refreshPanel sets them again when
    // that panel opens.
    for (TClampSpinEdit* e : seCMY) e->showValue(0);
    for (TCmyGauge* g : cmyGauge) g->setValue(0);
    refreshBoxes();
}

bool TPaletteForm::pickColour(QWidget* caller, uint32_t& colour, bool preselect) {
    // Showing and hiding once runs showPalette's refresh and layout before the window is placed
    // and run modally below.
    show();
    showPalette();
    hide();
    // Only entries 2 to 251 are searched, comparing the low 24 bits. The first match becomes the
    // choice, and without a match the choice stays as it was.
    if (preselect)
        for (int i = 2; i <= 251; ++i)
            if ((palette.GetColor(i) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) {
                DIB256Palette->SetChoiceIndex(i);
                break;
            }
    // Opens 8 pixels to the right of the caller's top-right corner, or to the left of the caller's
    // window when it would pass the screen's right edge.
    if (caller) {
        const QPoint at = caller->mapToGlobal(QPoint(caller->width(), 0));
        move(at.x() + 8, at.y());
        // No room on the right: beside the caller's left edge instead, so it stays in view.
        const QScreen* screen = QGuiApplication::screenAt(at);
        if (screen && at.x() + 8 + frameGeometry().width() > screen->availableGeometry().right()) {
            const QPoint left = caller->window()->mapToGlobal(QPoint(0, 0));
            move(left.x() - frameGeometry().width() - 8, at.y());
        }
    }
    // The library windows feed the palette: while it is modal they are its children, so they
    // take clicks; afterwards they belong to the main window again.
    const auto owners = adoptHelpers();
    raise();
    // Modal until OK, a double-click in the grid or a close. The helper windows are handed back to
    // their owners whatever the result.
    const int result = exec();
    moveHelpers(owners, false);
    // On cancel the colour argument is left untouched.
    if (result != QDialog::Accepted) return false;
    colour = foregroundColour();
    return true;
}

std::vector<std::pair<QWidget*, QWidget*>> TPaletteForm::adoptHelpers() {
    std::vector<std::pair<QWidget*, QWidget*>> owners;
    // Records only helper windows that exist and are not already children, so moveHelpers can hand
    // each back to the owner it had before.
    for (QWidget* w : std::initializer_list<QWidget*>{ColorLibraryForm, ColorChartForm, UserColorLibForm})
        if (w && w->parentWidget() != this) owners.emplace_back(w, w->parentWidget());
    moveHelpers(owners, true);
    return owners;
}

void TPaletteForm::moveHelpers(const std::vector<std::pair<QWidget*, QWidget*>>& owners, bool toPalette) {
    for (const auto& [w, owner] : owners) {
        const bool shown = w->isVisible();
        const QPoint at = w->pos();
        // Changing a widget's parent hides it, so position and visibility are saved first and
        // restored afterwards. The window flags are passed along so each stays a separate window.
        w->setParent(toPalette ? this : owner, w->windowFlags());
        w->move(at);
        if (shown) w->show();
    }
}

int TPaletteForm::choiceIndex() const {
    return DIB256Palette->ChoiceIndex();
}

TColor TPaletteForm::foregroundColour() const {
    return DIB256Palette->GetFGColor();
}

void TPaletteForm::putEntries(const std::vector<std::pair<int, TColorData>>& entries) {
    for (const auto& [index, entry] : entries) {
        // Each entry gets its own undo record and its own paletteChanged signal, so undo steps
        // back one entry at a time.
        storeUndo(index);
        DIB256Palette->SetColorData(index, entry);
        emit paletteChanged(index);
    }
    // Resetting pending_ makes the next panel drag start a new undo step instead of merging into
    // these entries.
    pending_ = false;
    refreshBoxes();
    refreshPanel();
}

void TPaletteForm::paletteReplaced() {
    // The file manager replaced the palette contents, so the grid is pointed at it again and -1
    // tells listeners that every entry may have changed.
    DIB256Palette->SetPalette(&palette);
    pending_ = false;
    refreshBoxes();
    refreshPanel();
    emit paletteChanged(-1);
}

void TPaletteForm::dropUserColours(int entry, int top, int left, int bottom, int right) {
    // Ignored without the user library window. Otherwise the dragged cell rectangle selects that
    // window's colours, and placeUserColours turns them, the drop entry and the library's file
    // name into entries that go through putEntries.
    if (!UserColorLibForm) return;
    const auto& colours = UserColorLibForm->colours;
    putEntries(placeUserColours(colours, selectionColours(top, left, bottom, right, int(colours.size())),
                                entry, pathBytes(UserColorLibForm->fileName())));
}

void TPaletteForm::sbFileClick() {
    closePanel();
    // The manager keeps its own folder, so the program's current folder needs no restoring.
    makeFileManager()->exec();
}

std::unique_ptr<TPFMForm> TPaletteForm::makeFileManager() {
    // Returned as a unique_ptr, so the dialog is destroyed as soon as sbFileClick's exec returns.
    // Its paletteReplaced signal reaches this window meanwhile.
    auto manager = std::make_unique<TPFMForm>(palette, libraries, this);
    connect(manager.get(), &TPFMForm::paletteReplaced, this, &TPaletteForm::paletteReplaced);
    return manager;
}

void TPaletteForm::connectLibraryWindows() {
    // Each window is connected only if it exists. UniqueConnection makes calling this again
    // harmless.
    if (ColorLibraryForm) connectLibraryWindow(ColorLibraryForm);
    if (ColorChartForm) connectLibraryWindow(ColorChartForm);
    if (UserColorLibForm) connectLibraryWindow(UserColorLibForm);
    if (DTPColorLibraryForm) connectLibraryWindow(DTPColorLibraryForm);
}

void TPaletteForm::connectLibraryWindow(TColorLibraryForm* form) {
    form->setPaletteGrid(DIB256Palette);
    // The library window redraws on every palette change, and an entry it chooses replaces the
    // chosen palette entry.
    connect(this, &TPaletteForm::paletteChanged, form, &TColorLibraryForm::refreshPalette,
            Qt::UniqueConnection);
    connect(form, &TColorLibraryForm::entryChosen, this, &TPaletteForm::putChosenEntry, Qt::UniqueConnection);
}

void TPaletteForm::connectLibraryWindow(TColorChartForm* form) {
    form->setPaletteGrid(DIB256Palette);
    connect(this, &TPaletteForm::paletteChanged, form, &TColorChartForm::refreshChart, Qt::UniqueConnection);
    // The chart reports its hiding so that chart mode ends with it.
    connect(form, &TColorChartForm::chartHidden, this, &TPaletteForm::chartClosed, Qt::UniqueConnection);
}

void TPaletteForm::connectLibraryWindow(TUserColorLibForm* form) {
    form->setPaletteGrid(DIB256Palette);
    connect(form, &TUserColorLibForm::entryChosen, this, &TPaletteForm::putChosenEntry, Qt::UniqueConnection);
    connect(form, &TUserColorLibForm::entriesChosen, this, &TPaletteForm::putEntries, Qt::UniqueConnection);
    connect(form, &TUserColorLibForm::libraryFileChanged, this, &TPaletteForm::setUserLibraryLocation,
            Qt::UniqueConnection);
    // The library window read its first file while it was created.
    if (!form->fileName().isEmpty()) setUserLibraryLocation(form->fileName());
}

void TPaletteForm::connectLibraryWindow(TDTPColorLibraryForm* form) {
    form->setPaletteGrid(DIB256Palette);
    connect(form, &TDTPColorLibraryForm::entryChosen, this, &TPaletteForm::putChosenEntry,
            Qt::UniqueConnection);
    connect(form, &TDTPColorLibraryForm::entriesChosen, this, &TPaletteForm::putEntries,
            Qt::UniqueConnection);
}

void TPaletteForm::setUserLibraryLocation(const QString& path) {
    if (edLocation) edLocation->setText(path);
}

bool TPaletteForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DIB256Palette) {
        const auto mime = QLatin1String(kUserColourMime);
        // Enter and move are accepted only for the user-colour format, and only while the user
        // library window exists to supply the colours.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (e->mimeData()->hasFormat(mime) && UserColorLibForm) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            // The payload is four comma-separated numbers read as top, left, bottom and right, so
            // "1,2,3,4" gives top 1 and right 4. Any other count falls through to the default
            // handling.
            const QList<QByteArray> parts = e->mimeData()->data(mime).split(',');
            if (parts.size() == 4) {
                dropUserColours(DIB256Palette->entryAt(e->position().toPoint()), parts[0].toInt(),
                                parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
                e->acceptProposedAction();
                return true;
            }
        }
    }
    // Every event not handled above is passed on to the base class unchanged.
    return QDialog::eventFilter(watched, event);
}

void TPaletteForm::closeEvent(QCloseEvent* event) {
    // Closing the window also closes the open panel, which hides its library or chart window.
    closePanel();
    QDialog::closeEvent(event);
}

TColor TPaletteForm::chosenColour() const {
    const int choice = DIB256Palette->ChoiceIndex();
    // Choices 0 and 1 both report entry 1, the background. For example, a choice of 0 shows the
    // colour of entry 1.
    return choice < 2 ? palette.GetColor(1) : palette.GetColor(choice);
}

void TPaletteForm::refreshBoxes() {
    const int choice = DIB256Palette->ChoiceIndex();
    setBox(FGColor, chosenColour());
    setBox(BGColor, palette.GetColor(1));
    setBox(CursorColor, DIB256Palette->GetCursorColor());
    // The numbers shown are indices minus one, so entry 1 reads 0 and entry 255 reads 254.
    lbChoice->setText(QString::number(choice - 1));
    lbUseColor->setText(QString::number(palette.useColor - 1));
    lbCursor->setText(QString::number(DIB256Palette->CursorIndex() - 1));
    // Emitted on every refresh. The nearest-colour window follows this signal while it is open.
    emit chosenColourChanged(chosenColour());
}

void TPaletteForm::choiceChanged() {
    // A new choice ends the current drag's undo step.
    pending_ = false;
    refreshBoxes();
    refreshPanel();
    // Scrolls the open library window to the newly chosen palette entry.
    if (mode_ == mdLibrary && ColorLibraryForm && ColorLibraryForm->isVisible())
        ColorLibraryForm->showPaletteRow(DIB256Palette->ChoiceIndex());
    updateFinder();
}

void TPaletteForm::refreshPanel() {
    const TColor c = palette.GetColor(DIB256Palette->ChoiceIndex());
    // While updating_ is set, the spin boxes' change handlers return early, so showing the entry's
    // values never writes them back.
    updating_ = true;
    if (mode_ == mdCMY) {
        uint8_t r, g, b;
        TColor2RGB(c, r, g, b);
        // CMY is the complement of RGB: (255, 128, 0) shows as C 0, M 127, Y 255.
        const int v[3] = {255 - r, 255 - g, 255 - b};
        for (int i = 0; i < 3; ++i) {
            seCMY[size_t(i)]->showValue(v[i]);
            cmyGauge[size_t(i)]->setValue(v[i]);
        }
        // Remembered for the start box, whose click restores this colour.
        startColour_ = c;
        setBox(cmyColor, c);
        setBox(cmyStartColor, c);
    } else if (mode_ == mdHLS) {
        double H, L, S;
        TColor2HLS(c, H, L, S);
        const int l = int(std::lround(L * 100));
        const int s = int(std::lround(S * 100));
        // A grey (s = 0) or a colour without a hue keeps the previous hue_, so the wheel marker
        // does not jump while greys are edited.
        if (s > 0 && H != kNoHue) hue_ = std::clamp(int(std::lround(H)), 0, 359);
        seH->showValue(hue_);
        seL->showValue(l);
        seS->showValue(s > 0 ? s : 0);
        HLSImage->setValues(hue_, l, s > 0 ? s : 0);
        startColour_ = c;
        setBox(hlsColor, c);
        setBox(hlsStartColor, c);
    }
    updating_ = false;
}

void TPaletteForm::storeUndo(int index) {
    // Saves the entry's index and its data from before the change. sbUndoClick restores these
    // pairs last first.
    undo_.emplace_back(index, palette.GetColorData(index));
    sbUndo->setEnabled(true);
}

void TPaletteForm::writePanelColour(TColor colour) {
    const int choice = DIB256Palette->ChoiceIndex();
    // Only the first write since pending_ was cleared stores undo data. The later writes of the
    // same drag overwrite the entry without adding records.
    if (!pending_) {
        storeUndo(choice);
        pending_ = true;
    }
    uint8_t r, g, b;
    TColor2RGB(colour, r, g, b);
    DIB256Palette->SetNormal(choice, r, g, b);
    refreshBoxes();
    // Shows the written colour in the cursor box as well, replacing what refreshBoxes just drew
    // there.
    setBox(CursorColor, colour);
    emit paletteChanged(choice);
}

void TPaletteForm::setCMY(int c, int m, int y) {
    // setValue runs cmyChanged once per box, writing the entry each time. pending_ keeps these
    // writes to a single undo record.
    seCMY[0]->setValue(c);
    seCMY[1]->setValue(m);
    seCMY[2]->setValue(y);
}

void TPaletteForm::cmyChanged() {
    if (updating_) return;
    const int c = std::clamp(seCMY[0]->value(), 0, 255);
    const int m = std::clamp(seCMY[1]->value(), 0, 255);
    const int y = std::clamp(seCMY[2]->value(), 0, 255);
    cmyGauge[0]->setValue(c);
    cmyGauge[1]->setValue(m);
    cmyGauge[2]->setValue(y);
    // The inverse of refreshPanel's complement, so C = M = Y = 0 gives white.
    const TColor colour = RGB2TColor(uint8_t(255 - c), uint8_t(255 - m), uint8_t(255 - y));
    writePanelColour(colour);
    setBox(cmyColor, colour);
}

void TPaletteForm::cmyStartColorClick() {
    uint8_t r, g, b;
    TColor2RGB(startColour_, r, g, b);
    // The values are shown under updating_ and then written once by the single cmyChanged call
    // below.
    updating_ = true;
    seCMY[0]->showValue(255 - r);
    seCMY[1]->showValue(255 - g);
    seCMY[2]->showValue(255 - b);
    updating_ = false;
    cmyChanged();
}

void TPaletteForm::setHLS(int h, int l, int s) {
    // updating_ holds back the three valueChanged handlers, so hlsChanged below writes the colour
    // exactly once.
    updating_ = true;
    seH->setValue(h);
    seL->setValue(l);
    seS->setValue(s);
    updating_ = false;
    hlsChanged();
}

void TPaletteForm::hlsChanged() {
    if (updating_) return;
    const int h = seH->value(), l = seL->value(), s = seS->value();
    // Stored even at zero saturation, so refreshPanel can keep it for later greys.
    hue_ = h;
    HLSImage->setValues(h, l, s);
    const TColor colour = HLS2TColor(h, l / 100.0, s / 100.0);
    writePanelColour(colour);
    setBox(hlsColor, colour);
}

void TPaletteForm::hlsStartColorClick() {
    double H, L, S;
    TColor2HLS(startColour_, H, L, S);
    const int s = int(std::lround(S * 100));
    // A grey start colour keeps the current hue instead of resetting it to 0.
    setHLS(s > 0 && H != kNoHue ? int(std::lround(H)) : hue_, int(std::lround(L * 100)), s);
}

void TPaletteForm::sbUndoClick() {
    if (undo_.empty()) return;
    // The pair is copied before pop_back, which destroys the stack's own element.
    auto [index, entry] = undo_.back();
    undo_.pop_back();
    sbUndo->setEnabled(!undo_.empty());
    // Writes straight into the palette without storing undo data, so undo has no redo.
    palette.SetColorData(index, entry);
    pending_ = false;
    // Moving the choice to the restored entry, or calling choiceChanged when it is already chosen,
    // refreshes the boxes, panel and finder for that entry.
    if (DIB256Palette->ChoiceIndex() != index)
        DIB256Palette->SetChoiceIndex(index);
    else
        choiceChanged();
    DIB256Palette->update();
    // The panel's current-colour box also shows the restored colour.
    if (mode_ == mdCMY) setBox(cmyColor, palette.GetColor(index));
    if (mode_ == mdHLS) setBox(hlsColor, palette.GetColor(index));
    refreshBoxes();
    emit paletteChanged(index);
}

void TPaletteForm::putChosenEntry(const TColorData& entry) {
    const int choice = DIB256Palette->ChoiceIndex();
    storeUndo(choice);
    // The whole entry, including its library data, replaces the chosen entry, and the change can
    // be undone.
    DIB256Palette->SetColorData(choice, entry);
    pending_ = false;
    refreshBoxes();
    refreshPanel();
    emit paletteChanged(choice);
}

// ---------------------------------------------------------------------------------------------
// Library panel

void TPaletteForm::selectLibrary(int choice) {
    // Out-of-range ids are clamped into 0 to lcBook, and the matching button is checked to agree.
    libraryChoice_ = std::clamp(choice, 0, int(lcBook));
    if (QAbstractButton* b = libraryButtons->button(libraryChoice_)) b->setChecked(true);
    specialShown_ = false;
    pnSpecial->hide();
    pcLibrary->show();
    {
        // Blocks textChanged while the mask and text are reset, so edCodeChange does not run on a
        // half-set field.
        const QSignalBlocker block(edCode);
        // The printer and CV textile codes get fixed digit masks with '_' as the blank. Other
        // libraries accept free text.
        edCode->setInputMask(libraryChoice_ == lcPrinter     ? QStringLiteral("00-00:00;_")
                             : libraryChoice_ == lcCvTextile ? QStringLiteral("00-0000;_")
                                                             : QString());
        edCode->clear();
    }
    // The code field works only for choices from lcPrinter onwards, relying on the order of the lc
    // values.
    edCode->setEnabled(libraryChoice_ >= lcPrinter);
    if (libraryChoice_ == lcDtp || libraryChoice_ == lcBook) {
        const int bookMode =
            libraryChoice_ == lcDtp ? TDTPColorLibraryForm::mdDtp : TDTPColorLibraryForm::mdPantone;
        // The book window is created when it is first needed and switched between its two modes
        // afterwards. The other library windows are hidden so that only it shows.
        if (!DTPColorLibraryForm) {
            DTPColorLibraryForm = new TDTPColorLibraryForm(bookMode, this);
            connectLibraryWindow(DTPColorLibraryForm);
        } else if (DTPColorLibraryForm->mode() != bookMode)
            DTPColorLibraryForm->SetMode(bookMode);
        if (ColorLibraryForm) ColorLibraryForm->hide();
        if (UserColorLibForm) UserColorLibForm->hide();
        DTPColorLibraryForm->show();
        DTPColorLibraryForm->raise();
    }
    // A previous find does not carry over to another library.
    found_ = false;
    btLibraryOK->setEnabled(false);
    setBox(lbSwatch, kWhite);
    // The folder controls apply only to user libraries.
    for (QWidget* w : std::initializer_list<QWidget*>{edLocation, btBrowse, cbSubDirectory})
        w->setEnabled(libraryChoice_ == lcUser);
    btDisplayLibrary->setEnabled(true);
    // Chip sheets exist only for the printer, CV standard and CV textile choices.
    btPrint->setEnabled(libraryChoice_ >= lcPrinter && libraryChoice_ <= lcCvTextile);
    if (ColorLibraryForm && libraryChoice_ <= lcCvTextile) {
        ColorLibraryForm->SetViewKind(libraryChoice_);
        if (libraryChoice_ == lcColorGuide && mode_ == mdLibrary) ColorLibraryForm->show();
    }
    // The special-search overlay was just hidden, so the panel's height may have changed.
    if (mode_ == mdLibrary) placePanels();
    updateFinder();
}

void TPaletteForm::edCodeChange() {
    found_ = false;
    TColor colour = kWhite;
    if (libraries && libraryChoice_ == lcPrinter) {
        // Unfilled places of the mask count as blanks.
        const std::string code =
            edCode->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString();
        int row, number, step;
        // The search returns 1-based row, number and step. These are stored for btLibraryOKClick
        // and converted to 0-based for PositionRGB.
        if (TPrinterColor::SearchPrinterColor(code, row, number, step)) {
            found_ = true;
            foundRow_ = row, foundStep_ = step, foundNumber_ = number;
            uint8_t r, g, b;
            TPrinterColor::PositionRGB(row - 1, step - 1, number - 1, r, g, b);
            colour = RGB2TColor(r, g, b);
            if (ColorLibraryForm) ColorLibraryForm->showPrinterCell(row - 1, step - 1, number - 1);
        }
    } else if (libraries && (libraryChoice_ == lcCvStandard || libraryChoice_ == lcCvTextile)) {
        const TColorLibrary& lib = libraryChoice_ == lcCvStandard
                                       ? static_cast<const TColorLibrary&>(libraries->cvStandard)
                                       : libraries->cvTextile;
        int page, entry;
        // Surrounding spaces are ignored. A found code also turns the open library window to its
        // page.
        if (lib.SearchCode(edCode->text().trimmed().toStdString(), page, entry)) {
            found_ = true;
            foundPage_ = page, foundEntry_ = entry;
            colour = RGBToTColor(lib.ToRGB(page, entry));
            if (ColorLibraryForm) ColorLibraryForm->showLibraryPage(page);
        }
    } else if (libraryChoice_ == lcUser && UserColorLibForm) {
        const QString code = edCode->text().trimmed();
        // An empty code does not search. A hit counts only when the window also reports a selected
        // entry, which becomes userFound_.
        if (!code.isEmpty() &&
            UserColorLibForm->searchCode(code, edLocation->text(), cbSubDirectory->isChecked()) &&
            UserColorLibForm->selectedEntry(userFound_)) {
            found_ = true;
            colour = userFound_.GetColor();
        }
    } else if ((libraryChoice_ == lcDtp || libraryChoice_ == lcBook) && DTPColorLibraryForm) {
        const QString code = edCode->text().trimmed();
        if (!code.isEmpty() && DTPColorLibraryForm->searchCode(code, userFound_)) {
            found_ = true;
            colour = userFound_.GetColor();
        }
    }
    // OK becomes usable only after a successful search. Otherwise the swatch stays white.
    btLibraryOK->setEnabled(found_);
    setBox(lbSwatch, colour);
}

void TPaletteForm::btLibraryOKClick() {
    // Rebuilds the entry from the positions the last successful search stored.
    if (!found_) return;
    TColorData e;
    if (libraryChoice_ == lcPrinter) {
        uint8_t r, g, b;
        TPrinterColor::PositionRGB(foundRow_ - 1, foundStep_ - 1, foundNumber_ - 1, r, g, b);
        // The page number comes from the 0-based row and step, the number within the page from the
        // 0-based number.
        e.SetPrinterColor(uint16_t(TPrinterColor::PageOf(foundRow_ - 1, foundStep_ - 1)),
                          uint8_t(foundNumber_ - 1), r, g, b);
    } else if (libraries && (libraryChoice_ == lcCvStandard || libraryChoice_ == lcCvTextile)) {
        const TColorLibrary& lib = libraryChoice_ == lcCvStandard
                                       ? static_cast<const TColorLibrary&>(libraries->cvStandard)
                                       : libraries->cvTextile;
        uint16_t key = 0;
        const TColorLibraryEntry* le = lib.Search(foundPage_, foundEntry_, key);
        // No entry is written when the library has nothing at the stored page and entry.
        if (!le) return;
        if (libraryChoice_ == lcCvStandard)
            e.SetCvStandardColor(key, le->number, le->red, le->green, le->blue);
        else
            e.SetCvTextileColor(key, le->number, le->red, le->green, le->blue);
    } else if (libraryChoice_ == lcUser) {
        e = userFound_;
        // The entry's library name is taken from the location field.
        e.libraryName = designBytes(edLocation->text());
    } else if (libraryChoice_ == lcDtp || libraryChoice_ == lcBook) {
        e.SetPantoneColor2(userFound_, userFound_.bookCode, userFound_.extraText);
    } else {
        return;
    }
    putChosenEntry(e);
}

void TPaletteForm::btNearestClick() {
    // Created when first needed. It is connected to chosenColourChanged only once, so later
    // changes of the choice are followed.
    if (!NearestColourForm) {
        NearestColourForm = new TNearestColourForm(libraries, app().programDir, PaletteTable, this);
        connect(this, &TPaletteForm::chosenColourChanged, NearestColourForm,
                &TNearestColourForm::followColour);
    }
    // Starts from the current choice, since no chosenColourChanged signal may come until the
    // choice next changes.
    NearestColourForm->followColour(chosenColour());
    NearestColourForm->show();
    NearestColourForm->raise();
}

void TPaletteForm::btSpecialSearchClick() {
    // The overlay replaces the tabs, its result is recomputed for the code already typed, and
    // placePanels grows the panel to the special height.
    specialShown_ = true;
    pnSpecial->show();
    pnSpecial->raise();
    pcLibrary->hide();
    edSpecialCodeChange();
    placePanels();
}

void TPaletteForm::edSpecialCodeChange() {
    specialFound_ = false;
    TColor colour = kWhite;
    const std::string code = edSpecialCode->text().trimmed().toStdString();
    if (libraries && !code.empty()) {
        int page, entry;
        // Pantone 1000 is searched first, so a code that both libraries know resolves there.
        if (libraries->pt1000.SearchCode(code, page, entry)) {
            specialFound_ = true, specialKind_ = ckPantone1000;
            colour = RGBToTColor(libraries->pt1000.ToRGB(page, entry));
        } else if (libraries->ptTextile.SearchCode(code, page, entry)) {
            specialFound_ = true, specialKind_ = ckPantoneTextile;
            colour = RGBToTColor(libraries->ptTextile.ToRGB(page, entry));
        }
        specialPage_ = page, specialEntry_ = entry;
    }
    // Text 10 reports a find and text 9 its absence, shown in green or red.
    lbSpecialResult->setText(text(specialFound_ ? 10 : 9));
    lbSpecialResult->setStyleSheet(specialFound_ ? QStringLiteral("color: #006000;")
                                                 : QStringLiteral("color: #b00000;"));
    btSpecialOK->setEnabled(specialFound_);
    setBox(lbSpecialSwatch, colour);
}

void TPaletteForm::btSpecialOKClick() {
    if (!specialFound_ || !libraries) return;
    // Looks up the library the search matched, by the kind stored at that time.
    const TColorLibrary& lib = specialKind_ == ckPantone1000
                                   ? static_cast<const TColorLibrary&>(libraries->pt1000)
                                   : libraries->ptTextile;
    uint16_t key = 0;
    const TColorLibraryEntry* le = lib.Search(specialPage_, specialEntry_, key);
    if (!le) return;
    TColorData e;
    if (specialKind_ == ckPantone1000)
        e.SetPantone1000(key, le->number, le->red, le->green, le->blue);
    else
        e.SetPantoneTextile(key, le->number, le->red, le->green, le->blue);
    putChosenEntry(e);
}

void TPaletteForm::btDisplayLibraryClick() {
    // Shows only the window for the current choice and hides the others: the book window for DTP
    // and book choices, the user window for user libraries, and the library window for the rest.
    if (libraryChoice_ == lcDtp || libraryChoice_ == lcBook) {
        if (ColorLibraryForm) ColorLibraryForm->hide();
        if (UserColorLibForm) UserColorLibForm->hide();
        if (DTPColorLibraryForm) {
            DTPColorLibraryForm->show();
            DTPColorLibraryForm->raise();
        }
        return;
    }
    if (DTPColorLibraryForm) DTPColorLibraryForm->hide();
    if (libraryChoice_ == lcUser) {
        if (ColorLibraryForm) ColorLibraryForm->hide();
        if (UserColorLibForm) {
            UserColorLibForm->show();
            UserColorLibForm->raise();
        }
        return;
    }
    if (UserColorLibForm) UserColorLibForm->hide();
    if (!ColorLibraryForm || libraryChoice_ > lcCvTextile) return;
    ColorLibraryForm->SetViewKind(libraryChoice_);
    ColorLibraryForm->show();
    ColorLibraryForm->raise();
    updateFinder();
}

void TPaletteForm::nearestInto(bool pt) {
    const TColorData& current = palette.GetColorData(DIB256Palette->ChoiceIndex());
    const int r = current.color.rgbRed, g = current.color.rgbGreen, b = current.color.rgbBlue;
    TColorData e;
    // Starts as a plain colour entry, which is written unchanged if neither library finds a match.
    e.SetNormal(uint8_t(r), uint8_t(g), uint8_t(b));
    if (libraries) {
        const TColorLibrary* libs[2] = {
            pt ? static_cast<const TColorLibrary*>(&libraries->pt1000) : &libraries->cvStandard,
            pt ? static_cast<const TColorLibrary*>(&libraries->ptTextile) : &libraries->cvTextile};
        // The large start value means the first library found always replaces it.
        int bestSum = 1 << 30, best = -1, bestPage = -1, bestEntry = -1;
        for (int k = 0; k < 2; ++k) {
            int page, entry;
            if (!libs[k]->SearchRGB(r, g, b, page, entry)) continue;
            const uint32_t rgb = libs[k]->ToRGB(page, entry);
            // The sum of RGB differences decides between the two libraries' finds. For a target of
            // (100, 100, 100), a find of (102, 99, 100) scores 3 and beats (100, 100, 104), which
            // scores 4.
            const int sum = std::abs(int(rgb >> 16 & 0xFF) - r) + std::abs(int(rgb >> 8 & 0xFF) - g) +
                            std::abs(int(rgb & 0xFF) - b);
            // The first library wins a tie.
            if (sum < bestSum) bestSum = sum, best = k, bestPage = page, bestEntry = entry;
        }
        uint16_t key = 0;
        if (best >= 0) {
            if (const TColorLibraryEntry* le = libs[best]->Search(bestPage, bestEntry, key)) {
                const uint8_t lr = le->red, lg = le->green, lb = le->blue;
                if (pt && best == 0) e.SetPantone1000(key, le->number, lr, lg, lb);
                if (pt && best == 1) e.SetPantoneTextile(key, le->number, lr, lg, lb);
                if (!pt && best == 0) e.SetCvStandardColor(key, le->number, lr, lg, lb);
                if (!pt && best == 1) e.SetCvTextileColor(key, le->number, lr, lg, lb);
            }
        }
    }
    // Always writes, so the chosen entry becomes either the nearest library colour or a plain copy
    // of itself.
    putChosenEntry(e);
}

void TPaletteForm::btToLibraryClick() {
    nearestInto(false);
}

void TPaletteForm::btToPTClick() {
    nearestInto(true);
}

void TPaletteForm::updateFinder() {
    if (!lbFinder) return;
    QString found;
    const TColorData& e = palette.GetColorData(DIB256Palette->ChoiceIndex());
    const int r = e.color.rgbRed, g = e.color.rgbGreen, b = e.color.rgbBlue;
    // For the printer guide, the label shows the nearest cell's colour as r-g-b numbers, and a
    // visible library window jumps to that cell.
    if (libraries && libraryChoice_ == lcPrinter) {
        int row, number, step;
        libraries->printer.SearchRGB(r, g, b, row, number, step);
        uint8_t fr, fg, fb;
        TPrinterColor::PositionRGB(row, step, number, fr, fg, fb);
        found = QStringLiteral(" %1-%2-%3").arg(fr).arg(fg).arg(fb);
        if (ColorLibraryForm && ColorLibraryForm->isVisible())
            ColorLibraryForm->showPrinterCell(row, step, number);
    } else if (libraries && (libraryChoice_ == lcCvStandard || libraryChoice_ == lcCvTextile)) {
        const TColorLibrary& lib = libraryChoice_ == lcCvStandard
                                       ? static_cast<const TColorLibrary&>(libraries->cvStandard)
                                       : libraries->cvTextile;
        int page, entry;
        // For the CV libraries, the nearest entry's code is shown, and a visible library window
        // turns to its page.
        if (lib.SearchRGB(r, g, b, page, entry)) {
            uint16_t key;
            if (const TColorLibraryEntry* le = lib.Search(page, entry, key))
                found = designText(lib.Code(*le));
            if (ColorLibraryForm && ColorLibraryForm->isVisible()) ColorLibraryForm->showLibraryPage(page);
        }
    } else if ((libraryChoice_ == lcDtp || libraryChoice_ == lcBook) && DTPColorLibraryForm) {
        TColor colour;
        // The book window finds the nearest colour and fills found with its text.
        DTPColorLibraryForm->nearestColour(e.GetColor(), colour, found);
    }
    // Any other choice, or a failed search, leaves the label empty.
    lbFinder->setText(found);
}

void TPaletteForm::btPrintClick() {
    if (!libraries) return;
    // The start page is made 0-based for the line builders. The title keeps 1-based pages, so
    // start 3 with 2 pages reads " 3-4".
    const int start = seStartPage->value() - 1, count = sePages->value();
    const QString range = QStringLiteral(" %1-%2").arg(start + 1).arg(start + count);
    const bool large = rbLarge->isChecked();
    // Each library has its own title and chip count per line. Any other choice prints nothing.
    if (libraryChoice_ == lcPrinter) {
        printChipSheets(this, QStringLiteral("Printer Color Library") + range,
                        QStringLiteral("<<   PRINTER    COLOR    GUIDE   >>"),
                        printerGuideLines(start, count), kGuideChipsPerLine, large);
    } else if (libraryChoice_ == lcCvStandard) {
        printChipSheets(this, QStringLiteral("CV Standard Color Library") + range,
                        QStringLiteral("<< CV  STANDARD  COLOR  LIBRARY >>"),
                        libraryChipLines(libraries->cvStandard, start, count), kLibraryChipsPerLine, large);
    } else if (libraryChoice_ == lcCvTextile) {
        printChipSheets(this, QStringLiteral("CV Textile Color Library") + range,
                        QStringLiteral("<< CV  TEXTILE  COLOR  LIBRARY >>"),
                        libraryChipLines(libraries->cvTextile, start, count), kLibraryChipsPerLine, large);
    }
}
