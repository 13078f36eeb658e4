/*
 * Shows a picture of the fabric, taken from a camera or from a file, and lets the user measure
 * shapes on it or lay a wale/course lattice over it. The lattice can fit the detected loop
 * density, and its path can trace the current bar's lapping. The picture travels from background_
 * through Redraw, which copies it into picture_, paints the measure shapes or the lattice in
 * gridColour and converts the result to shown_; TCaptureImage paints shown_ and hands mouse events
 * back to the form. While capturing_ is set, TCaptureImage paints camera frames from live_ instead
 * and editing is off; stopping can take the last frame as the new background via takePicture. The
 * calibration is read from the main settings file at construction and written back in the
 * destructor, and that file also keeps the window's Visible flag.
 */
#include "ui/capture/capture_form.h"

#include "core/imaging/image_files.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "platform/capture_overlay.h"
#include "platform/picture_output.h"
#include "platform/picture_qimage.h"
#include "platform/video_source.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/command_icons.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/picture_save.h"
#include "ui/common/questions.h"
#include "ui/common/shared_messages.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/floating_window.h"
#include "ui/simulation/simulation_form.h"
#include "ui/simulation/viewer_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace kentra;
using namespace kentra::ui;

TCaptureForm* CaptureForm = nullptr;
// When these hooks are set they replace the file dialogs and the palette: the open chooser in
// LoadImage1Click, the save chooser through choosePictureSave and the colour chooser in
// spGridColorPress.
std::function<bool(QString& path, int& filter)> TCaptureForm::openChooser;
std::function<bool(QString& path, int& filter)> TCaptureForm::saveChooser;
std::function<bool(uint32_t& colour)> TCaptureForm::colourChooser;

namespace {

// Entries of the window's own language section.
enum CaptureText {
    // Indices into the window's "Capture" table.
    ctCaption = 0,
    ctZoom = 1,
    ctWholeViewer = 2,
    ctLoadImage = 3,
    ctSaveImage = 4,
    ctCaptureImage = 5,
    ctMagnification = 7,
    ctUndo = 8,
    ctMeasure = 9,
    ctGrid = 10,
    ctReset = 11,
    ctMove = 12,
    ctPath = 13,
    ctCopy = 14,
    ctPoint = 15, // .. 19 the shape names in the order of the choice box
    ctSize = 20,
    ctAutoFit = 21,
    ctNoCamera = 22,
    ctCamera = 23,
    ctWalesPerCm = 24,
    ctCoursesPerCm = 25,
    ctWalesPerInch = 26,
    ctCoursesPerInch = 27,
    ctGridColour = 28,
    ctPointSize = 29,
    ctMagnificationHint = 30,
    ctTuningHint = 31,
    ctAutoFitHint = 32,
    ctCaptureHint = 33,
    ctPoints = 34,
};

// Messages of the "Message" section.
constexpr int kMsgPictureUnreadable = 120;
constexpr int kMsgCameraFailed = 121;
constexpr int kMsgNoLoopPattern = 122;

// Preset magnifications. The combo box is editable, so other values reach SetMagnification, which
// may refuse them.
const char* const kMagnifications[] = {"40", "100", "150", "170", "250", "300", "450", "500", "750", "800"};
// Upper bound for the point size typed in edSize; the lower bound is 1.
constexpr int kMaxPointSize = 100;
// Fill colour of the placeholder picture shown while the camera runs.
constexpr uint32_t kGray = 0x808080;

QToolButton* toolButton(QWidget* parent, const char* name, bool checkable) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QLineEdit* numberEdit(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFixedWidth(48);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// Surrounding spaces are ignored (" 12 " reads as 12). Text that is not a number, such as "12a",
// returns false and leaves value as it was.
bool readInt(const QLineEdit* e, int& value) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (ok) value = v;
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The picture and the colour circle

TCaptureImage::TCaptureImage(TCaptureForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("Image"));
    setMouseTracking(true);
}

void TCaptureImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // While the camera runs and a frame has arrived, the frame is drawn at its own size on gray.
    // Otherwise the last drawn picture is shown, or the window colour when there is none.
    if (form_->capturing_ && !form_->live_.isNull()) {
        // The live picture at its own size, like the capture window it stands for.
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        p.drawImage(QPoint(0, 0), form_->live_);
        return;
    }
    if (form_->shown_.isNull())
        p.fillRect(rect(), palette().color(QPalette::Window));
    else
        p.drawImage(QPoint(0, 0), form_->shown_);
}

void TCaptureImage::mousePressEvent(QMouseEvent* e) {
    // Coordinates are local to the picture widget, which has the picture's size, so they are
    // picture pixels.
    form_->ImageMouseDown(e->position().toPoint(), e->button(), e->modifiers());
}

void TCaptureImage::mouseMoveEvent(QMouseEvent* e) {
    form_->ImageMouseMove(e->position().toPoint());
}

void TCaptureImage::mouseReleaseEvent(QMouseEvent* e) {
    form_->ImageMouseUp(e->position().toPoint(), e->button());
}

void TCaptureImage::contextMenuEvent(QContextMenuEvent* e) {
    form_->ImagePopupMenu->popup(e->globalPos());
}

TColorCircle::TColorCircle(TCaptureForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("spGridColor"));
    setFixedSize(26, 26);
}

void TColorCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(toQColor(form_->gridColour));
    p.drawEllipse(QRectF(2, 2, width() - 4, height() - 4));
}

void TColorCircle::mousePressEvent(QMouseEvent* e) {
    // A press counts only within 10 pixels of the centre (squared distance at most 100). In the
    // 26x26 widget, a press 8 pixels to the right of centre is taken and one 11 pixels away is
    // not.
    const QPoint d = e->position().toPoint() - rect().center();
    if (e->button() == Qt::LeftButton && d.x() * d.x() + d.y() * d.y() <= 100)
        form_->spGridColorPress(e->globalPosition().toPoint());
}

// ---------------------------------------------------------------------------------------------
// Creation

TCaptureForm::TCaptureForm(QWidget* parent) : QWidget(parent) {
    CaptureForm = this;
    setObjectName(QStringLiteral("CaptureForm"));
    CaptureTable = loadTable("Capture");
    {
        // Scoped, so the settings file is only held while the calibration is read.
        const IniFile ini = openSettingsFile(app().programDir, settings::kMainIni);
        calibration = CaptureCalibration::read(ini);
    }
    // buildControls and buildMenu must both run before applyCaptions and enableEditing, which
    // touch buttons and menu actions. SetTool calls Redraw, which needs Image and spGridColor.
    buildControls();
    buildMenu();
    applyCaptions();
    applyInterfaceFont(this, app().interfaceFontName);
    // The window starts with no picture: editing is off and the measure tool is chosen.
    enableEditing(false);
    SetTool(Tool::Measure);

    if (DesignSession* s = designSession()) {
        // With a session, the form lives in an MDI sub window of the main area, and toggling,
        // placing and visibility all work on sub_.
        sub_ = s->mdiArea->addSubWindow(this);
        sub_->setObjectName(QStringLiteral("CaptureFormWindow"));
        sub_->setWindowIcon(QIcon());
        // Closing hides the window; the Capture command shows it again.
        sub_->setAttribute(Qt::WA_DeleteOnClose, false);
        // The filter on sub_ catches Close, and the one on the MDI area catches the main window's
        // first Show.
        sub_->installEventFilter(this);
        sub_->hide();
        s->mdiArea->installEventFilter(this);
        s->offerWindow(
            DesignWindow::Capture, this, [this] { toggleWindow(); },
            [this] { return sub_ && sub_->isVisible() && !sub_->isMinimized(); });
        connect(s, &DesignSession::barRefreshed, this, [this] { RefreshFromChart(); });
        connect(s, &DesignSession::designOpened, this, [this] { RefreshFromChart(); });
        // The first layout has the capture window above the simulation: it comes back, so the
        // simulation (placed after it) takes the lower half again.
        connect(s, &DesignSession::windowLayoutReset, this, [this] {
            if (!sub_->isVisible() || sub_->isMinimized()) showWindow();
            writeVisible(true);
            placed_ = true;
            placeWindow();
        });
    }
    resize(640, 480);
}

TCaptureForm::~TCaptureForm() {
    // The camera is stopped before the form goes away, so no more frames arrive.
    if (source_) source_->stop();
    IniFile ini = openSettingsFile(app().programDir, settings::kMainIni);
    // With autosave off, the calibration values are written by the one explicit save that follows.
    ini.setAutoSave(false);
    calibration.write(ini);
    ini.save();
    if (CaptureForm == this) CaptureForm = nullptr;
}

void TCaptureForm::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    pnButtons = new QWidget(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    auto* rows = new QVBoxLayout(pnButtons);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);

    auto* row1 = new QHBoxLayout;
    row1->setSpacing(4);
    sbCapture = new QToolButton(pnButtons);
    sbCapture->setObjectName(QStringLiteral("sbCapture"));
    sbCapture->setCheckable(true);
    sbCapture->setIcon(commandIcon(CommandIcon::Capture, 24));
    sbCapture->setIconSize(QSize(24, 24));
    connect(sbCapture, &QToolButton::toggled, this, [this](bool down) { sbCaptureClick(down); });
    row1->addWidget(sbCapture);
    sbLoadPicture = new QPushButton(pnButtons);
    sbLoadPicture->setObjectName(QStringLiteral("sbLoadPicture"));
    connect(sbLoadPicture, &QPushButton::clicked, this, [this] { LoadImage1Click(); });
    row1->addWidget(sbLoadPicture);
    cbCamera = new QComboBox(pnButtons);
    cbCamera->setObjectName(QStringLiteral("cbCamera"));
    cbCamera->setMinimumWidth(120);
    cbCamera->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row1->addWidget(cbCamera);
    comboMagnification = new QComboBox(pnButtons);
    comboMagnification->setObjectName(QStringLiteral("comboMagnification"));
    comboMagnification->setEditable(true);
    for (const char* m : kMagnifications) comboMagnification->addItem(QString::fromLatin1(m));
    comboMagnification->setCurrentText(QString::number(calibration.magnification));
    // The validator only allows integers. Whether the value is accepted is up to
    // calibration.setMagnification.
    comboMagnification->setValidator(new QIntValidator(-1000000, 1000000, comboMagnification));
    comboMagnification->setFixedWidth(70);
    // textActivated fires when a preset is picked or Enter is pressed in the edit, not on every
    // keystroke.
    connect(comboMagnification, &QComboBox::textActivated, this,
            [this](const QString& t) { SetMagnification(t); });
    row1->addWidget(comboMagnification);
    lbX = new QLabel(QStringLiteral("X"), pnButtons);
    lbX->setObjectName(QStringLiteral("lbX"));
    lbX->setCursor(Qt::PointingHandCursor);
    // Clicks on the "X" label reach eventFilter, which opens the tuning editor.
    lbX->installEventFilter(this);
    row1->addWidget(lbX);
    row1->addSpacing(8);
    sbMeasure = toolButton(pnButtons, "sbMeasure", true);
    sbGrid = toolButton(pnButtons, "sbGrid", true);
    // Measure and Grid share a parent, so auto-exclusivity keeps exactly one of them down.
    sbMeasure->setAutoExclusive(true);
    sbGrid->setAutoExclusive(true);
    connect(sbMeasure, &QToolButton::clicked, this, [this] { SetTool(Tool::Measure); });
    connect(sbGrid, &QToolButton::clicked, this, [this] { SetTool(Tool::Grid); });
    row1->addWidget(sbMeasure);
    row1->addWidget(sbGrid);
    row1->addSpacing(8);
    spGridColor = new TColorCircle(this, pnButtons);
    row1->addWidget(spGridColor);
    lbSize = new QLabel(pnButtons);
    lbSize->setObjectName(QStringLiteral("lbSize"));
    row1->addWidget(lbSize);
    edSize = numberEdit(pnButtons, "edSize", QString::number(pointSize));
    connect(edSize, &QLineEdit::returnPressed, this, [this] { edSizeEnter(); });
    row1->addWidget(edSize);
    row1->addStretch(1);
    rows->addLayout(row1);

    auto* row2 = new QHBoxLayout;
    row2->setSpacing(4);
    pnMeasure = new QWidget(pnButtons);
    pnMeasure->setObjectName(QStringLiteral("pnMeasure"));
    auto* m = new QHBoxLayout(pnMeasure);
    m->setContentsMargins(0, 0, 0, 0);
    comboObjectType = new QComboBox(pnMeasure);
    comboObjectType->setObjectName(QStringLiteral("comboObjectType"));
    // Five empty entries that applyCaptions names, in the order shapeTypeOfChoice expects.
    for (int i = 0; i < 5; ++i) comboObjectType->addItem(QString());
    connect(comboObjectType, &QComboBox::currentIndexChanged, this, [this](int i) { ObjectTypeChange(i); });
    m->addWidget(comboObjectType);
    sbUndo = toolButton(pnMeasure, "sbUndo", false);
    connect(sbUndo, &QToolButton::clicked, this, [this] { sbUndoClick(); });
    m->addWidget(sbUndo);
    m->addStretch(1);
    row2->addWidget(pnMeasure);

    pnGrid = new QWidget(pnButtons);
    pnGrid->setObjectName(QStringLiteral("pnGrid"));
    auto* g = new QHBoxLayout(pnGrid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    lbWale = new QLabel(QStringLiteral("W"), pnGrid);
    edWale = numberEdit(pnGrid, "edWale", QStringLiteral("10"));
    lbCourse = new QLabel(QStringLiteral("C"), pnGrid);
    edCourse = numberEdit(pnGrid, "edCourse", QStringLiteral("10"));
    connect(edWale, &QLineEdit::returnPressed, this, [this] { edWaleEnter(); });
    connect(edCourse, &QLineEdit::returnPressed, this, [this] { edCourseEnter(); });
    sbReset = toolButton(pnGrid, "sbReset", false);
    connect(sbReset, &QToolButton::clicked, this, [this] { BuildLattice(true); });
    sbMove = toolButton(pnGrid, "sbMove", true);
    sbPath = toolButton(pnGrid, "sbPath", true);
    // Move and Path exclude each other, and switching either way drops any point being dragged.
    connect(sbMove, &QToolButton::toggled, this, [this](bool on) {
        if (on) sbPath->setChecked(false);
        dragging_ = false;
    });
    connect(sbPath, &QToolButton::toggled, this, [this](bool on) {
        // Turning Path on copies the current bar's lapping into lappingCopy, which Redraw draws
        // over the lattice.
        if (on) {
            sbMove->setChecked(false);
            if (Vel* bar = currentVel())
                copyLapping(lappingCopy, *bar, designSession()->doc.mainData.courseCount);
        }
        dragging_ = false;
        Redraw();
    });
    sbAutoFit = toolButton(pnGrid, "sbAutoFit", false);
    connect(sbAutoFit, &QToolButton::clicked, this, [this] { sbAutoFitClick(); });
    for (QWidget* w : std::initializer_list<QWidget*>{lbWale, edWale, lbCourse, edCourse, sbReset, sbMove,
                                                      sbPath, sbAutoFit})
        g->addWidget(w);
    g->addStretch(1);
    row2->addWidget(pnGrid);
    rows->addLayout(row2);
    outer->addWidget(pnButtons);

    lbInfo = new QLabel(this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(lbInfo);

    ImageScrollBox = new QScrollArea(this);
    ImageScrollBox->setObjectName(QStringLiteral("ImageScrollBox"));
    // Not resizable: the picture widget keeps the picture's size and the scroll area adds scroll
    // bars.
    ImageScrollBox->setWidgetResizable(false);
    ImageScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image = new TCaptureImage(this, ImageScrollBox);
    // Zero size until the first picture, so the viewport behind it shows the hint.
    Image->resize(0, 0);
    ImageScrollBox->setWidget(Image);
    // The menu and the hint belong to the whole picture area, which is all there is before the
    // first picture.
    ImageScrollBox->viewport()->installEventFilter(this);
    outer->addWidget(ImageScrollBox, 1);
    setAcceptDrops(true);
}

void TCaptureForm::buildMenu() {
    ImagePopupMenu = new QMenu(this);
    ImagePopupMenu->setObjectName(QStringLiteral("ImagePopupMenu"));
    Zoom1 = ImagePopupMenu->addAction(QStringLiteral("&Zoom"));
    Zoom1->setEnabled(false); // no zoom in this window
    WholeViewer1 =
        ImagePopupMenu->addAction(QStringLiteral("Whole &Viewer"), this, [this] { WholeViewer1Click(); });
    ImagePopupMenu->addSeparator();
    LoadImage1 = ImagePopupMenu->addAction(QStringLiteral("Load Image"), this, [this] { LoadImage1Click(); });
    SaveImage1 = ImagePopupMenu->addAction(QStringLiteral("Save Image"), this, [this] { SaveImage1Click(); });
    ImagePopupMenu->addSeparator();
    Copy1 = ImagePopupMenu->addAction(QStringLiteral("Copy"), this, [this] { Copy1Click(); });
    Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // Ctrl+C works only while focus is inside this window. Adding the action to the form makes the
    // shortcut active without the menu being open.
    Copy1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(Copy1);
    // Actions are re-enabled each time the menu opens, from the current state. The picture actions
    // need a picture and no running camera, and Load needs only no running camera.
    connect(ImagePopupMenu, &QMenu::aboutToShow, this, [this] {
        Zoom1->setEnabled(false);
        const bool has = imagePresent && !capturing_;
        for (QAction* a : {WholeViewer1, SaveImage1, Copy1}) a->setEnabled(has);
        LoadImage1->setEnabled(!capturing_);
    });
}

void TCaptureForm::applyCaptions() {
    auto t = [this](int i) { return tableText(CaptureTable, i); };
    setWindowTitle(t(ctCaption));
    Zoom1->setText(t(ctZoom));
    WholeViewer1->setText(t(ctWholeViewer));
    LoadImage1->setText(t(ctLoadImage));
    const QString load = messageText(kLoadPictureMessage);
    // Falls back to an English caption when the shared message is empty.
    sbLoadPicture->setText(load.isEmpty() ? QStringLiteral("Load Picture...") : load);
    SaveImage1->setText(t(ctSaveImage));
    Copy1->setText(t(ctCopy));
    sbUndo->setText(t(ctUndo));
    sbMeasure->setText(t(ctMeasure));
    sbGrid->setText(t(ctGrid));
    sbReset->setText(t(ctReset));
    sbMove->setText(t(ctMove));
    sbPath->setText(t(ctPath));
    for (int i = 0; i < 5; ++i) comboObjectType->setItemText(i, t(ctPoint + i));
    lbSize->setText(t(ctSize));
    sbAutoFit->setText(t(ctAutoFit));
    sbAutoFit->setToolTip(t(ctAutoFitHint));
    cbCamera->setToolTip(t(ctCamera));
    comboMagnification->setToolTip(t(ctMagnificationHint));
    lbX->setToolTip(t(ctTuningHint));
    spGridColor->setToolTip(t(ctGridColour));
    edSize->setToolTip(t(ctPointSize));
    sbCapture->setToolTip(t(ctCaptureHint));
}

// ---------------------------------------------------------------------------------------------
// Showing and layout

void TCaptureForm::toggleWindow() {
    // Without an MDI sub window (no session), the form itself is shown or hidden.
    if (!sub_) {
        setVisible(!isVisible());
        return;
    }
    // A shown window is minimised rather than hidden. The state is stored for the next start, and
    // the simulation window is placed again afterwards because its place depends on this one.
    if (sub_->isVisible() && !sub_->isMinimized()) {
        sub_->showMinimized();
        writeVisible(false);
    } else {
        showWindow();
        writeVisible(true);
    }
    relayoutSimulation();
}

void TCaptureForm::showWindow() {
    RefreshCameras();
    // The camera list is refreshed before showing. placeWindow is passed only with a session; if
    // showInFrame returns false, the session is not told.
    if (!showInFrame(this, sub_, placed_,
                     designSession() ? [this] { placeWindow(); } : std::function<void()>()))
        return;
    if (designSession()) designSession()->noteWindowShown(DesignWindow::Capture, true);
}

void TCaptureForm::placeWindow() {
    // Top left of the main window's client area, half its height and half the width beside the
    // command panel (the MDI area already stops at the panel).
    const QSize area = designSession()->mdiArea->viewport()->size();
    // A viewport of 1600x900 gives 799x448; one of 800x500 gives the minimum of 560x300.
    const int w = std::max(560, (area.width() - 2) / 2);
    const int h = std::max(300, (area.height() - 4) / 2);
    sub_->setGeometry(0, 0, w, h);
}

void TCaptureForm::writeVisible(bool visible) {
    IniFile ini = openSettingsFile(app().programDir, settings::kMainIni);
    ini.writeBool(CaptureCalibration::kSection, "Visible", visible);
}

void TCaptureForm::relayoutSimulation() {
    if (SimulationForm) SimulationForm->PlaceWindow();
}

void TCaptureForm::ArrangeControls() {
    // The scroll box fills what the panels leave (the layout does that); the picture starts at
    // its top left again.
    ImageScrollBox->horizontalScrollBar()->setValue(0);
    ImageScrollBox->verticalScrollBar()->setValue(0);
}

void TCaptureForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ArrangeControls();
}

bool TCaptureForm::eventFilter(QObject* watched, QEvent* event) {
    // The MDI area always gets its events as usual; the filter only watches for the first Show.
    if (designSession() && watched == designSession()->mdiArea) {
        if (event->type() == QEvent::Show && !startShown_) {
            // The main window's first showing: the window opens as it was left at the last
            // close (Main.ini [Capture] Visible, shown by default). The chart exists by now.
            startShown_ = true;
            // The chart signal is connected at the first show because DesignForm may not exist
            // when the form is built. chartConnected_ prevents a second connection.
            if (DesignForm && !chartConnected_) {
                chartConnected_ = true;
                connect(DesignForm, &TDesignForm::chartRedrawn, this, [this] { RefreshFromChart(); });
            }
            const IniFile ini = openSettingsFile(app().programDir, settings::kMainIni);
            if (ini.readBool(CaptureCalibration::kSection, "Visible", true)) {
                showWindow();
            } else {
                // Left hidden at the last close: the window still gets its standard place, then is
                // minimised, so restoring it later puts it there.
                placed_ = true;
                placeWindow();
                sub_->showMinimized();
            }
        }
        return false;
    }
    if (watched == sub_ && event->type() == QEvent::Close) {
        // Unchecking runs sbCaptureClick(false) through the toggled signal, which stops the camera
        // and keeps the current frame as the picture.
        if (capturing_) sbCapture->setChecked(false);
        writeVisible(false);
        if (designSession()) designSession()->noteWindowShown(DesignWindow::Capture, false);
        return false;
    }
    // The menu and the hint are handled on the viewport, so they also work before any picture
    // exists or outside a smaller picture.
    if (watched == ImageScrollBox->viewport()) {
        if (event->type() == QEvent::ContextMenu) {
            ImagePopupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        // While there is no background, a centred, word-wrapped hint is painted into the viewport
        // with the placeholder text colour.
        if (event->type() == QEvent::Paint && background_.empty()) {
            QPainter p(ImageScrollBox->viewport());
            p.setPen(palette().color(QPalette::PlaceholderText));
            p.drawText(ImageScrollBox->viewport()->rect().adjusted(12, 12, -12, -12),
                       Qt::AlignCenter | Qt::TextWordWrap, messageText(kNoPictureMessage));
            return false;
        }
        return false;
    }
    if (watched == lbX && event->type() == QEvent::MouseButtonPress) {
        lbXClick(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QSize TCaptureForm::visibleSize() const {
    const QSize box = ImageScrollBox->viewport()->size();
    // The visible part of the picture: a 600x400 viewport over an 800x300 picture gives 600x300.
    // The lattice is spread and fitted over this area.
    return {std::min(box.width(), background_.width()), std::min(box.height(), background_.height())};
}

Vel* TCaptureForm::currentVel() {
    if (!designSession()) return nullptr;
    auto& bars = designSession()->doc.velLayer->bars;
    const int b = designSession()->doc.currentBar;
    // Null without a session or when currentBar is outside the bar list, and every caller checks
    // for that.
    return (b >= 0 && b < int(bars.size())) ? &bars[size_t(b)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TCaptureForm::Redraw() {
    // Without a background everything drawn is cleared and the picture widget shrinks to zero, so
    // the hint shows again.
    if (background_.empty()) {
        picture_.Clear();
        shown_ = QImage();
        Image->resize(0, 0);
        Image->update();
        return;
    }
    // Each redraw starts from a fresh copy of the background, so shapes and lattice lines never
    // pile up on old ones.
    picture_ = background_;
    // Overlays are drawn only on a real picture. The gray placeholder while capturing has
    // imagePresent false or capturing_ set.
    if (imagePresent && !capturing_) {
        CaptureDrawing d;
        if (tool_ == Tool::Measure) {
            measure.draw(d, pointSize);
        } else if (!lattice.empty()) {
            // The lapping path lines are collected before the lattice is drawn, and
            // paintCaptureDrawing paints both in gridColour.
            latticePath(lattice, lappingCopy, d.lines);
            drawLattice(lattice, pointSize, d);
        }
        paintCaptureDrawing(picture_, d, gridColour);
    }
    // copy() gives shown_ its own pixel data, separate from the converted image.
    shown_ = toQImage(picture_).copy();
    // The widget is resized only when the picture size changes, which keeps scroll positions
    // during ordinary redraws.
    if (Image->size() != shown_.size()) {
        Image->resize(shown_.size());
        // The hint shown before the first picture goes with it.
        ImageScrollBox->viewport()->update();
    }
    Image->update();
    spGridColor->update();
}

void TCaptureForm::RefreshFromChart() {
    // Chart changes are ignored while capturing. The lapping copy is refreshed only when a lattice
    // exists, and redrawn only under the grid tool.
    if (!designSession() || capturing_) return;
    if (!lattice.empty())
        if (Vel* bar = currentVel())
            copyLapping(lappingCopy, *bar, designSession()->doc.mainData.courseCount);
    if (tool_ == Tool::Grid) Redraw();
}

void TCaptureForm::showInfo() {
    QString text = QString::fromStdString(measure.info());
    // When the last shape is a point, the table's points word is added after the figures.
    if (!measure.shapes.empty() && measure.shapes.back().type == ShapeType::Point)
        text += QLatin1Char(' ') + tableText(CaptureTable, ctPoints);
    lbInfo->setText(text);
}

void TCaptureForm::showDensity() {
    // Wales and courses per centimetre are computed from the detected pitches and the
    // calibration's micrometres per dot. The label shows per-cm values with 2 decimals, per-inch
    // values with 1, then the pitches in pixels and the angle.
    const LoopDensityFigures f = loopDensityFigures(density, calibration.umPerDot);
    auto t = [this](int i) { return tableText(CaptureTable, i); };
    lbInfo->setText(QStringLiteral("%1 %2, %3 %4  (%5 %6, %7 %8)   %9 x %10 px, %11\u00B0")
                        .arg(f.walesPerCm, 0, 'f', 2)
                        .arg(t(ctWalesPerCm))
                        .arg(f.coursesPerCm, 0, 'f', 2)
                        .arg(t(ctCoursesPerCm))
                        .arg(f.walesPerInch, 0, 'f', 1)
                        .arg(t(ctWalesPerInch))
                        .arg(f.coursesPerInch, 0, 'f', 1)
                        .arg(t(ctCoursesPerInch))
                        .arg(density.walePitch, 0, 'f', 2)
                        .arg(density.coursePitch, 0, 'f', 2)
                        .arg(density.angleDegrees, 0, 'f', 1));
}

// ---------------------------------------------------------------------------------------------
// Capture

void TCaptureForm::ensureSource() {
    // The video source is created once, on first use. Its handlers check capturing_, so frames or
    // errors that arrive after a stop are ignored.
    if (source_) return;
    source_ = VideoSource::create(this);
    connect(source_.get(), &VideoSource::frameArrived, this, [this](const QImage& frame) {
        if (!capturing_) return;
        live_ = frame;
        Image->update();
    });
    connect(source_.get(), &VideoSource::failed, this, [this](const QString& reason) {
        if (!capturing_) return;
        // A camera failure during capture stops without taking a frame, which leaves the gray
        // placeholder, and then reports the reason.
        stopCapture(false);
        showMessage(this, messageText(kMsgCameraFailed) + QLatin1Char(' ') + reason, QMessageBox::Warning);
    });
    connect(source_.get(), &VideoSource::devicesChanged, this, [this] { RefreshCameras(); });
}

void TCaptureForm::RefreshCameras() {
    ensureSource();
    const std::vector<VideoDevice> devices = source_->devices();
    // The chosen device id is kept so the same camera is selected again after the list is rebuilt.
    // If it is gone, the first device is chosen, or none when the list is empty.
    const QString chosen = cbCamera->currentData().toString();
    // Signals are blocked so clearing and refilling the list does not report a changed selection.
    cbCamera->blockSignals(true);
    cbCamera->clear();
    for (const VideoDevice& d : devices) cbCamera->addItem(d.description, QString::fromLatin1(d.id));
    const int again = cbCamera->findData(chosen);
    cbCamera->setCurrentIndex(again >= 0 ? again : (devices.empty() ? -1 : 0));
    cbCamera->blockSignals(false);
    // Choosing a camera only makes sense with more than one device and no capture running. The box
    // is hidden when there are no devices.
    cbCamera->setEnabled(devices.size() > 1 && !capturing_);
    cbCamera->setVisible(!devices.empty());
    const bool none = devices.empty();
    // While capturing, the button is left alone so the running capture can still be stopped.
    if (!capturing_) sbCapture->setEnabled(!none);
    sbCapture->setToolTip(tableText(CaptureTable, none ? ctNoCamera : ctCaptureHint));
    // Without a picture and without a camera, say so where the figures go.
    if (!imagePresent && !capturing_) lbInfo->setText(none ? tableText(CaptureTable, ctNoCamera) : QString());
}

void TCaptureForm::grayPicture() {
    const QSize box = ImageScrollBox->viewport()->size();
    TCorvanBitmap gray;
    // The placeholder is 4 pixels smaller than the viewport each way and at least 1x1. It is
    // filled only if Create succeeds.
    if (gray.Create(std::max(1, box.width() - 4), std::max(1, box.height() - 4), nullptr, 24))
        gray.FillRect(kGray, 0, 0, gray.width(), gray.height());
    background_ = std::move(gray);
}

void TCaptureForm::enableEditing(bool on) {
    // First every picture-dependent control is turned on or off. The lines after it then decide
    // the controls that work without a picture by capturing_ alone, overriding the first pass.
    for (QWidget* w :
         std::initializer_list<QWidget*>{comboObjectType, sbUndo, comboMagnification, lbX, edWale, edCourse,
                                         sbReset, sbMove, sbPath, sbAutoFit, edSize})
        w->setEnabled(on);
    for (QAction* a : {LoadImage1, SaveImage1, WholeViewer1}) a->setEnabled(on);
    // Magnification and the calibration do not need a picture.
    comboMagnification->setEnabled(!capturing_);
    lbX->setEnabled(!capturing_);
    edSize->setEnabled(!capturing_);
    LoadImage1->setEnabled(!capturing_);
    sbLoadPicture->setEnabled(!capturing_);
}

// Shapes, lattice, drag, density and info text all belong to the old picture and are dropped
// together.
void TCaptureForm::discardDrawing() {
    measure.clear();
    lattice = CaptureLattice{};
    dragging_ = false;
    density = LoopDensity{};
    lbInfo->clear();
}

void TCaptureForm::sbCaptureClick(bool down) {
    // Repeated or echoed toggles with no change of state do nothing.
    if (down == capturing_) return;
    if (down) {
        ensureSource();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // capturing_ is set before the drawing is discarded and the placeholder drawn, so Redraw
        // skips overlays and enableEditing disables the calibration controls too.
        capturing_ = true;
        live_ = QImage();
        source_->clearFrame();
        discardDrawing();
        grayPicture();
        Redraw();
        enableEditing(false);
        cbCamera->setEnabled(false);
        QString error;
        // The selected camera index becomes 0 when nothing is selected (-1).
        const bool started = source_->start(std::max(0, cbCamera->currentIndex()), error);
        QApplication::restoreOverrideCursor();
        if (!started) {
            stopCapture(false);
            showMessage(this, messageText(kMsgCameraFailed) + QLatin1Char(' ') + error, QMessageBox::Warning);
        }
        return;
    }
    stopCapture(true);
}

void TCaptureForm::stopCapture(bool takeFrame) {
    TCorvanBitmap frame;
    // A frame is taken only when asked for and when the source has one, and it is taken before the
    // source is stopped.
    const bool got = takeFrame && source_ && source_->takeFrame(frame);
    if (source_) source_->stop();
    capturing_ = false;
    live_ = QImage();
    // Signals are blocked so unchecking the button here does not call sbCaptureClick again.
    sbCapture->blockSignals(true);
    sbCapture->setChecked(false);
    sbCapture->blockSignals(false);
    if (got) {
        takePicture(std::move(frame));
    } else {
        // Nothing taken: the gray picture stays, and what was there before is gone with it.
        imagePresent = false;
        enableEditing(false);
        Redraw();
    }
    // Refreshing the cameras re-enables the capture button and the camera box now that capturing_
    // is false.
    RefreshCameras();
}

void TCaptureForm::takePicture(TCorvanBitmap&& pic) {
    background_ = std::move(pic);
    discardDrawing();
    imagePresent = true;
    // Editing is turned on before SetTool, which applies the current tool's panels and cursor and
    // redraws with the new background.
    enableEditing(true);
    SetTool(tool_);
}

// ---------------------------------------------------------------------------------------------
// Picture files

bool TCaptureForm::LoadPicture(const QString& path) {
    TCorvanBitmap pic;
    // The reader checks the size before it allocates anything.
    if (!loadPictureFile(pathBytes(path), pic)) {
        showMessage(this, messageText(kMsgPictureUnreadable), QMessageBox::Warning);
        return false;
    }
    // A running capture is stopped without taking a frame, since the loaded file replaces it.
    if (capturing_) stopCapture(false);
    takePicture(std::move(pic));
    ImageScrollBox->horizontalScrollBar()->setValue(0);
    ImageScrollBox->verticalScrollBar()->setValue(0);
    return true;
}

namespace {
// The first local file a drag carries.
QString droppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}
} // namespace

void TCaptureForm::dragEnterEvent(QDragEnterEvent* e) {
    // A drag is accepted only when it carries a local file and no capture runs; the file's format
    // is checked when it is loaded on drop.
    if (!capturing_ && !droppedFile(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TCaptureForm::dropEvent(QDropEvent* e) {
    const QString path = droppedFile(e->mimeData());
    if (capturing_ || path.isEmpty()) return;
    e->acceptProposedAction();
    LoadPicture(path);
}

void TCaptureForm::LoadImage1Click() {
    if (capturing_) return;
    QString path;
    int filter = 1;
    if (openChooser) {
        if (!openChooser(path, filter)) return;
    } else {
        // The dialog opens in the program's bmp folder with the bitmap filter selected and JPEG
        // offered as well.
        const QString dir = pathText(programFile("bmp"));
        const QString bmp = QStringLiteral("Bitmaps (*.bmp)"),
                      jpg = QStringLiteral("JPEG Image File (*.jpg)");
        QString selected = bmp;
        path = QFileDialog::getOpenFileName(this, LoadImage1->text(), dir + QStringLiteral("/*.bmp"),
                                            bmp + QStringLiteral(";;") + jpg, &selected);
        if (path.isEmpty()) return;
    }
    LoadPicture(path);
}

void TCaptureForm::SaveImage1Click() {
    if (!imagePresent || capturing_) return;
    QString path;
    bool jpeg = false;
    if (!choosePictureSave(this, saveChooser, path, jpeg)) return;
    savePictureBmpOrJpeg(this, picture_, path, jpeg);
}

void TCaptureForm::Copy1Click() {
    if (!imagePresent || capturing_) return;
    CopyToClipboard(picture_);
}

void TCaptureForm::WholeViewer1Click() {
    if (!imagePresent || capturing_ || !Viewer_F) return;
    Viewer_F->ShowPicture(picture_);
}

// ---------------------------------------------------------------------------------------------
// Calibration

void TCaptureForm::SetMagnification(const QString& text) {
    bool ok = false;
    const int m = text.trimmed().toInt(&ok);
    // Text that is not a number, or a value the calibration refuses, puts the combo back to the
    // stored magnification. A change refreshes the density figures, which depend on it.
    if (!ok || !calibration.setMagnification(m)) {
        comboMagnification->setCurrentText(QString::number(calibration.magnification));
        return;
    }
    if (density.ok()) showDensity();
}

void TCaptureForm::lbXClick(const QPoint& globalPos) {
    if (!FloatingWindow || capturing_) return;
    FloatingWindow->edit->setText(QString::number(calibration.tuning));
    // Nothing changes when the editor is cancelled or returns no value.
    if (!FloatingWindow->ShowAtPointer(globalPos)) return;
    const std::optional<int> v = FloatingWindow->value();
    if (!v) return;
    // A new tuning changes the calibration, so the density figures are shown again with it.
    calibration.setTuning(*v);
    if (density.ok()) showDensity();
}

// ---------------------------------------------------------------------------------------------
// Tools

void TCaptureForm::SetTool(Tool t) {
    // Switching while the camera runs takes the frame first.
    if (capturing_) stopCapture(true);
    tool_ = t;
    sbMeasure->setChecked(t == Tool::Measure);
    sbGrid->setChecked(t == Tool::Grid);
    pnMeasure->setVisible(t == Tool::Measure);
    pnGrid->setVisible(t == Tool::Grid);
    dragging_ = false;
    if (t == Tool::Grid) {
        // The grid tool drops the measured shapes, and the density figures come back if there are
        // any.
        measure.clear();
        lbInfo->clear();
        if (density.ok()) showDensity();
    } else {
        showInfo();
    }
    Image->setCursor(t == Tool::Measure ? Qt::CrossCursor : Qt::ArrowCursor);
    Redraw();
}

void TCaptureForm::ObjectTypeChange(int index) {
    // The choice applies to the shapes measured from now on.
    measure.setType(shapeTypeOfChoice(index));
}

void TCaptureForm::sbUndoClick() {
    measure.undo();
    showInfo();
    Redraw();
}

void TCaptureForm::BuildLattice(bool reset) {
    if (!imagePresent || capturing_) return;
    int w = 0, c = 0;
    if (!readInt(edWale, w) || !readInt(edCourse, c)) return;
    // If correctLatticeSize changes the typed counts, the corrected counts are written back to the
    // edits.
    const LatticeSize size = correctLatticeSize(w, c);
    if (size.corrected) {
        edWale->setText(QString::number(size.wales));
        edCourse->setText(QString::number(size.courses));
    }
    // Reset, or the first lattice, spreads an even lattice over the visible area. Otherwise the
    // new counts are interpolated from the current lattice.
    if (reset || lattice.empty()) {
        const QSize v = visibleSize();
        lattice = spreadLattice(size.wales, size.courses, v.width(), v.height());
    } else {
        lattice = interpolateLattice(lattice, size.wales, size.courses);
    }
    dragging_ = false;
    Redraw();
}

void TCaptureForm::edWaleEnter() {
    BuildLattice(false);
    // Enter on wales builds the lattice and moves on to the course edit.
    edCourse->setFocus();
}

void TCaptureForm::edCourseEnter() {
    BuildLattice(false);
}

void TCaptureForm::sbAutoFitClick() {
    if (!imagePresent || capturing_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The loops are detected on the bare background, not on picture_, so drawn overlays do not
    // affect detection.
    density = measureLoopDensity(background_);
    QApplication::restoreOverrideCursor();
    if (!density.ok()) {
        lbInfo->setText(messageText(kMsgNoLoopPattern));
        showMessage(this, messageText(kMsgNoLoopPattern), QMessageBox::Information);
        return;
    }
    const QSize v = visibleSize();
    CaptureLattice fitted = latticeOnLoops(density, v.width(), v.height());
    // If the visible area gives no lattice, the whole picture is tried; if that is empty too, the
    // old lattice and counts are kept.
    if (fitted.empty()) fitted = latticeOnLoops(density, background_.width(), background_.height());
    if (!fitted.empty()) {
        lattice = std::move(fitted);
        edWale->setText(QString::number(lattice.wales));
        edCourse->setText(QString::number(lattice.courses));
    }
    dragging_ = false;
    showDensity();
    Redraw();
}

void TCaptureForm::spGridColorPress(const QPoint& globalPos) {
    Q_UNUSED(globalPos);
    uint32_t colour = gridColour;
    bool ok = false;
    if (colourChooser)
        ok = colourChooser(colour);
    else if (PaletteForm)
        ok = PaletteForm->pickColour(spGridColor, colour);
    if (!ok) return;
    // Only the low 24 bits, the RGB part, are kept as the grid colour.
    gridColour = colour & 0xFFFFFFu;
    Redraw();
}

void TCaptureForm::edSizeEnter() {
    int s = 0;
    if (!readInt(edSize, s)) return;
    // Values are kept in 1..100: 0 becomes 1, 250 becomes 100, and the edit shows the clamped
    // value.
    const int clamped = std::clamp(s, 1, kMaxPointSize);
    if (clamped != s) edSize->setText(QString::number(clamped));
    pointSize = clamped;
    Redraw();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TCaptureForm::ImageMouseDown(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    // Only left presses on a real picture, with no capture running, do anything.
    if (button != Qt::LeftButton || capturing_ || !imagePresent) return;
    const PixelPoint p{pos.x(), pos.y()};
    if (tool_ == Tool::Measure) {
        // Ctrl held during the press is passed on to the measure.
        measure.press(p, mods & Qt::ControlModifier, calibration);
        showInfo();
        Redraw();
        return;
    }
    if (lattice.empty()) return;
    if (sbMove->isChecked()) {
        // A release ends a drag in ImageMouseUp; this branch covers a press that arrives while a
        // drag is still marked, and only ends it.
        if (dragging_) {
            dragging_ = false;
            return;
        }
        // The press picks the lattice point nearest the mouse. A drag starts only when a valid
        // point is found.
        dragIndex_ = nearestLatticePoint(lattice, p);
        dragging_ = dragIndex_.valid();
        return;
    }
    if (sbPath->isChecked()) {
        Vel* bar = currentVel();
        if (!bar) return;
        const LatticeIndex at = nearestLatticePoint(lattice, p);
        // The whole bar layer is stored as an undo step before the press can change the lapping.
        if (designSession()->undo) designSession()->undo->storeStep(*designSession()->doc.velLayer);
        // A false result means the lapping was not changed, so there is nothing to copy or redraw.
        if (!traceLatticePress(*bar, designSession()->doc.mainData.courseCount, lattice, at)) return;
        copyLapping(lappingCopy, *bar, designSession()->doc.mainData.courseCount);
        Redraw();
        // The chart is redrawn so the lapping traced here shows there too.
        if (DesignForm) DesignForm->RedrawChart(false, true);
    }
}

void TCaptureForm::ImageMouseMove(const QPoint& pos) {
    if (capturing_ || !imagePresent) return;
    const PixelPoint p{pos.x(), pos.y()};
    if (tool_ == Tool::Measure) {
        // The measure reports whether the move changed anything, and only then are the figures and
        // picture refreshed.
        if (measure.move(p, calibration)) {
            showInfo();
            Redraw();
        }
        return;
    }
    if (dragging_) {
        moveLatticePoint(lattice, dragIndex_, p);
        Redraw();
    }
}

void TCaptureForm::ImageMouseUp(const QPoint& pos, Qt::MouseButton button) {
    Q_UNUSED(pos);
    // Releasing the left button drops the dragged point where it is.
    if (button == Qt::LeftButton) dragging_ = false;
}
