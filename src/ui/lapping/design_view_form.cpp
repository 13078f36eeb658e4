/*
 * Shows a layer's grid in a fixed-size tool window with inch rulers along two edges, two scroll
 * bars, drag panning, arrow-key scrolling and a popup for zoom, copy and save. ShowWithData copies
 * the grid and computes a layout for the available screen. applyLayout places the widgets from
 * that layout, and render draws the rows chosen by the vertical scroll bar into canvas_.
 * paintEvent then blits canvas_ shifted by the horizontal value. Zoom choices go to whatever
 * handler setZoomHandler installed, so the caller decides what a zoom does.
 */
#include "ui/lapping/design_view_form.h"

#include "core/imaging/image_files.h"
#include "platform/picture_output.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/picture_save.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/common/window_keeper.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

// Set by the constructor and cleared by the destructor, so other code reaches the live view
// through it.
TDesignView_F* DesignView_F = nullptr;
// Empty unless set; Save1Click hands it to choosePictureSave.
std::function<bool(QString&, int&)> TDesignView_F::saveChooser;

using namespace kentra;
using namespace kentra::ui;

TDesignView_F::TDesignView_F(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint) {
    DesignView_F = this;
    setObjectName(QStringLiteral("DesignView_F"));
    ViewTable = loadTable("DesignViewer");
    setWindowTitle(tableText(ViewTable, 0));
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Both rulers ignore the mouse so presses on them reach mousePressEvent for panning; the DPI
    // of 20 is replaced by the cell sizes in applyLayout.
    for (TCvRuler2D** r : {&DesignViewRulerX, &DesignViewRulerY}) {
        *r = new TCvRuler2D(this);
        (*r)->SetUnit(uInch);
        (*r)->SetCoordinateSystem(csBottomRight);
        (*r)->SetDegree(false);
        (*r)->SetThick(kDesignViewRulerThickness);
        (*r)->SetDPI(20);
        (*r)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    DesignViewRulerX->setObjectName(QStringLiteral("DesignViewRulerX"));
    DesignViewRulerY->setObjectName(QStringLiteral("DesignViewRulerY"));
    scHori = new QScrollBar(Qt::Horizontal, this);
    scHori->setObjectName(QStringLiteral("scHori"));
    ChartVScrollBar = new QScrollBar(Qt::Vertical, this);
    ChartVScrollBar->setObjectName(QStringLiteral("ChartVScrollBar"));
    // A zero-size widget that holds the keyboard focus, so arrow keys arrive at eventFilter while
    // the scroll bars themselves never take focus.
    focusEater = new QWidget(this);
    focusEater->setObjectName(QStringLiteral("focusEater"));
    focusEater->setGeometry(0, 0, 0, 0);
    focusEater->setFocusPolicy(Qt::StrongFocus);
    focusEater->installEventFilter(this);
    for (QScrollBar* s : {scHori, ChartVScrollBar}) {
        s->setSingleStep(16);
        s->setFocusPolicy(Qt::NoFocus);
        s->installEventFilter(this);
    }
    // Horizontal scrolling only changes the blit offset used in paintEvent, so a repaint is
    // enough.
    connect(scHori, &QScrollBar::valueChanged, this, [this](int v) {
        DesignViewRulerX->SetStartX(designViewRulerStartX(lay_, v));
        update();
    });
    // The rendered band depends on the vertical value, so vertical scrolling re-renders canvas_.
    connect(ChartVScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
        DesignViewRulerY->SetStartY(designViewRulerStartY(lay_, v));
        render();
    });

    DesignViewPopupMenu = new QMenu(this);
    mnZoom = DesignViewPopupMenu->addMenu(tableText(ViewTable, 3));
    // Each zoom item keeps its factor (1, 2 or 4) in its data, which setZoomHandler compares to
    // mark the checked item; with no handler installed the choice does nothing.
    auto zoomItem = [this](const char* text, int z) {
        QAction* a = mnZoom->addAction(QString::fromLatin1(text), this, [this, z] {
            if (zoomHandler_) zoomHandler_(z);
        });
        a->setCheckable(true);
        a->setData(z);
        return a;
    };
    Zoom14 = zoomItem("X 1/4", 1);
    Zoom12 = zoomItem("X 1/2", 2);
    Zoom1 = zoomItem("X 1", 4);
    Copy1 = DesignViewPopupMenu->addAction(tableText(ViewTable, 1), this, [this] { Copy1Click(); });
    Save1 = DesignViewPopupMenu->addAction(tableText(ViewTable, 2), this, [this] { Save1Click(); });
    applyInterfaceFont(this, app().interfaceFontName);
    move(15, 15);
    resize(400, 300);
}

TDesignView_F::~TDesignView_F() {
    // If the window is destroyed during a left-button drag, the cursor pushed in mousePressEvent
    // would otherwise stay.
    if (cursorOverridden_) QApplication::restoreOverrideCursor();
    // Another view may already have taken the global; it is cleared only while it still points
    // here.
    if (DesignView_F == this) DesignView_F = nullptr;
}

void TDesignView_F::setZoomHandler(std::function<void(int)> handler, int checkedZoom) {
    zoomHandler_ = std::move(handler);
    // Only the item whose data equals checkedZoom is checked; a value other than 1, 2 or 4 leaves
    // all three unchecked.
    for (QAction* a : {Zoom14, Zoom12, Zoom1}) a->setChecked(a->data().toInt() == checkedZoom);
}

void TDesignView_F::ShowWithData(VelLayer* layer, const TCorvanBitmap* grid, int cellHeight, int cellWidth) {
    // Null or empty input keeps the current picture and layout.
    if (!grid || grid->empty() || !layer) return;
    grid_ = *grid;
    if (grid_.empty()) return;
    layer_ = layer;
    QSize screen(1400, 900);
    // Without a primary screen a 1400 by 900 area is assumed.
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->availableGeometry().size();
    // The frame and its title bar need room on the screen too.
    screen -= QSize(12, 44);
    // When designViewLayout fails, this returns before any widget is moved or rendered.
    if (!designViewLayout(*layer_, cellWidth, cellHeight, screen.width(), screen.height(), lay_)) return;
    applyLayout();
    if (isVisible()) clampToScreen(this);
    render();
}

void TDesignView_F::applyLayout() {
    const DesignViewLayout& l = lay_;
    setFixedSize(l.clientWidth, l.clientHeight);
    DesignViewRulerX->setGeometry(l.rulerX.left, l.rulerX.top, l.rulerX.width, l.rulerX.height);
    DesignViewRulerY->setGeometry(l.rulerY.left, l.rulerY.top, l.rulerY.width, l.rulerY.height);
    DesignViewRulerX->SetDPI(l.cellWidth);
    DesignViewRulerY->SetDPI(l.cellHeight);
    scHori->setGeometry(l.scrollH.left, l.scrollH.top, l.scrollH.width, l.scrollH.height);
    ChartVScrollBar->setGeometry(l.scrollV.left, l.scrollV.top, l.scrollV.width, l.scrollV.height);
    {
        // Signals are blocked so the range and value changes below do not render or move the
        // rulers while the ranges are half set; the rulers are set explicitly afterwards.
        const QSignalBlocker b1(scHori), b2(ChartVScrollBar);
        scHori->setRange(0, l.horizontalMax);
        // Both bars start at their maximum value, and each page step is at least 1 so an empty
        // view still gives a valid step.
        scHori->setValue(l.horizontalMax);
        scHori->setPageStep(std::max(1, l.viewWidth));
        ChartVScrollBar->setRange(0, l.verticalMax);
        ChartVScrollBar->setValue(l.verticalMax);
        ChartVScrollBar->setPageStep(std::max(1, l.viewHeight));
    }
    scHori->setEnabled(l.horizontalEnabled);
    ChartVScrollBar->setEnabled(l.verticalEnabled);
    DesignViewRulerX->SetStartX(designViewRulerStartX(l, scHori->value()));
    DesignViewRulerY->SetStartY(designViewRulerStartY(l, ChartVScrollBar->value()));
    // The bottom ruler's right end would lie under the vertical ruler: keep only one band each.
    DesignViewRulerX->raise();
    DesignViewRulerY->raise();
}

void TDesignView_F::render() {
    if (layer_) renderDesignView(*layer_, grid_, lay_, ChartVScrollBar->value(), canvas_, pass_);
    update();
}

void TDesignView_F::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (canvas_.empty()) return;
    // The horizontal value chooses the first image column (sourceX) and where it lands; the ruler
    // thickness added and then subtracted cancels, so the picture is drawn at (destX, destY).
    const DesignViewBlit b = designViewBlit(lay_, scHori->value());
    const QImage img = toQImage(canvas_);
    // The picture area ends where the scroll bars begin.
    p.setClipRect(0, 0, lay_.viewWidth, lay_.viewHeight);
    p.drawImage(QPoint(b.destX + kDesignViewRulerThickness, b.destY + kDesignViewRulerThickness) -
                    QPoint(kDesignViewRulerThickness, kDesignViewRulerThickness),
                img, QRect(b.sourceX, 0, img.width() - b.sourceX, img.height()));
}

void TDesignView_F::mousePressEvent(QMouseEvent* e) {
    // Taking focus here keeps the arrow keys working after a click on the picture.
    focusEater->setFocus();
    // The right button is left to contextMenuEvent.
    if (e->button() == Qt::RightButton) return;
    const QPoint p = e->position().toPoint();
    // Any other button starts a pan; only the left one also shows the move cursor, and the flag
    // keeps that override pushed just once.
    designViewPanStart(lay_, p.x(), p.y(), scHori->value(), ChartVScrollBar->value(), pan_);
    if (e->button() == Qt::LeftButton && !cursorOverridden_) {
        QApplication::setOverrideCursor(Qt::SizeAllCursor);
        cursorOverridden_ = true;
    }
}

void TDesignView_F::mouseMoveEvent(QMouseEvent* e) {
    if (!pan_.active) return;
    int h = scHori->value(), v = ChartVScrollBar->value();
    const QPoint p = e->position().toPoint();
    designViewPanMove(lay_, pan_, p.x(), p.y(), h, v);
    // Setting the values fires the scroll-bar handlers, which move the rulers and repaint or
    // re-render.
    scHori->setValue(h);
    ChartVScrollBar->setValue(v);
}

void TDesignView_F::mouseReleaseEvent(QMouseEvent*) {
    pan_.active = false;
    if (cursorOverridden_) {
        QApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
    }
}

void TDesignView_F::mouseDoubleClickEvent(QMouseEvent*) {
    hide();
}

void TDesignView_F::contextMenuEvent(QContextMenuEvent* e) {
    DesignViewPopupMenu->popup(e->globalPos());
}

bool TDesignView_F::eventFilter(QObject* watched, QEvent* event) {
    // Pointing at a scroll bar hands focus back to focusEater, since the bars take no focus of
    // their own.
    if (event->type() == QEvent::Enter && (watched == scHori || watched == ChartVScrollBar))
        focusEater->setFocus();
    if (watched == focusEater && event->type() == QEvent::KeyPress) {
        // Only the four arrow keys are translated, into the codes designViewArrowKey takes; any
        // other key goes to the default handling.
        int key = 0;
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
            key = 37;
            break;
        case Qt::Key_Up:
            key = 38;
            break;
        case Qt::Key_Right:
            key = 39;
            break;
        case Qt::Key_Down:
            key = 40;
            break;
        default:
            return QWidget::eventFilter(watched, event);
        }
        int h = scHori->value(), v = ChartVScrollBar->value();
        if (designViewArrowKey(lay_, key, h, v)) {
            scHori->setValue(h);
            ChartVScrollBar->setValue(v);
        }
        // Arrow keys are consumed even when the view cannot move further, so they never move focus
        // elsewhere.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDesignView_F::Copy1Click() {
    // Copies the whole rendered canvas, not only the part inside the view.
    CopyToClipboard(canvas_);
}

void TDesignView_F::Save1Click() {
    QString path;
    bool jpeg = false;
    // Returns when the choice is cancelled; jpeg tells which of the two formats was picked.
    if (!choosePictureSave(this, saveChooser, path, jpeg)) return;
    savePictureBmpOrJpeg(this, canvas_, path, jpeg);
}
