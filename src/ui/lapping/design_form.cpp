/*
 * Builds and runs the design chart window. A panel of entry fields, bar check boxes and buttons
 * sits above a ruler, two scroll bars and a TChartImage, which blits a slice drawn by the form's
 * renderer. RedrawChart is the central path: it prepares bars, rebuilds the grid for the cell
 * size, lays out when needed, and renders only the band of courses the vertical scroll bar shows.
 * Horizontal scrolling just copies another part of the same slice. Mouse presses, field entries
 * and popup commands edit the current bar, mostly storing an undo step first, then redraw.
 */
#include "ui/lapping/design_form.h"

#include "core/imaging/image_files.h"
#include "core/lapping/chart_settings.h"
#include "platform/picture_output.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/picture_save.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/design_view_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/lapping/floating_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points to that form.
TDesignForm* DesignForm = nullptr;
// Handed to choosePictureSave by Save1Click.
std::function<bool(QString&, int&)> TDesignForm::saveChooser;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Height of the top panel; the chart box takes the rest of the form down to the status bar.
constexpr int kStructureHeight = 176;
// Width of the vertical scroll bar and height of the horizontal one.
constexpr int kScrollBar = 16;
// Ruler band thickness. layoutPass ends the chart image this many pixels short of the ruler's
// right and bottom edges.
constexpr int kRulerThick = 28;

// Converts Qt modifiers into the flags the chart code takes.
ChartModifiers chartMods(Qt::KeyboardModifiers m) {
    ChartModifiers c;
    c.shift = m & Qt::ShiftModifier;
    c.ctrl = m & Qt::ControlModifier;
    c.alt = m & Qt::AltModifier;
    return c;
}

// Shown when a field or the floating window holds text that does not parse as an integer.
void conversionError(QWidget* parent, const QString& text) {
    showMessage(parent, QStringLiteral("'%1' is not a valid integer value.").arg(text), QMessageBox::Warning);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Chart image

TChartImage::TChartImage(TDesignForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("ChartImage"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TChartImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TCorvanBitmap& slice = form_->renderer.slice();
    // Before the first render the slice is empty, and the image is shown black.
    if (slice.empty()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    const QImage img = toQImage(slice);
    // A positive offset means the slice is smaller than the control on that axis, so the uncovered
    // band is filled with the palette's dark colour first.
    const ChartBlitOffset o = chartBlitOffset(width(), height(), slice.width(), slice.height());
    if (o.x > 0 || o.y > 0) p.fillRect(rect(), palette().color(QPalette::Dark));
    // The slice is the full chart width; the horizontal scroll position picks the shown part.
    const int sx = o.x > 0 ? 0 : form_->ChartHScrollBar->value();
    // For example, a 300-pixel-wide control with the bar at 120 copies slice columns 120 to 419.
    // When o.x > 0 the whole width fits and the copy starts at column 0.
    p.drawImage(QPoint(o.x, o.y), img, QRect(sx, 0, width() - o.x, slice.height()));
}

void TChartImage::mousePressEvent(QMouseEvent* e) {
    // Taking focus keeps the form's Ctrl shortcuts, which are bound to the form and its children,
    // working after a chart click.
    setFocus();
    form_->ChartMouseDown(e->position().toPoint(), e->button(), e->modifiers());
}

void TChartImage::mouseMoveEvent(QMouseEvent* e) {
    form_->ChartMouseMove(e->position().toPoint(), e->modifiers());
}

void TChartImage::mouseReleaseEvent(QMouseEvent* e) {
    form_->ChartMouseUp(e->position().toPoint(), e->button(), e->modifiers());
}

// ---------------------------------------------------------------------------------------------
// Creation

TDesignForm::TDesignForm(QWidget* parent) : QWidget(parent) {
    DesignForm = this;
    setObjectName(QStringLiteral("DesignForm"));
    // applyCaptions looks up captions in this table by index.
    DesignTable = loadTable("Design");

    pnStructure = new QWidget(this);
    pnStructure->setObjectName(QStringLiteral("pnStructure"));

    gbInput = new QGroupBox(pnStructure);
    gbInput->setObjectName(QStringLiteral("gbInput"));
    gbInput->setGeometry(2, 2, 200, 170);
    // Builds one label and right-aligned edit per row, 28 pixels apart. The event filter gives
    // each edit its Return handling and the Ctrl keys.
    auto row = [this](QLabel*& label, QLineEdit*& edit, const char* editName, const QString& caption, int r) {
        label = new QLabel(caption, gbInput);
        label->setGeometry(8, 20 + r * 28, 100, 22);
        edit = new QLineEdit(QStringLiteral("0"), gbInput);
        edit->setObjectName(QString::fromLatin1(editName));
        edit->setGeometry(110, 20 + r * 28, 82, 22);
        edit->setAlignment(Qt::AlignRight);
        edit->installEventFilter(this);
        label->setBuddy(edit);
    };
    row(lbY, edY, "edY", QStringLiteral("Y"), 0);
    row(lbXIn, edXIn, "edXIn", QStringLiteral("X 1"), 1);
    row(lbXVia, edXVia, "edXVia", QStringLiteral("X 2"), 2);
    row(lbShift, edShift, "edShift", QString(), 3);
    // Y starts at course 1, which resetEntryFields restores for each new design.
    edY->setText(QStringLiteral("1"));
    cbChartBGColor = new QComboBox(gbInput);
    cbChartBGColor->setObjectName(QStringLiteral("cbChartBGColor"));
    cbChartBGColor->setGeometry(8, 20 + 4 * 28, 184, 24);
    cbChartBGColor->addItems({QStringLiteral("Black"), QStringLiteral("Gray"), QStringLiteral("White")});
    cbChartBGColor->installEventFilter(this);
    // activated fires only on a user choice, and SetBackground blocks signals while it sets the
    // index, so the call does not loop back here.
    connect(cbChartBGColor, &QComboBox::activated, this, [this](int i) { SetBackground(i); });

    // Creates six overlap and six repeat boxes, in two rows of three per group, with every overlap
    // box checked at first.
    auto boxes = [this](QWidget* panel, QGroupBox*& overlap, QGroupBox*& repeat,
                        std::array<QCheckBox*, 6>& ov, std::array<QCheckBox*, 6>& rp, const char* ovName,
                        const char* rpName) {
        overlap = new QGroupBox(panel);
        overlap->setGeometry(0, 0, 276, 70);
        repeat = new QGroupBox(panel);
        repeat->setGeometry(0, 72, 276, 70);
        for (int k = 1; k <= 6; ++k) {
            const int col = (k - 1) % 3, r = (k - 1) / 3;
            for (int which = 0; which < 2; ++which) {
                QGroupBox* g = which ? repeat : overlap;
                auto* cb = new QCheckBox(g);
                cb->setObjectName(QString::fromLatin1(which ? rpName : ovName) + QString::number(k));
                cb->setGeometry(8 + col * 88, 20 + r * 24, 86, 22);
                cb->installEventFilter(this);
                (which ? rp : ov)[size_t(k - 1)] = cb;
                connect(cb, &QCheckBox::clicked, this, [this, which] {
                    if (designSession()) designSession()->refreshBarSelector();
                    SyncBarFlags();
                    // An overlap click made while batchFlag is set is not redrawn here; repeat
                    // clicks always redraw.
                    if (which == 1 || !batchFlag) RedrawChart(false, true);
                });
            }
            ov[size_t(k - 1)]->setChecked(true);
        }
    };
    // Both panels occupy the same place. SyncBarFlags shows only the one that matches the
    // document's bar naming.
    ModePanel1 = new QWidget(pnStructure);
    ModePanel1->setObjectName(QStringLiteral("ModePanel1"));
    ModePanel1->setGeometry(206, 2, 276, 144);
    boxes(ModePanel1, gbLayerOverlap, gbLayerRepeat, cbLayer, cbRepeatLayer, "cbLayer", "cbRepeatLayer");
    ModePanel2 = new QWidget(pnStructure);
    ModePanel2->setObjectName(QStringLiteral("ModePanel2"));
    ModePanel2->setGeometry(206, 2, 276, 144);
    boxes(ModePanel2, gbBarOverlap, gbBarRepeat, cbBar, cbRepeatBar, "cbBar", "cbRepeatBar");

    auto button = [this](const char* name, int x) {
        auto* b = new QToolButton(pnStructure);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 148, 136, 26);
        return b;
    };
    sbEnlarge = button("sbEnlarge", 206);
    sbViewtext = button("sbViewtext", 346);
    connect(sbEnlarge, &QToolButton::clicked, this, [this] { sbEnlargeClick(); });
    connect(sbViewtext, &QToolButton::clicked, this, [this] { sbViewtextClick(); });

    ChartBox = new QWidget(this);
    ChartBox->setObjectName(QStringLiteral("ChartBox"));
    ChartRuler = new TCvRuler2D(ChartBox);
    ChartRuler->setObjectName(QStringLiteral("ChartRuler"));
    ChartRuler->SetUnit(uInch);
    ChartRuler->SetCoordinateSystem(csBottomRight);
    ChartRuler->SetDegree(false);
    ChartRuler->SetThick(kRulerThick);
    ChartRuler->SetDPI(20);
    connect(ChartRuler, &TCvRuler2D::mousePressed, this,
            [this](QMouseEvent* e) { ChartRulerMouseDown(e->position().toPoint()); });
    ChartImage = new TChartImage(this, ChartBox);
    ChartImage->installEventFilter(this);
    ChartHScrollBar = new QScrollBar(Qt::Horizontal, ChartBox);
    ChartHScrollBar->setObjectName(QStringLiteral("ChartHScrollBar"));
    ChartVScrollBar = new QScrollBar(Qt::Vertical, ChartBox);
    ChartVScrollBar->setObjectName(QStringLiteral("ChartVScrollBar"));
    for (QScrollBar* s : {ChartHScrollBar, ChartVScrollBar}) s->installEventFilter(this);
    connect(ChartVScrollBar, &QScrollBar::valueChanged, this, [this](int v) { onVerticalScroll(v); });
    connect(ChartHScrollBar, &QScrollBar::valueChanged, this, [this](int v) { onHorizontalScroll(v); });

    ChartStatusBar = new QStatusBar(this);
    ChartStatusBar->setObjectName(QStringLiteral("ChartStatusBar"));
    ChartStatusBar->setSizeGripEnabled(false);
    stChart = new QLabel;
    stChart->setObjectName(QStringLiteral("stChart"));
    ChartStatusBar->addWidget(stChart, 1);

    ChartPopupMenu = new QMenu(this);
    ChartPopupMenu->setObjectName(QStringLiteral("ChartPopupMenu"));
    mnZoom = ChartPopupMenu->addMenu(QStringLiteral("&Zoom"));
    // Each item's data is its zoom code (1, 2 and 4 for X 1/4, X 1/2 and X 1), which is compared
    // whenever the menu ticks are updated. A wait cursor covers the redraw.
    auto zoomItem = [this](const char* text, int z) {
        QAction* a = mnZoom->addAction(QString::fromLatin1(text), this, [this, z] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            SetZoom(z);
            QApplication::restoreOverrideCursor();
        });
        a->setCheckable(true);
        a->setData(z);
        return a;
    };
    Zoom14 = zoomItem("X 1/4", 1);
    Zoom12 = zoomItem("X 1/2", 2);
    Zoom1 = zoomItem("X 1", 4);
    Repeat1 = ChartPopupMenu->addAction(QStringLiteral("&Repeat"), this, [this] { Repeat1Click(); });
    Invert1 = ChartPopupMenu->addAction(QStringLiteral("&Invert"), this, [this] { Invert1Click(); });
    LeftShift1 =
        ChartPopupMenu->addAction(QStringLiteral("Left &Shift"), this, [this] { LeftShift1Click(); });
    ChartPopupMenu->addSeparator();
    Undo1 = ChartPopupMenu->addAction(QStringLiteral("&Undo"), this, [this] { Undo1Click(); });
    Redo1 = ChartPopupMenu->addAction(QStringLiteral("&Redo"), this, [this] { Redo1Click(); });
    ChartPopupMenu->addSeparator();
    Copy1 = ChartPopupMenu->addAction(QStringLiteral("Copy"), this, [this] { Copy1Click(); });
    Save1 = ChartPopupMenu->addAction(QStringLiteral("&Save"), this, [this] { Save1Click(); });
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Also added to the form with a context that covers its children, so the keys work without
    // opening the menu.
    for (QAction* a : {Undo1, Redo1, Copy1}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // Undo and Redo are enabled only when the session has an undo store able to step that way,
    // checked each time the menu opens.
    connect(ChartPopupMenu, &QMenu::aboutToShow, this, [this] {
        Undo1->setEnabled(designSession() && designSession()->undo && designSession()->undo->canUndo());
        Redo1->setEnabled(designSession() && designSession()->undo && designSession()->undo->canRedo());
    });
    Zoom1->setChecked(true);

    // Replaces most of the fixed texts set above with entries from DesignTable.
    applyCaptions();
    applyInterfaceFont(this, app().interfaceFontName);

    if (DesignSession* s = designSession()) {
        // The form lives hidden in the session's MDI area. offerWindow registers the toggle and
        // the visibility test with the session.
        sub_ = s->mdiArea->addSubWindow(this);
        sub_->setObjectName(QStringLiteral("DesignFormWindow"));
        sub_->setWindowIcon(QIcon());
        // Closing minimises the window and tells the session it is no longer shown.
        minimiseOnClose(sub_, [s] { s->noteWindowShown(DesignWindow::Design, false); });
        sub_->hide();
        // Watched so that eventFilter can make a placed chart follow the area's resizes.
        s->mdiArea->installEventFilter(this);
        s->offerWindow(
            DesignWindow::Design, this, [this] { toggleChart(); },
            [this] { return sub_ && sub_->isVisible() && !sub_->isMinimized(); });
        connect(s, &DesignSession::barRefreshed, this, [this] { barRefresh(); });
        connect(s, &DesignSession::lappingChanged, this, [this] { RedrawChart(false, true); });
        connect(s, &DesignSession::designReset, this, [this] {
            // New keeps the chart's view, except that every bar of the new design is drawn: a
            // bar left out of the overlap view would take edits without showing them.
            const Document& d = designSession()->doc;
            const auto& ov = d.layerMode == BarNaming::GuideBar ? cbBar : cbLayer;
            for (int b = 0; b < d.mainData.barCount; ++b) {
                // Bars whose box number falls outside 1 to 6 have no box and are skipped.
                const int k = boxOfBar(b, d.layerMode, d.mainData.barCount);
                if (k >= 1 && k <= 6) ov[size_t(k - 1)]->setChecked(true);
            }
            SyncBarFlags();
            RedrawChart(true, true);
            if (EditorForm) EditorForm->ResetELText();
            resetEntryFields();
        });
        connect(s, &DesignSession::designOpened, this, [this] {
            ReadChartSettings();
            resetEntryFields();
        });
        connect(s, &DesignSession::windowLayoutReset, this, [this] {
            if (!sub_) return;
            // With placed_ set, eventFilter lets the chart follow MDI area resizes while it keeps
            // the placed geometry.
            placed_ = true;
            placeChart();
            showChart();
        });
        // Loads the tile for the document's saved background before the first redraw.
        SetBackground(designSession()->doc.chartSettings.background);
    }
    resize(490, 700);
    // Without a session both calls return at once, so a form built with no session draws nothing.
    SyncBarFlags();
    RedrawChart(true, true);
}

TDesignForm::~TDesignForm() {
    // Leaves the global alone if another form has replaced it since.
    if (DesignForm == this) DesignForm = nullptr;
}

void TDesignForm::applyCaptions() {
    // Captions come by fixed index; both naming modes share the overlap and repeat titles.
    auto t = [this](int i) { return tableText(DesignTable, i); };
    setWindowTitle(t(0));
    gbInput->setTitle(t(3));
    for (QGroupBox* g : {gbLayerOverlap, gbBarOverlap}) g->setTitle(t(4));
    for (QGroupBox* g : {gbLayerRepeat, gbBarRepeat}) g->setTitle(t(5));
    for (int i = 0; i < 3; ++i) cbChartBGColor->setItemText(i, t(6 + i));
    sbEnlarge->setText(t(9));
    sbViewtext->setText(t(10));
    Invert1->setText(t(11));
    Repeat1->setText(t(12));
    LeftShift1->setText(t(13));
    mnZoom->setTitle(t(14));
    Undo1->setText(t(15));
    Redo1->setText(t(16));
    lbShift->setText(t(17));
    Copy1->setText(t(18));
    Save1->setText(t(19));
    // Layer boxes take their names from barName, while GB boxes are simply numbered 1 to 6.
    for (int k = 1; k <= 6; ++k) {
        cbLayer[size_t(k - 1)]->setText(barName(k, BarNaming::Layer));
        cbRepeatLayer[size_t(k - 1)]->setText(barName(k, BarNaming::Layer));
        cbBar[size_t(k - 1)]->setText(QStringLiteral("GB %1").arg(k));
        cbRepeatBar[size_t(k - 1)]->setText(QStringLiteral("GB %1").arg(k));
    }
}

// ---------------------------------------------------------------------------------------------
// Showing and layout

void TDesignForm::toggleChart() {
    if (!sub_) return;
    // Between minimised and normal, like the simulation window.
    if (sub_->isVisible() && !sub_->isMinimized()) {
        sub_->showMinimized();
        if (designSession()) designSession()->noteWindowShown(DesignWindow::Design, false);
    } else {
        showChart();
    }
}

void TDesignForm::showChart() {
    // placeChart is offered only with a session, because it reads the session's MDI area. The
    // session is told the window is shown only when showInFrame succeeds.
    if (!showInFrame(this, sub_, placed_,
                     designSession() ? [this] { placeChart(); } : std::function<void()>()))
        return;
    if (designSession()) designSession()->noteWindowShown(DesignWindow::Design, true);
}

void TDesignForm::placeChart() {
    const QSize area = designSession()->mdiArea->size();
    // Half the area less two pixels, at least 490 wide, against the right edge, and at least 300
    // high. An area of 1200 x 800 gives x 601, width 599 and height 796.
    const int w = std::max(490, (area.width() - 2) / 2);
    // placedRect_ is kept so eventFilter can tell whether the user has moved or resized the window
    // since.
    placedRect_ = QRect(std::max(0, area.width() - w), 0, w, std::max(300, area.height() - 4));
    sub_->setGeometry(placedRect_);
}

void TDesignForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Each show relays out and re-renders, since sizes or the document may have changed while
    // hidden.
    RedrawChart(true, true);
}

void TDesignForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    pnStructure->setGeometry(0, 0, width(), kStructureHeight);
    const int sb = ChartStatusBar->sizeHint().height();
    ChartStatusBar->setGeometry(0, height() - sb, width(), sb);
    ChartBox->setGeometry(0, kStructureHeight, width(), std::max(0, height() - kStructureHeight - sb));
    layoutChartBox();
    // A resize changes the image size and the visible band, so a full layout and render follows.
    RedrawChart(true, true);
}

void TDesignForm::layoutChartBox() {
    const int w = ChartBox->width(), h = ChartBox->height();
    ChartRuler->setGeometry(0, 0, std::max(0, w - kScrollBar), std::max(0, h - kScrollBar));
    ChartVScrollBar->setGeometry(w - kScrollBar, 0, kScrollBar, std::max(0, h - kScrollBar));
    ChartHScrollBar->setGeometry(0, h - kScrollBar, std::max(0, w - kScrollBar), kScrollBar);
}

void TDesignForm::layoutPass() {
    // Sizes the image to the smaller of the chart and the ruler's inner area, anchored
    // bottom-right, then resets both scroll bars and the ruler origin.
    const int T = ChartRuler->Thick();
    const int innerW = std::max(0, ChartRuler->width() - T), innerH = std::max(0, ChartRuler->height() - T);
    const int gw = renderer.grid().width(), ch = renderer.chartHeight();
    // Example: with a 500-wide inner area, an 800-wide grid gives a 500-wide image at the ruler's
    // x, and a 300-wide grid gives a 300-wide image 200 pixels further right.
    const int pw = std::min(gw, innerW), ph = std::min(ch, innerH);
    ChartImage->setGeometry(ChartRuler->x() + innerW - pw, ChartRuler->y() + innerH - ph, pw, ph);
    ChartImage->raise();
    scroll_ = chartScrollLayout(ch, gw, pw, ph);
    const int cell = cellSize();
    // Signals are blocked so setting the range and value does not call the scroll handlers
    // mid-layout. The single step is one cell.
    for (auto [bar, max, page] : {std::tuple{ChartVScrollBar, scroll_.verticalMax, ph},
                                  std::tuple{ChartHScrollBar, scroll_.horizontalMax, pw}}) {
        const QSignalBlocker block(bar);
        bar->setRange(0, max);
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(cell);
        // Every layout pass leaves the chart scrolled to the end on both axes.
        bar->setValue(max);
    }
    ChartRuler->SetDPI(cell);
    ChartRuler->SetStartX(chartRulerStartX(scroll_, ChartHScrollBar->value()));
    ChartRuler->SetStartY(chartRulerStartY(scroll_, ChartVScrollBar->value(), cell));
    if (designSession()) ChartRuler->SetLimitY(designSession()->doc.mainData.courseCount);
    // Remembered so that RedrawChart can redo the layout by itself when the zoom or course count
    // changes.
    laidCell_ = cell;
    laidCourses_ = designSession() ? designSession()->doc.mainData.courseCount : 0;
}

void TDesignForm::onVerticalScroll(int pos) {
    // A vertical scroll changes which courses are rendered, so it re-renders. A horizontal scroll
    // only re-blits the slice already rendered.
    ChartRuler->SetStartY(chartRulerStartY(scroll_, pos, cellSize()));
    RedrawChart(false, true);
}

void TDesignForm::onHorizontalScroll(int pos) {
    ChartRuler->SetStartX(chartRulerStartX(scroll_, pos));
    ChartImage->update();
}

// ---------------------------------------------------------------------------------------------
// Drawing

VelLayer& TDesignForm::layer() {
    // Dereferences without checks, so a session with a velLayer must exist.
    return *designSession()->doc.velLayer;
}

Vel* TDesignForm::currentVel() {
    if (!designSession()) return nullptr;
    auto& bars = designSession()->doc.velLayer->bars;
    const int b = designSession()->doc.currentBar;
    // Gives nullptr when the current bar index is outside the layer's bars, for example -1 or
    // equal to their count.
    return b >= 0 && size_t(b) < bars.size() ? &bars[size_t(b)] : nullptr;
}

// layout forces layoutPass and render forces a full render of the band. With both false, only the
// cursor is repainted unless the band moved.
void TDesignForm::RedrawChart(bool layout, bool render) {
    if (!designSession() || !designSession()->doc.velLayer) return;
    Document& d = designSession()->doc;
    VelLayer& l = *d.velLayer;
    const int cell = cellSize();
    const int courses = d.mainData.courseCount;
    // Bars are prepared only for a layout or full render; cursor-only updates skip this.
    if (layout || render) prepareChartBars(l);
    if (!renderer.updateGrid(cell, d.mainData.velMaxWidth, courses)) {
        // Not enough memory for the grid at this zoom: fall back to "X 1/2" and draw next time.
        zoom_ = 2;
        // The fallback is also written into the settings, and the menu ticks move to X 1/2.
        d.chartSettings.zoom = 2;
        for (QAction* a : {Zoom14, Zoom12, Zoom1}) a->setChecked(a->data().toInt() == 2);
        showMessage(this, messageText(67), QMessageBox::Warning);
        return;
    }
    // A zoom or course count that changed since the last layout forces one, even when layout was
    // not asked for.
    if (layout || cell != laidCell_ || courses != laidCourses_) layoutPass();
    const ChartBandRows band =
        chartVisibleBand(ChartVScrollBar->value(), ChartImage->height(), renderer.chartHeight());
    const TCorvanBitmap& slice = renderer.slice();
    // The band needs rendering when nothing has been rendered yet or when scrolling or resizing
    // moved its top or height.
    const bool bandMoved = slice.empty() || band.top != renderer.bandTop() || band.height != slice.height();
    if (render || layout || bandMoved)
        renderer.render(l, band.top, band.height);
    else
        renderer.repaintCursor(l);
    // Records on the layer, as 0 or 1, whether the renderer drew the cursor.
    l.cursorDrawn = renderer.cursorDrawn() ? 1 : 0;
    ChartImage->update();
    // Cursor-only updates stop here, so pointer moves do not notify the bar selector or
    // chartRedrawn listeners.
    if (!layout && !render) return;
    designSession()->refreshBarSelector();
    emit chartRedrawn();
}

QImage TDesignForm::shownPicture() const {
    // Grabs what the image widget shows, so copies and saves hold only the visible part at the
    // current zoom, as 24-bit RGB.
    return ChartImage->grab().toImage().convertToFormat(QImage::Format_RGB888);
}

// ---------------------------------------------------------------------------------------------
// Check boxes and settings

BarBoxes TDesignForm::visibleBoxes() const {
    // Without a session, the layer-named boxes are read.
    const bool gb = designSession() && designSession()->doc.layerMode == BarNaming::GuideBar;
    const auto& ov = gb ? cbBar : cbLayer;
    const auto& rp = gb ? cbRepeatBar : cbRepeatLayer;
    BarBoxes b;
    for (size_t i = 0; i < 6; ++i) {
        b.overlap[i] = ov[i]->isChecked() ? 1 : 0;
        b.repeat[i] = rp[i]->isChecked() ? 1 : 0;
    }
    return b;
}

void TDesignForm::SyncBarFlags() {
    if (!designSession()) return;
    Document& d = designSession()->doc;
    const bool gb = d.layerMode == BarNaming::GuideBar;
    ModePanel1->setVisible(!gb);
    ModePanel2->setVisible(gb);
    BarBoxes b = visibleBoxes();
    // syncBarFlags may adjust the states in b and fills in which boxes are enabled. Both are
    // written back to the boxes and then saved into the chart settings.
    syncBarFlags(*d.velLayer, d.layerMode, d.mainData.barCount, b);
    const auto& ov = gb ? cbBar : cbLayer;
    const auto& rp = gb ? cbRepeatBar : cbRepeatLayer;
    for (size_t i = 0; i < 6; ++i) {
        ov[i]->setEnabled(b.overlapEnabled[i]);
        ov[i]->setChecked(b.overlap[i]);
        rp[i]->setEnabled(b.repeatEnabled[i]);
        rp[i]->setChecked(b.repeat[i]);
    }
    WriteChartSettings();
}

bool TDesignForm::currentInRepeatView() const {
    if (!designSession()) return false;
    const Document& d = designSession()->doc;
    return currentBarInRepeatView(visibleBoxes(), d.currentBar, d.layerMode, d.mainData.barCount);
}

// The saved boxes are kept per bar (box k of "Layer k" is bar k - 1), so the GB naming shows
// the same views.
void TDesignForm::loadBoxesFromSettings() {
    const Document& d = designSession()->doc;
    const ChartSettings& cs = d.chartSettings;
    const bool gb = d.layerMode == BarNaming::GuideBar;
    const auto& ov = gb ? cbBar : cbLayer;
    const auto& rp = gb ? cbRepeatBar : cbRepeatLayer;
    for (int k = 1; k <= 6; ++k) {
        // The layer naming keeps the boxes past the bar count too.
        const int b = gb ? barOfBox(k, d.layerMode, d.mainData.barCount) : k - 1;
        // A negative b from barOfBox means the box has no bar, so it stays unchecked.
        ov[size_t(k - 1)]->setChecked(b >= 0 && cs.overlap[size_t(b)]);
        rp[size_t(k - 1)]->setChecked(b >= 0 && cs.repeat[size_t(b)]);
    }
}

bool TDesignForm::WriteChartSettings() {
    if (!designSession()) return false;
    Document& d = designSession()->doc;
    ChartSettings& cs = d.chartSettings;
    cs.background = background_;
    cs.zoom = zoom_;
    const bool gb = d.layerMode == BarNaming::GuideBar;
    const auto& ov = gb ? cbBar : cbLayer;
    const auto& rp = gb ? cbRepeatBar : cbRepeatLayer;
    for (int b = 0; b < 6; ++b) {
        // The inverse of loadBoxesFromSettings: each bar saves the state of its own box, and a bar
        // with no box (k < 1) is saved unchecked.
        const int k = gb ? boxOfBar(b, d.layerMode, d.mainData.barCount) : b + 1;
        cs.overlap[size_t(b)] = k >= 1 && ov[size_t(k - 1)]->isChecked();
        cs.repeat[size_t(b)] = k >= 1 && rp[size_t(k - 1)]->isChecked();
    }
    return true;
}

bool TDesignForm::ReadChartSettings() {
    if (!designSession()) return false;
    // A copy, so writes to the document's settings made during this call do not change the values
    // read here.
    const ChartSettings cs = designSession()->doc.chartSettings;
    SetBackground(cs.background);
    if (EditorForm) EditorForm->ReadElState();
    loadBoxesFromSettings();
    // An invalid saved zoom falls back to 4, the X 1 setting.
    zoom_ = ChartSettings::validZoom(cs.zoom) ? cs.zoom : 4;
    for (QAction* a : {Zoom14, Zoom12, Zoom1}) a->setChecked(a->data().toInt() == zoom_);
    SyncBarFlags();
    RedrawChart(true, true);
    return true;
}

void TDesignForm::SetBackground(int index) {
    // Indices outside 0 to 2 fall back to 0.
    if (index < 0 || index > 2) index = 0;
    background_ = index;
    {
        // Blocked so that setting the index programmatically sends no change signals.
        const QSignalBlocker block(cbChartBGColor);
        cbChartBGColor->setCurrentIndex(index);
    }
    TCorvanBitmap tile;
    // A tile file from the program directory is preferred; a missing or empty one is replaced by a
    // generated tile.
    if (!loadCellTile(app().programDir, index, tile) || tile.empty()) tile = makeCellTile(index);
    renderer.setTile(tile);
    if (designSession()) designSession()->doc.chartSettings.background = index;
    RedrawChart(false, true);
}

void TDesignForm::SetZoom(int z) {
    if (!ChartSettings::validZoom(z)) return;
    zoom_ = z;
    for (QAction* a : {Zoom14, Zoom12, Zoom1}) a->setChecked(a->data().toInt() == z);
    if (designSession()) designSession()->doc.chartSettings.zoom = z;
    RedrawChart(true, true);
}

void TDesignForm::ShowThreadingStart() {
    // Leaves the field as it is when there is no current bar.
    if (const Vel* v = currentVel()) edShift->setText(QString::number(v->threadingStart));
}

// Runs on the session's barRefreshed signal: reloads the boxes, syncs flags, shows the bar's
// threading start and redraws in full.
void TDesignForm::barRefresh() {
    loadBoxesFromSettings();
    SyncBarFlags();
    ShowThreadingStart();
    RedrawChart(true, true);
}

// ---------------------------------------------------------------------------------------------
// Edits

void TDesignForm::storeUndo() {
    // The step records the layer as it is before the edit that follows.
    if (designSession() && designSession()->undo) designSession()->undo->storeStep(layer());
}

void TDesignForm::refreshEditor() {
    if (EditorForm && EditorForm->isVisible()) EditorForm->ShowLappingText();
}

void TDesignForm::afterLappingEdit() {
    RedrawChart(false, true);
    refreshEditor();
}

QPoint TDesignForm::chartPoint(const QPoint& pos) const {
    // Adds the scroll offsets to turn image pixels into chart pixels. For example, x 10 with the
    // horizontal bar at 120 becomes chart x 130.
    return {pos.x() + ChartHScrollBar->value(), pos.y() + ChartVScrollBar->value()};
}

void TDesignForm::ChartMouseDown(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers m) {
    if (!designSession()) return;
    // The right button only opens the popup and leaves the chart unchanged.
    if (button == Qt::RightButton) {
        ChartPopupMenu->popup(ChartImage->mapToGlobal(pos));
        return;
    }
    if (EditorForm) EditorForm->leaveElMode();
    const ChartModifiers mods = chartMods(m);
    VelLayer& l = layer();
    // Alt or Ctrl snaps to half cells. This is set for any non-right button, even those that
    // return on the next line.
    l.halfCellSnap = mods.altOrCtrl() ? 1 : 0;
    if (button != Qt::LeftButton) return;
    // A Shift press stores no undo step.
    if (!mods.shift) storeUndo();
    Vel* bar = currentVel();
    if (!bar) return;
    const Document& d = designSession()->doc;
    const QPoint p = chartPoint(pos);
    const ChartCell cell = chartHitTest(p.x(), p.y(), renderer.grid().width(), renderer.chartHeight(),
                                        cellSize(), l.halfCellSnap);
    // Outside the repeat view, a press edits the lapping and copies the resulting X 1, X 2 and Y
    // into the fields. In the repeat view, a press without Shift edits the threading instead.
    if (!currentInRepeatView()) {
        const LappingPressResult r = chartLappingPress(l, *bar, cell, mods, d.mainData.courseCount);
        if (!r.acted) return;
        edXIn->setText(QString::number(r.fields.xIn));
        edXVia->setText(QString::number(r.fields.xVia));
        edY->setText(QString::number(r.fields.y));
        afterLappingEdit();
    } else if (!mods.shift) {
        if (chartThreadingPress(*bar, cell, d.mainData.courseCount)) RedrawChart(false, true);
    }
}

void TDesignForm::ChartMouseMove(const QPoint& pos, Qt::KeyboardModifiers m) {
    // moving_ drops a move that arrives while the previous one is still being handled, for example
    // from an event loop run during the redraw.
    if (!designSession() || moving_) return;
    moving_ = true;
    const ChartModifiers mods = chartMods(m);
    VelLayer& l = layer();
    const QPoint p = chartPoint(pos);
    const int cell = cellSize(), gw = renderer.grid().width(), ch = renderer.chartHeight();
    // The status line shows the pointer's chart position, using DesignTable entry 1 as its text.
    stChart->setText(QString::fromStdString(chartStatusText(p.x(), p.y(), gw, ch, cell, mods.altOrCtrl(),
                                                            tableText(DesignTable, 1).toStdString())));
    l.halfCellSnap = mods.altOrCtrl() ? 1 : 0;
    if (const Vel* bar = currentVel()) {
        const ChartCell c = chartHitTest(p.x(), p.y(), gw, ch, cell, l.halfCellSnap);
        // Both flags are false, so a pointer move repaints only the cursor unless the band moved.
        if (chartPointerMove(l, *bar, currentInRepeatView(), c, mods.shift)) RedrawChart(false, false);
    }
    moving_ = false;
}

void TDesignForm::ChartMouseUp(const QPoint& pos, Qt::MouseButton, Qt::KeyboardModifiers m) {
    if (!designSession()) return;
    layer().halfCellSnap = (m & (Qt::AltModifier | Qt::ControlModifier)) ? 1 : 0;
    // A release with Shift held opens the popup at the pointer.
    if (m & Qt::ShiftModifier) ChartPopupMenu->popup(ChartImage->mapToGlobal(pos));
}

void TDesignForm::ChartRulerMouseDown(const QPoint& pos) {
    Vel* bar = currentVel();
    if (!bar) return;
    // Maps the ruler point into ChartBox, makes it relative to the image, then adds the scroll
    // offsets. Points on the ruler band therefore fall outside the image area.
    const QPoint inChart = chartPoint(ChartRuler->mapTo(ChartBox, pos) - ChartImage->pos());
    // When chartRulerPress reports no change, nothing is signalled or redrawn.
    if (!chartRulerPress(*bar, inChart.x(), inChart.y(), renderer.grid().width(), renderer.chartHeight(),
                         cellSize()))
        return;
    emit threadingStartChanged(bar->threadingStart);
    ShowThreadingStart();
    RedrawChart(false, true);
}

bool TDesignForm::readField(QLineEdit* e, int32_t& value) {
    // Results other than Ok and ConversionError fail without a message.
    switch (chartFieldValue(e->text().toStdString(), value)) {
    case FieldText::Ok:
        return true;
    case FieldText::ConversionError:
        conversionError(this, e->text());
        return false;
    default:
        return false;
    }
}

// A course and positions typed for the design before would edit the new one at a course it may
// not have (Y wraps past the course count): the fields start over.
void TDesignForm::resetEntryFields() {
    edY->setText(QStringLiteral("1"));
    edXIn->clear();
    edXVia->clear();
}

void TDesignForm::edYEnter() {
    int32_t y = 0;
    if (!readField(edY, y) || !designSession()) return;
    const int courses = designSession()->doc.mainData.courseCount;
    // A Y beyond the course count is limited, and a changed value is written back to the field.
    const int32_t clamped = chartClampCourseField(y, courses);
    if (clamped != y) edY->setText(QString::number(clamped));
    edXIn->setFocus();
    edXIn->selectAll();
    // Scrolls the chart to the typed course while focus moves on to X 1.
    ChartVScrollBar->setValue(chartScrollForCourse(ChartVScrollBar->maximum(), y, courses));
}

void TDesignForm::edXInEnter() {
    int32_t x = 0, y = 0;
    if (!readField(edXIn, x) || !designSession()) return;
    edXVia->setFocus();
    edXVia->selectAll();
    // Y is re-read without a message, so an unreadable Y just leaves the scroll as it is.
    if (chartFieldValue(edY->text().toStdString(), y) == FieldText::Ok)
        ChartVScrollBar->setValue(
            chartScrollForCourse(ChartVScrollBar->maximum(), y, designSession()->doc.mainData.courseCount));
}

void TDesignForm::edXViaEnter() {
    if (!designSession()) return;
    int32_t x2 = 0, y = 0, x1 = 0;
    // All three fields must parse; the first that fails shows its message and nothing is stored.
    if (!readField(edXVia, x2) || !readField(edY, y) || !readField(edXIn, x1)) return;
    Vel* bar = currentVel();
    if (!bar) return;
    storeUndo();
    const int courses = designSession()->doc.mainData.courseCount;
    // chartApplyFields returns the course to enter next, which becomes both the new Y and the
    // scroll target.
    const int32_t next = chartApplyFields(layer(), *bar, x1, x2, y, courses);
    RedrawChart(false, true);
    edY->setText(QString::number(next));
    edXIn->setFocus();
    edXIn->selectAll();
    ChartVScrollBar->setValue(chartScrollForCourse(ChartVScrollBar->maximum(), next, courses));
    refreshEditor();
}

void TDesignForm::edShiftEnter() {
    // An empty field is ignored rather than reported as a conversion error.
    if (edShift->text().isEmpty()) return;
    int32_t v = 0;
    if (!readField(edShift, v)) return;
    Vel* bar = currentVel();
    if (!bar) return;
    // Setting the threading start from the field stores no undo step.
    bar->threadingStart = v;
    emit threadingStartChanged(v);
    RedrawChart(false, true);
}

bool TDesignForm::eventFilter(QObject* watched, QEvent* event) {
    if (designSession() && watched == designSession()->mdiArea) {
        // The main window growing or shrinking takes along a chart the user has not moved.
        if (event->type() == QEvent::Resize && placed_ && sub_ && sub_->geometry() == placedRect_)
            placeChart();
        // Returning false lets the MDI area handle all its own events as usual.
        return false;
    }
    // Ctrl+C, Ctrl+Y and Ctrl+Z run the form's commands for every watched widget, instead of the
    // widget's own handling.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & Qt::ControlModifier) {
            switch (k->key()) {
            case Qt::Key_C:
                Copy1Click();
                return true;
            case Qt::Key_Y:
                Redo1Click();
                return true;
            case Qt::Key_Z:
                Undo1Click();
                return true;
            default:
                break;
            }
        }
        // Return or Enter in one of the four fields runs that field's handler and is consumed; in
        // any other watched widget it passes on.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == edY)
                edYEnter();
            else if (watched == edXIn)
                edXInEnter();
            else if (watched == edXVia)
                edXViaEnter();
            else if (watched == edShift)
                edShiftEnter();
            else
                return QWidget::eventFilter(watched, event);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // The entry fields would take these keys for their own editing.
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->modifiers() & Qt::ControlModifier) &&
            (k->key() == Qt::Key_C || k->key() == Qt::Key_Y || k->key() == Qt::Key_Z)) {
            // Accepting the override makes Qt deliver the key as a KeyPress, which the branch
            // above then handles.
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Popup commands

bool TDesignForm::askNumber(int& n, bool resetText) {
    if (!FloatingWindow) return false;
    // resetText starts the field at 0; otherwise the previously typed number is offered again.
    if (resetText) FloatingWindow->edit->setText(QStringLiteral("0"));
    // When ShowAtPointer returns false, the command is dropped without a message.
    if (!FloatingWindow->ShowAtPointer(QCursor::pos())) return false;
    const auto v = FloatingWindow->value();
    if (!v) {
        conversionError(this, FloatingWindow->edit->text());
        return false;
    }
    n = *v;
    return true;
}

void TDesignForm::Repeat1Click() {
    int n = 0;
    if (!designSession() || !askNumber(n, true)) return;
    storeUndo();
    // The edit needs a current bar, but the redraw and editor refresh run either way.
    if (Vel* bar = currentVel()) chartRepeat(layer(), *bar, n, designSession()->doc.mainData.courseCount);
    afterLappingEdit();
}

void TDesignForm::Invert1Click() {
    if (!designSession()) return;
    storeUndo();
    if (Vel* bar = currentVel()) chartInvert(layer(), *bar, designSession()->doc.mainData.courseCount);
    afterLappingEdit();
}

void TDesignForm::LeftShift1Click() {
    int n = 0;
    if (!designSession() || !askNumber(n, false)) return;
    storeUndo();
    if (Vel* bar = currentVel()) chartLeftShift(layer(), *bar, n, designSession()->doc.mainData.courseCount);
    afterLappingEdit();
}

void TDesignForm::Undo1Click() {
    if (!designSession() || !designSession()->undo || !designSession()->undo->undo(layer())) return;
    // The step may come from before the bar count was lowered.
    designSession()->syncBarCountToLayer();
    // The bar count may have changed, so the boxes' enabled states and checks are brought back
    // into line.
    SyncBarFlags();
    afterLappingEdit();
}

void TDesignForm::Redo1Click() {
    if (!designSession() || !designSession()->undo || !designSession()->undo->redo(layer())) return;
    // The step may come from before the bar count was lowered.
    designSession()->syncBarCountToLayer();
    SyncBarFlags();
    afterLappingEdit();
}

void TDesignForm::Copy1Click() {
    CopyToClipboard(shownPicture());
}

void TDesignForm::Save1Click() {
    QString path;
    bool jpeg = false;
    // Returns without saving when no path is chosen; jpeg selects the output format.
    if (!choosePictureSave(this, saveChooser, path, jpeg)) return;
    TCorvanBitmap pic;
    // Converts the grabbed view. A failed conversion shows a warning and saves nothing.
    if (!fromQImage(shownPicture(), pic)) {
        showMessage(this, messageText(69), QMessageBox::Warning);
        return;
    }
    savePictureBmpOrJpeg(this, pic, path, jpeg);
}

void TDesignForm::sbEnlargeClick() {
    if (!DesignView_F || !designSession()) return;
    // The button toggles the view window, so a second press hides it.
    if (DesignView_F->isVisible()) {
        DesignView_F->hide();
        return;
    }
    // The view window's zoom choices go to ViewZoomClick, starting from the chart's own zoom.
    DesignView_F->setZoomHandler([this](int z) { ViewZoomClick(z); }, zoom_);
    DesignView_F->show();
    // Bars are prepared before the view reads the layer and grid.
    prepareChartBars(layer());
    DesignView_F->ShowWithData(&layer(), &renderer.grid(), cellSize(), cellSize());
}

void TDesignForm::ViewZoomClick(int z) {
    if (!ChartSettings::validZoom(z) || !DesignView_F) return;
    const int own = zoom_;
    // The view is built from the chart's grid at zoom z, so the chart switches to z, hands its
    // grid over, then switches back, redrawing twice.
    SetZoom(z);
    DesignView_F->hide();
    DesignView_F->setZoomHandler([this](int zz) { ViewZoomClick(zz); }, z);
    DesignView_F->show();
    DesignView_F->ShowWithData(&layer(), &renderer.grid(), cellSize(), cellSize());
    // Restoring the chart's zoom rebuilds its grid for the previous cell size.
    SetZoom(own);
}

void TDesignForm::sbViewtextClick() {
    if (!EditorForm) return;
    // Refreshes the lapping text before the editor is shown.
    EditorForm->ShowLappingText();
    EditorForm->showEditor();
}
