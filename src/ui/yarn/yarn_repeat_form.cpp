/*
 * Edits one yarn repeat. setUp takes the fancy, mask and base pictures, stores them through
 * rotateHalfUnit and hands them to a TYarnPictureView; after OK, takeUnit copies the edited fancy
 * picture and mask back. Every change to the pictures goes through editor_. The form routes mouse
 * events from the view to the current tool (pen, two-click rectangle, floating move or copy,
 * colour change) and keeps the buttons, scroll bars, ruler and zoom label in step. TYarnSwatches
 * shows the palette and reports clicks by index.
 */
#include "ui/yarn/yarn_repeat_form.h"

#include "core/colour/colour_convert.h"
#include "core/yarn/yarn_render.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/imaging/cv_shape.h"
#include "ui/rulers/cv_ruler_2d.h"
#include "ui/yarn/yarn_picture_view.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace kentra;

TYarnRepeatForm* YarnRepeatForm = nullptr;

namespace {
void setShapeColour(TCvShape* s, uint32_t c) {
    s->SetBrush(QBrush(toQColor(c)));
}
void outline(TCvShape* s, int w) {
    s->SetPen(QPen(Qt::black, w));
}
} // namespace

// table_ is filled in the initializer list, so text() already has its captions in the body.
TYarnRepeatForm::TYarnRepeatForm(QWidget* parent) : QDialog(parent), table_(ui::loadTable("YarnRepeat")) {
    setObjectName(QStringLiteral("YarnRepeatForm"));
    setWindowTitle(text(0, "Yarn Repeat"));
    setMinimumSize(700, 600);
    resize(900, 640);
    editor_.random = &random_;
    editor_.penWidth = 1;
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top);

    auto* menu = new QGroupBox(this);
    auto* ml = new QGridLayout(menu);
    auto button = [&](QWidget* parentBox, const QString& t, const QString& hint, bool checkable = false) {
        auto* b = new QPushButton(t, parentBox);
        b->setToolTip(hint);
        b->setCheckable(checkable);
        return b;
    };
    sbPen = button(menu, QStringLiteral("Pen"), QString(), true);
    sbRect = button(menu, text(8, "Rectangle"), ui::commonText(49), true);
    sbOff = button(menu, text(9, "Off"), QString());
    sbMove = button(menu, QStringLiteral("Move"), ui::commonText(64), true);
    sbCopy = button(menu, QStringLiteral("Copy"), ui::commonText(63), true);
    sbChange = button(menu, QStringLiteral("Change"), text(10, "Change Color"), true);
    sbUndo = button(menu, QStringLiteral("Undo"), ui::commonText(30));
    sbGrid = button(menu, QStringLiteral("Grid"), ui::commonText(3), true);
    ml->addWidget(sbPen, 0, 0);
    ml->addWidget(sbRect, 0, 1);
    ml->addWidget(sbOff, 0, 2);
    ml->addWidget(sbMove, 1, 0);
    ml->addWidget(sbCopy, 1, 1);
    ml->addWidget(sbChange, 1, 2);
    ml->addWidget(sbUndo, 2, 0);
    ml->addWidget(sbGrid, 2, 1);
    // The three mirror buttons share the one Mirror hint. They and Nor act on a floating piece,
    // and refreshTools enables them only while one exists.
    sbLR = button(menu, QStringLiteral("LR"), text(3, "Mirror"));
    sbTB = button(menu, QStringLiteral("T/B"), text(3, "Mirror"));
    sb180 = button(menu, QStringLiteral("180"), text(3, "Mirror"));
    sbNor = button(menu, QStringLiteral("Nor"), QString());
    cbProportion = new QCheckBox(text(11, "Proportion"), menu);
    ml->addWidget(sbLR, 3, 0);
    ml->addWidget(sbTB, 3, 1);
    ml->addWidget(sb180, 3, 2);
    ml->addWidget(sbNor, 4, 0);
    ml->addWidget(cbProportion, 4, 1, 1, 2);
    top->addWidget(menu);

    auto* pen = new QGroupBox(text(6, "Pen Color"), this);
    auto* pl = new QGridLayout(pen);
    shOriginal = new TCvShape(pen);
    shDark = new TCvShape(pen);
    shOriginal->setFixedSize(40, 24);
    shDark->setFixedSize(40, 24);
    sbEraser = button(pen, text(7, "Eraser"), text(7, "Eraser"), true);
    sePenWidth = new QSpinBox(pen);
    sePenWidth->setRange(1, 5);
    sePenWidth->setValue(1);
    shSource = new TCvShape(pen);
    shDestination = new TCvShape(pen);
    shSource->setFixedSize(40, 24);
    shDestination->setFixedSize(40, 24);
    pl->addWidget(shOriginal, 0, 0);
    pl->addWidget(shDark, 0, 1);
    pl->addWidget(sbEraser, 0, 2);
    pl->addWidget(new QLabel(text(4, "Pen Width"), pen), 1, 0);
    pl->addWidget(sePenWidth, 1, 1);
    pl->addWidget(shSource, 2, 0);
    pl->addWidget(new QLabel(QStringLiteral("->"), pen), 2, 1);
    pl->addWidget(shDestination, 2, 2);
    swatches = new TYarnSwatches(pen);
    swatches->setFixedSize(160, 120);
    pl->addWidget(swatches, 0, 3, 3, 1);
    top->addWidget(pen);

    auto* right = new QVBoxLayout;
    auto* zoom = new QGroupBox(this);
    auto* zl = new QHBoxLayout(zoom);
    sbZoomOut = button(zoom, QStringLiteral("-"), QString());
    lbZoom = new QLabel(zoom);
    sbZoomIn = button(zoom, QStringLiteral("+"), QString());
    zl->addWidget(sbZoomOut);
    zl->addWidget(lbZoom);
    zl->addWidget(sbZoomIn);
    right->addWidget(zoom);
    auto* ok = new QPushButton(text(1, "OK"), this);
    auto* cancel = new QPushButton(text(2, "Cancel"), this);
    ok->setObjectName(QStringLiteral("sbOK"));
    right->addWidget(ok);
    right->addWidget(cancel);
    right->addStretch();
    top->addLayout(right);

    ruler = new TRuler(this);
    ruler->SetOrientations(soRHori);
    ruler->SetUnit(uCm);
    ruler->setFixedHeight(24);
    root->addWidget(ruler);
    auto* view = new QGridLayout;
    image = new TYarnPictureView(this);
    image->setObjectName(QStringLiteral("imgRepeat"));
    image->setMinimumSize(600, 300);
    // The view keeps the addresses of the three members, so setUp can refill them in place.
    image->SetLayers(&base_, &fancy_, &mask_);
    sbX = new QScrollBar(Qt::Horizontal, this);
    sbY = new QScrollBar(Qt::Vertical, this);
    view->addWidget(image, 0, 0);
    view->addWidget(sbY, 0, 1);
    view->addWidget(sbX, 1, 0);
    root->addLayout(view, 1);

    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbZoomIn, &QPushButton::clicked, this, [this] { setZoomLevel(level_ + 1); });
    connect(sbZoomOut, &QPushButton::clicked, this, [this] { setZoomLevel(level_ - 1); });
    connect(sbPen, &QPushButton::clicked, this, [this] { setTool(Tool::Pen); });
    connect(sbRect, &QPushButton::clicked, this, [this] { setTool(Tool::Window); });
    // Off drops the selection and returns to the pen; setTool also ends any floating piece first.
    connect(sbOff, &QPushButton::clicked, this, [this] {
        editor_.selection.reset();
        setTool(Tool::Pen);
    });
    connect(sbMove, &QPushButton::clicked, this, [this] { setTool(Tool::Move); });
    connect(sbCopy, &QPushButton::clicked, this, [this] { setTool(Tool::Copy); });
    connect(sbChange, &QPushButton::clicked, this, [this] { setTool(Tool::ChangeColour); });
    connect(sbUndo, &QPushButton::clicked, this, [this] { undoClick(); });
    connect(sbGrid, &QPushButton::toggled, this, [this](bool on) {
        image->SetGrid(on);
        image->SetGridColor(0x808080);
    });
    connect(sbLR, &QPushButton::clicked, this, [this] {
        editor_.Mirror(MirrorKind::LeftRight);
        image->update();
    });
    connect(sbTB, &QPushButton::clicked, this, [this] {
        editor_.Mirror(MirrorKind::TopBottom);
        image->update();
    });
    connect(sb180, &QPushButton::clicked, this, [this] {
        editor_.Mirror(MirrorKind::Both);
        image->update();
    });
    connect(sbNor, &QPushButton::clicked, this, [this] {
        editor_.Normal();
        image->update();
    });
    connect(cbProportion, &QCheckBox::toggled, this, [this](bool on) { scaling_ = on; });
    // The eraser paints white, the colour the change tool ignores. The previous pen comes back on
    // release only if the pen is still white, so a colour picked while erasing is kept.
    connect(sbEraser, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            savedPen_ = editor_.penColour;
            editor_.penColour = 0xFFFFFF;
        } else if (editor_.penColour == 0xFFFFFF) {
            editor_.penColour = savedPen_;
        }
    });
    connect(sePenWidth, &QSpinBox::valueChanged, this, [this](int w) { editor_.penWidth = w; });
    auto scrolled = [this] {
        image->SetPositionX(sbX->value());
        image->SetPositionY(sbY->value());
        ruler->SetStart(image->PositionX());
    };
    connect(sbX, &QScrollBar::valueChanged, this, scrolled);
    connect(sbY, &QScrollBar::valueChanged, this, scrolled);
    // Clicking the plain or the darker shade makes its brush colour the pen and marks it with the
    // thick outline.
    shOriginal->OnMouseDown = [this](TCvShape* s, QMouseEvent*) {
        editor_.penColour = fromQColor(s->Brush().color());
        outline(shOriginal, 2);
        outline(shDark, 1);
    };
    shDark->OnMouseDown = [this](TCvShape* s, QMouseEvent*) {
        editor_.penColour = fromQColor(s->Brush().color());
        outline(shDark, 2);
        outline(shOriginal, 1);
    };
    shSource->OnMouseDown = [this](TCvShape*, QMouseEvent*) {
        outline(shSource, 2);
        outline(shDestination, 1);
    };
    shDestination->OnMouseDown = [this](TCvShape*, QMouseEvent*) {
        outline(shDestination, 2);
        outline(shSource, 1);
    };
    swatches->OnClick = [this](int i) { swatchClicked(i); };
    image->OnMouseDown = [this](TCvImage*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        press(b, m, x, y);
    };
    image->OnMouseMove = [this](TCvImage*, Qt::MouseButtons b, Qt::KeyboardModifiers, int x, int y) {
        moveTo(b, x, y);
    };
    image->OnMouseUp = [this](TCvImage*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { release(); };
    // Tracking delivers moves with no button held, which the rubber band and a floating piece need
    // in order to follow the cursor.
    image->setMouseTracking(true);
    setShapeColour(shOriginal, 0xFFFFFF);
    setShapeColour(shDark, 0xFFFFFF);
    setShapeColour(shSource, 0xFFFFFF);
    setShapeColour(shDestination, 0xFFFFFF);
    refreshTools();
}

QString TYarnRepeatForm::text(int i, const char* fallback) const {
    const QString s = ui::tableText(table_, i);
    return s.isEmpty() ? QString::fromLatin1(fallback) : s;
}

// palette_ is kept for swatch indices and for matching base colours in the change tool.
void TYarnRepeatForm::setPalette(const std::vector<uint32_t>& colours) {
    palette_ = colours;
    swatches->colours = colours;
    swatches->update();
}

// Returns false when any input is empty, or any picture is empty after rotateHalfUnit. On success
// the editor is reset to a white pen on the new layers, the view shows them at level 4 (eight
// times), and the pen tool is chosen.
bool TYarnRepeatForm::setUp(const TCorvanBitmap& fancy, const TCorvanBitmap& mask, double s, bool dyed,
                            const TCorvanBitmap& base) {
    if (fancy.empty() || mask.empty() || base.empty()) return false;
    rotateHalfUnit(fancy, fancy_);
    rotateHalfUnit(mask, mask_);
    rotateHalfUnit(base, base_);
    if (fancy_.empty() || mask_.empty() || base_.empty()) return false;
    s_ = s;
    dyed_ = dyed;
    editor_.dyed = dyed;
    editor_.penColour = 0xFFFFFF;
    editor_.LayerResized();
    image->SetLayers(&base_, &fancy_, &mask_);
    setZoomLevel(4);
    sbY->setValue(sbY->maximum() / 2);
    setTool(Tool::Pen);
    return true;
}

// Copies out the current fancy picture and mask; the base is not returned. okClick ends any
// floating piece first, so call this after the dialog is accepted.
void TYarnRepeatForm::takeUnit(TCorvanBitmap& fancy, TCorvanBitmap& mask) {
    fancy = fancy_;
    mask = mask_;
}

// Levels clamp to 1..4 and map to factors 1, 2, 4 and 8: level 5 becomes 4 and zooms by 8. The
// ruler scales by the factor times s_, while the label shows the level.
void TYarnRepeatForm::setZoomLevel(int level) {
    level_ = std::clamp(level, 1, 4);
    const int zoom = 1 << (level_ - 1);
    image->SetZoom(zoom, 1, QPoint(0, 0));
    lbZoom->setText(QString::number(level_));
    ruler->SetZoom(zoom * s_);
    refreshView();
    // The vertical placement follows the zoom: the middle rows stay in view.
    sbY->setValue(sbY->maximum() / 2);
}

void TYarnRepeatForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The picture starts in the middle of its rows, once the view has its size.
    QTimer::singleShot(0, this, [this] {
        refreshView();
        sbY->setValue(sbY->maximum() / 2);
    });
}

// Scroll ranges count the picture pixels not shown. A 1000-pixel-wide picture in a 600-pixel
// control at zoom 2 shows 300 pixels, so sbX runs 0..700. A picture that fits gets range 0 and a
// disabled bar.
void TYarnRepeatForm::refreshView() {
    const ViewGeometry v = image->view();
    const int zoom = 1 << (level_ - 1);
    const int shownW = v.controlWidth / zoom, shownH = v.controlHeight / zoom;
    sbX->setRange(0, std::max(0, fancy_.width() - shownW));
    sbY->setRange(0, std::max(0, fancy_.height() - shownH));
    sbX->setEnabled(sbX->maximum() > 0);
    sbY->setEnabled(sbY->maximum() > 0);
    image->SetSelection(editor_.selection);
    image->update();
}

void TYarnRepeatForm::refreshTools() {
    sbPen->setChecked(tool_ == Tool::Pen);
    sbRect->setChecked(tool_ == Tool::Window);
    sbMove->setChecked(tool_ == Tool::Move);
    sbCopy->setChecked(tool_ == Tool::Copy);
    sbChange->setChecked(tool_ == Tool::ChangeColour);
    // Move, Copy and Off need a selection; the mirror buttons and Proportion need a floating
    // piece.
    const bool selected = editor_.selection.has_value();
    sbMove->setEnabled(selected);
    sbCopy->setEnabled(selected);
    sbOff->setEnabled(selected);
    const bool floating = editor_.floatMode() != FancyEditor::FloatMode::None;
    for (QWidget* w : {static_cast<QWidget*>(sbLR), static_cast<QWidget*>(sbTB), static_cast<QWidget*>(sb180),
                       static_cast<QWidget*>(sbNor), static_cast<QWidget*>(cbProportion)})
        w->setEnabled(floating);
}

// Each tool change first ends any floating piece, scaling and half-drawn rectangle. Move and Copy
// lift the selection with StartFloat and fall back to the pen when it fails. ChangeColour always
// starts with the source pick.
void TYarnRepeatForm::setTool(Tool t) {
    editor_.EndFloat();
    scaling_ = false;
    cbProportion->setChecked(false);
    corner_.reset();
    image->SetRubberBand(std::nullopt);
    tool_ = t;
    if (t == Tool::Move || t == Tool::Copy) {
        if (!editor_.StartFloat(t == Tool::Move ? FancyEditor::FloatMode::Move
                                                : FancyEditor::FloatMode::Copy))
            tool_ = Tool::Pen;
    }
    if (t == Tool::ChangeColour) pickSource_ = true;
    refreshTools();
    refreshView();
}

// Out-of-range indices are ignored. The pen takes the palette colour, the two shapes show it and
// its darker shade, and the plain one is marked.
void TYarnRepeatForm::swatchClicked(int i) {
    if (i < 0 || i >= int(palette_.size())) return;
    editor_.penColour = palette_[size_t(i)];
    setShapeColour(shOriginal, palette_[size_t(i)]);
    setShapeColour(shDark, darkerShade(palette_[size_t(i)]));
    outline(shOriginal, 2);
    outline(shDark, 1);
}

void TYarnRepeatForm::press(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    // p is in picture pixels for hit tests and selections. The pen gets the raw control
    // coordinates together with the zoom factor and scroll position.
    const QPoint p(image->CanvasToBitmapX(x), image->CanvasToBitmapY(y));
    // A middle click, or a left click with Shift, picks a colour instead of using the tool.
    const bool pick = b == Qt::MiddleButton || (b == Qt::LeftButton && (m & Qt::ShiftModifier));
    if (tool_ == Tool::ChangeColour) {
        if (p.x() < 0 || p.y() < 0 || p.x() >= fancy_.width() || p.y() >= fancy_.height()) return;
        uint32_t c;
        // The middle button matches the base pixel against the palette, giving black when nothing
        // matches; the left button takes the fancy pixel.
        if (b == Qt::MiddleButton) {
            const auto match = matchDesignColour(base_.GetPixel(p.x(), p.y()), palette_);
            c = match.value_or(0x000000);
        } else {
            c = fancy_.GetPixel(p.x(), p.y());
        }
        // White picks are ignored. Picks alternate: the first sets the source, and the second sets
        // the destination and has the editor change source to destination. setTool starts each
        // session with the source pick, so sourceColour is set before it is dereferenced.
        if (c == 0xFFFFFF) return;
        if (pickSource_) {
            sourceColour = c;
            setShapeColour(shSource, c);
        } else {
            destinationColour = c;
            setShapeColour(shDestination, c);
            editor_.ChangeColour(*sourceColour, c);
            undone_ = false;
            image->update();
        }
        pickSource_ = !pickSource_;
        return;
    }
    if (pick) {
        // Outside the change tool, a pick works only on dyed yarns. The pen takes the fancy pixel
        // and its dyed samples, and only the plain shape is recoloured.
        if (dyed_ && p.x() >= 0 && p.y() >= 0 && p.x() < fancy_.width() && p.y() < fancy_.height()) {
            editor_.penColour = fancy_.GetPixel(p.x(), p.y());
            editor_.samples = dyedSamples(fancy_, p.x(), p.y());
            setShapeColour(shOriginal, editor_.penColour);
        }
        return;
    }
    switch (tool_) {
    case Tool::Pen:
        if (b != Qt::LeftButton) return;
        // Each left press begins an edit and draws a one-point line at once, so a click without a
        // drag still paints; moveTo continues the stroke from last_.
        editor_.BeginEdit();
        undone_ = false;
        drawing_ = true;
        last_ = QPoint(x, y);
        editor_.PenLine(x, y, x, y, 1 << (level_ - 1), 1, image->PositionX(), image->PositionY());
        image->update();
        break;
    case Tool::Window:
        // Rectangles take two clicks: the first stores a corner, and the second selects the
        // rectangle between it and this pixel.
        if (!corner_) {
            corner_ = p;
        } else {
            editor_.SelectRect(corner_->x(), corner_->y(), p.x(), p.y());
            corner_.reset();
            image->SetRubberBand(std::nullopt);
            refreshTools();
            refreshView();
        }
        break;
    case Tool::Move:
    case Tool::Copy:
        if (scaling_) {
            // The click ends scaling; it drops nothing.
            scaling_ = false;
            cbProportion->setChecked(false);
            return;
        }
        // Otherwise the click drops the floating piece at the pixel; once the editor leaves float
        // mode, the tool returns to the pen.
        editor_.DropFloat(p.x(), p.y());
        undone_ = false;
        if (editor_.floatMode() == FancyEditor::FloatMode::None) tool_ = Tool::Pen;
        refreshTools();
        refreshView();
        break;
    default:
        break;
    }
}

void TYarnRepeatForm::moveTo(Qt::MouseButtons b, int x, int y) {
    const QPoint p(image->CanvasToBitmapX(x), image->CanvasToBitmapY(y));
    // Strokes continue only while the left button is held after a pen press has set drawing_.
    if (tool_ == Tool::Pen && drawing_ && (b & Qt::LeftButton)) {
        editor_.PenLine(last_.x(), last_.y(), x, y, 1 << (level_ - 1), 1, image->PositionX(),
                        image->PositionY());
        last_ = QPoint(x, y);
        image->update();
    } else if (tool_ == Tool::Window && corner_) {
        // The band covers both corner pixels: corner (5,8) and cursor (2,10) give left 2, top 8,
        // right 6 and bottom 11.
        image->SetRubberBand(PixelRect{std::min(corner_->x(), p.x()), std::min(corner_->y(), p.y()),
                                       std::max(corner_->x(), p.x()) + 1, std::max(corner_->y(), p.y()) + 1});
    } else if (tool_ == Tool::Move || tool_ == Tool::Copy) {
        // With no button needed, the floating piece follows the cursor, or is scaled toward it
        // while Proportion is on.
        if (scaling_)
            editor_.ScaleTo(p.x(), p.y());
        else
            editor_.FloatTo(p.x(), p.y());
        image->update();
    }
}

void TYarnRepeatForm::release() {
    drawing_ = false;
}

// undone_ flips on each press and any edit clears it, so the tooltip reads Redo right after an
// undo. A Move or Copy tool falls back to the pen.
void TYarnRepeatForm::undoClick() {
    editor_.Undo();
    if (tool_ == Tool::Move || tool_ == Tool::Copy) tool_ = Tool::Pen;
    undone_ = !undone_;
    sbUndo->setToolTip(undone_ ? text(5, "Redo") : ui::commonText(30));
    refreshTools();
    refreshView();
}

void TYarnRepeatForm::okClick() {
    // Ends any floating piece before accepting, so takeUnit sees no float in progress.
    editor_.EndFloat();
    accept();
}

TYarnSwatches::TYarnSwatches(QWidget* parent) : QWidget(parent) {}

// Swatches sit five to a row, 25 by 18 pixels, 30 pixels apart. Fewer than ten colours use
// 25-pixel rows starting at (15,10). Otherwise rows are 27 pixels apart starting at (10,12), so
// swatch 7 of 12 sits at (70,39).
QRect TYarnSwatches::swatchRect(int i) const {
    if (colours.size() < 10) return QRect((i % 5) * 30 + 15, (i / 5) * 25 + 10, 25, 18);
    return QRect((i % 5) * 30 + 10, (i / 5) * 27 + 12, 25, 18);
}

void TYarnSwatches::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (size_t i = 0; i < colours.size(); ++i) {
        const QRect r = swatchRect(int(i));
        p.fillRect(r, toQColor(colours[i]));
        p.setPen(Qt::black);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void TYarnSwatches::mousePressEvent(QMouseEvent* e) {
    // Swatches never overlap, so a press reports at most one index, and none when OnClick is
    // unset.
    for (size_t i = 0; i < colours.size(); ++i)
        if (swatchRect(int(i)).contains(e->position().toPoint()) && OnClick) OnClick(int(i));
}
