/*
 * The simulation window in the MDI area: a picture box with scroll bars, a settings group, a run
 * button, a live check box and a popup menu. ApplySettings moves the edits into the document's
 * SimulationData. RunSimulation copies the document's pipeline inputs, simulates them on a worker
 * thread behind a nested event loop and an input blocker, then copies the results back. Live
 * simulation does the same in the background after edits, one worker at a time, keeping its result
 * only while the design fingerprint still matches. ShowPicture shows simulationImage, tiled and
 * cropped at the scroll position.
 */
#include "ui/simulation/simulation_form.h"

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/recovery/recovery.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "kentra/program_version.h"
#include "platform/picture_output.h"
#include "platform/picture_qimage.h"
#include "ui/app/progress_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/command_icons.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/picture_save.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"
#include "ui/simulation/simulation_adv_set_form.h"
#include "ui/simulation/viewer_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>

// Set by the constructor; the destructor clears it only if it still points at this form.
TSimulationForm* SimulationForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {
// "Message" texts of live simulation.
constexpr int kLiveCaption = 243;
constexpr int kLiveTooSlowMessage = 242;
} // namespace

namespace {

// Any extra modifiers are allowed, so Ctrl+Shift+C also counts as copy.
bool isCopyKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_C && (e->modifiers() & Qt::ControlModifier);
}

bool isEnterKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Empty text is rejected, and so is any character outside ASCII 0-9, which covers signs, spaces
// and decimal points.
bool digitsOnly(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// While a run lasts the rest of the program takes no input: the document is the worker's.
class InputBlocker : public QObject {
public:
    // quit: the user asked to leave the program meanwhile (Ctrl+Q or the main window's close).
    InputBlocker(QObject* allowed, std::function<void()> quit) : allowed_(allowed), quit_(std::move(quit)) {}

protected:
    // Installed on the whole application, so it sees every object's events. User input to any
    // object other than allowed_ is swallowed; all other event types pass through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Ctrl+Q asks to quit, yet the key press is still swallowed unless it was aimed at the
            // allowed object.
            if (isQuitKey(QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()))) quit_();
            return watched != allowed_;
        case QEvent::Shortcut:
            if (isQuitKey(static_cast<QShortcutEvent*>(event)->key())) quit_();
            return watched != allowed_;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return watched != allowed_;
        // Only a close of the main window is intercepted; other windows close as usual.
        case QEvent::Close:
            // Closing the main window would end the program under the run: the run stops first
            // and the window closes after it, with its usual question.
            if (designSession() && designSession()->mdiArea &&
                watched == designSession()->mdiArea->window()) {
                quit_();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // Only the exact Ctrl+Q combination counts; Ctrl+Shift+Q does not.
    static bool isQuitKey(const QKeySequence& key) { return key == QKeySequence(Qt::CTRL | Qt::Key_Q); }

    QObject* allowed_;
    std::function<void()> quit_;
};

// Returns the picture unchanged when it is null or already covers the box. Otherwise it builds an
// image max(w) by max(h) and repeats the picture from the top left, clipping the copies at the
// right and bottom. Example: a 100x80 picture in a 250x60 box gives 250x80, with copies at x 0,
// 100 and 200, the last cut to 50 pixels.
QImage tiledToCover(const QImage& picture, const QSize& box) {
    if (picture.isNull() || (picture.width() >= box.width() && picture.height() >= box.height()))
        return picture;
    QImage out(std::max(picture.width(), box.width()), std::max(picture.height(), box.height()),
               QImage::Format_RGB32);
    // If the larger image cannot be allocated, the original picture is shown untiled.
    if (out.isNull()) return picture;
    QPainter p(&out);
    for (int y = 0; y < out.height(); y += picture.height())
        for (int x = 0; x < out.width(); x += picture.width()) p.drawImage(x, y, picture);
    return out;
}

} // namespace

// The order matters: captions need the controls and the menu, and ShowSettings needs the edits.
// Without a design session the form is built but is not put into the MDI area and gets none of the
// session's signals.
TSimulationForm::TSimulationForm(QWidget* parent) : QWidget(parent) {
    SimulationForm = this;
    setObjectName(QStringLiteral("SimulationForm"));
    SimulationTable = loadTable("Simulation");
    buildControls();
    buildMenu();
    applyCaptions();
    applyInterfaceFont(this, app().interfaceFontName);
    ShowSettings();

    if (DesignSession* s = designSession()) {
        sub_ = s->mdiArea->addSubWindow(this);
        sub_->setObjectName(QStringLiteral("SimulationFormWindow"));
        sub_->setWindowIcon(QIcon());
        minimiseOnClose(sub_, [s] { s->noteWindowShown(DesignWindow::Simulation, false); });
        s->offerWindow(
            DesignWindow::Simulation, this, [this] { toggleWindow(); },
            [this] { return sub_ && sub_->isVisible() && !sub_->isMinimized(); });
        connect(s, &DesignSession::designReset, this, [this] { ResetSettings(); });
        connect(s, &DesignSession::designOpened, this, [this] {
            ShowSettings();
            RefreshMenu();
            ShowPicture();
        });
        // The session calls this to push the edit texts into the document; the destructor clears
        // it so the session cannot call a destroyed form.
        s->simulationGeometry = [this] { return ApplySettings(); };
        connect(s, &DesignSession::designEdited, this, [this] { designEdited(); });
        // Connected after the reset and open handlers above, so resetLive runs after them, since
        // Qt calls slots in connection order.
        for (auto signal : {&DesignSession::designReset, &DesignSession::designOpened})
            connect(s, signal, this, [this] { resetLive(); });
        // A layout reset brings the window back if it is minimised or hidden and places it again
        // even before its first show.
        connect(s, &DesignSession::windowLayoutReset, this, [this] {
            if (sub_ && (sub_->isMinimized() || !sub_->isVisible())) toggleWindow();
            placed_ = true;
            PlaceWindow();
        });
        // The MDI area's resizes trigger PlaceWindow through eventFilter.
        s->mdiArea->installEventFilter(this);
    }
    resize(640, 480);
    RefreshMenu();
}

TSimulationForm::~TSimulationForm() {
    // A live worker holds pointers into this form (liveContext_) and its finished handler uses
    // members, so it must end before the form goes.
    stopLive();
    if (DesignSession* s = designSession()) {
        s->simulationGeometry = nullptr;
        s->mdiArea->removeEventFilter(this);
    }
    if (SimulationForm == this) SimulationForm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building

void TSimulationForm::buildControls() {
    // The grey background shows wherever the picture does not fill the box.
    pnPicture = new QFrame(this);
    pnPicture->setObjectName(QStringLiteral("pnPicture"));
    pnPicture->setAutoFillBackground(true);
    QPalette gray = pnPicture->palette();
    gray.setColor(QPalette::Window, QColor(128, 128, 128));
    pnPicture->setPalette(gray);
    Image = new QLabel(pnPicture);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image->setContextMenuPolicy(Qt::NoContextMenu);
    pnPicture->setContextMenuPolicy(Qt::NoContextMenu);

    HorzScrollBar = new QScrollBar(Qt::Horizontal, this);
    HorzScrollBar->setObjectName(QStringLiteral("HorzScrollBar"));
    VertScrollBar = new QScrollBar(Qt::Vertical, this);
    VertScrollBar->setObjectName(QStringLiteral("VertScrollBar"));
    // The range stays 0..0 until a picture is shown. Scrolling redraws the visible part, and the
    // filter catches Ctrl+C on the bars.
    for (QScrollBar* s : {HorzScrollBar, VertScrollBar}) {
        s->setRange(0, 0);
        s->installEventFilter(this);
        connect(s, &QScrollBar::valueChanged, this, [this] { ShowPicture(); });
    }

    pnFrame = new QFrame(this);
    pnFrame->setObjectName(QStringLiteral("pnFrame"));
    pnFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    pnFrame->setLineWidth(1);
    QPalette black = pnFrame->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    pnFrame->setPalette(black);
    pnFrame->setFixedSize(kGroupWidth, kFrameHeight);
    sbSimulation = new QToolButton(pnFrame);
    sbSimulation->setObjectName(QStringLiteral("sbSimulation"));
    sbSimulation->setIcon(commandIcon(CommandIcon::Simulation));
    sbSimulation->setIconSize(QSize(32, 32));
    sbSimulation->setGeometry((kGroupWidth - 44) / 2, 3, 44, 38);
    connect(sbSimulation, &QToolButton::clicked, this, [this] { sbSimulationClick(); });
    cbLive = new QCheckBox(pnFrame);
    cbLive->setObjectName(QStringLiteral("cbLive"));
    cbLive->setGeometry((kGroupWidth + 44) / 2 + 6, 11, kGroupWidth - (kGroupWidth + 44) / 2 - 8, 22);
    // The live setting is read once here; the thread count is read again per design in resetLive.
    liveSetting_ = readLiveSimulation(app().programDir);
    liveThreads_ = readSimulationThreads(app().programDir);
    cbLive->setChecked(liveSetting_);
    connect(cbLive, &QCheckBox::clicked, this, [this] { cbLiveClick(); });
    liveTimer_ = new QTimer(this);
    // Single-shot and restarted by each designEdited, so only the last edit in a quick series
    // starts a run, liveDelay after it.
    liveTimer_->setSingleShot(true);
    connect(liveTimer_, &QTimer::timeout, this, [this] { startLiveRun(); });

    gbSetting = new QGroupBox(this);
    gbSetting->setObjectName(QStringLiteral("gbSetting"));
    gbSetting->setFixedSize(kGroupWidth, 214);
    int row = 0;
    // Each call puts a label at x 8 and its field at x 100 on the next 26-pixel row from y 22, so
    // the call order sets the row order. Example: the fourth call (fuzz) lands at y 22 + 3 * 26 =
    // 100.
    auto place = [&](QLabel*& label, const char* labelName, QWidget* field) {
        label = new QLabel(gbSetting);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(8, 22 + row * 26, 90, 22);
        field->setParent(gbSetting);
        field->setGeometry(100, 22 + row * 26, 68, 22);
        ++row;
    };
    // The edits are created without a parent (place reparents them) and filtered by this form for
    // Enter, Ctrl+C and the zoom character filter.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        return e;
    };
    edSZoom = edit("edSZoom");
    edSWidth = edit("edSWidth");
    edSWidth->setToolTip(QStringLiteral("inch"));
    edSCPC = edit("edSCPC");
    edFuzz = edit("edFuzz");
    place(lbZoom, "lbZoom", edSZoom);
    place(lbSWidth, "lbSWidth", edSWidth);
    place(lbSCPC, "lbSCPC", edSCPC);
    place(lbFuzz, "lbFuzz", edFuzz);
    cbBack = new QCheckBox;
    cbBack->setObjectName(QStringLiteral("cbBack"));
    cbBack->installEventFilter(this);
    place(lbBack, "lbBack", cbBack);
    spBGColor = new QFrame;
    spBGColor->setObjectName(QStringLiteral("spBGColor"));
    spBGColor->setFrameStyle(QFrame::Box | QFrame::Plain);
    spBGColor->setAutoFillBackground(true);
    spBGColor->installEventFilter(this);
    place(lbBGColor, "lbBGColor", spBGColor);
    // Paints the swatch with the current background_; spBGColor must already exist at this point.
    setBackground(background_);
    sbAdvanced = new QPushButton(gbSetting);
    sbAdvanced->setObjectName(QStringLiteral("sbAdvanced"));
    // The button sits 6 pixels below the last of the six rows and spans the group's width.
    sbAdvanced->setGeometry(8, 22 + row * 26 + 6, kGroupWidth - 16, 26);
    connect(sbAdvanced, &QPushButton::clicked, this, [this] { sbAdvancedClick(); });

    pnInfo = new QFrame(this);
    pnInfo->setObjectName(QStringLiteral("pnInfo"));
    pnInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The program's icon, with its name and the fabric type beside it.
    imInfoIcon = new QLabel(pnInfo);
    imInfoIcon->setObjectName(QStringLiteral("imInfoIcon"));
    imInfoIcon->setGeometry(12, 12, kInfoIconSize, kInfoIconSize);
    // Text starts 12 pixels right of the icon.
    const int textLeft = 12 + kInfoIconSize + 12;
    lbInfoName =
        new QLabel(QStringLiteral("Kentra CAD System ") + QLatin1String(kentra::kProgramVersion), pnInfo);
    lbInfoName->setObjectName(QStringLiteral("lbInfoName"));
    lbInfoName->setGeometry(textLeft, 16, 220, 22);
    QFont bold = lbInfoName->font();
    bold.setBold(true);
    lbInfoName->setFont(bold);
    lbInfoKind = new QLabel(QStringLiteral("Tricot"), pnInfo);
    lbInfoKind->setObjectName(QStringLiteral("lbInfoKind"));
    lbInfoKind->setGeometry(textLeft, 44, 220, 22);
    // Hidden until ArrangeControls shows it, which happens only when the capture window is hidden
    // and the panel is wide enough.
    pnInfo->hide();
}

void TSimulationForm::buildMenu() {
    SimulationPopupMenu = new QMenu(this);
    SimulationPopupMenu->setObjectName(QStringLiteral("SimulationPopupMenu"));
    mnZoom = SimulationPopupMenu->addMenu(QStringLiteral("&Zoom"));
    // Seven items; RefreshMenu maps zoom values to these indexes, and pmsmxClick maps them back
    // through kZoomTenths.
    static const char* const kZoomNames[] = {"X 1", "X 1.2", "X 1.5", "X 2", "X 4", "X 8", "X 16"};
    for (int i = 0; i < 7; ++i) {
        QAction* a =
            mnZoom->addAction(QString::fromLatin1(kZoomNames[i]), this, [this, i] { pmsmxClick(i); });
        a->setCheckable(true);
        pmsmx[size_t(i)] = a;
    }
    pmsmViewer = SimulationPopupMenu->addAction(QString(), this, [this] { pmsmViewerClick(); });
    pmsmToClipBoard = SimulationPopupMenu->addAction(QString(), this, [this] { pmsmToClipBoardClick(); });
    pmsmToClipBoard->setShortcut(QKeySequence::Copy);
    pmsmSave = SimulationPopupMenu->addAction(QString(), this, [this] { pmsmSaveClick(); });
    // 3D mapping is the program's own 3D view.
    pmnoLumetra = SimulationPopupMenu->addAction(QString(), this, [] {
        if (DesignSession* s = designSession()) s->showWindow(DesignWindow::Fabric3D);
    });
    pmnoLumetra->setObjectName(QStringLiteral("pmnoLumetra"));
    // Enabled and checked states are recomputed every time the menu opens.
    connect(SimulationPopupMenu, &QMenu::aboutToShow, this, [this] { RefreshMenu(); });
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TSimulationForm::applyCaptions() {
    // Indexes into the "Simulation" table; the live check box takes its caption from the message
    // table instead.
    auto t = [this](int i) { return tableText(SimulationTable, i); };
    setWindowTitle(t(0));
    sbSimulation->setToolTip(t(0));
    gbSetting->setTitle(t(1));
    cbLive->setText(messageText(kLiveCaption));
    mnZoom->setTitle(t(2));
    pmsmViewer->setText(t(3));
    pmsmToClipBoard->setText(t(4));
    lbSCPC->setText(t(5));
    lbSWidth->setText(t(6));
    lbFuzz->setText(t(7));
    lbBack->setText(t(8));
    pmnoLumetra->setText(t(10));
    lbBGColor->setText(t(11));
    pmsmSave->setText(t(16));
    sbAdvanced->setText(t(18));
    lbZoom->setText(t(20));
}

// ---------------------------------------------------------------------------------------------
// Settings

SimulationSettingTexts TSimulationForm::editTexts() const {
    // Collects the raw texts only; parsing and checking happen in applySimulationSettings.
    SimulationSettingTexts t;
    t.zoom = edSZoom->text().toStdString();
    t.width = edSWidth->text().toStdString();
    t.cpc = edSCPC->text().toStdString();
    t.fuzz = edFuzz->text().toStdString();
    t.backView = cbBack->isChecked();
    t.background = int(background_);
    return t;
}

// Only texts that differ are set, so edits left unchanged keep their cursor and emit no change
// signals.
void TSimulationForm::writeTexts(const SimulationSettingTexts& t) {
    auto set = [](QLineEdit* e, const std::string& s) {
        const QString text = QString::fromStdString(s);
        if (e->text() != text) e->setText(text);
    };
    set(edSZoom, t.zoom);
    set(edSWidth, t.width);
    set(edSCPC, t.cpc);
    set(edFuzz, t.fuzz);
}

// With no session the design fields keep their defaults; the box size is always the picture
// panel's current size.
SimulationGeometry TSimulationForm::geometry() const {
    SimulationGeometry g;
    if (designSession()) {
        g.gauge = designSession()->doc.mainData.gauge;
        g.mainWidth = designSession()->doc.mainData.width;
        g.repeatWales = designSession()->doc.velLayer->repeatWidth();
        g.courseCount = designSession()->doc.mainData.courseCount;
    }
    g.boxWidth = pnPicture->width();
    g.boxHeight = pnPicture->height();
    return g;
}

// Refused during a run, because the run's results are copied back over simulationData afterwards.
// The texts are passed to core by reference, and whatever it leaves in them is shown in the edits.
bool TSimulationForm::ApplySettings() {
    if (!designSession() || running_) return false;
    SimulationSettingTexts t = editTexts();
    const bool valid = applySimulationSettings(designSession()->doc.simulationData, t, geometry());
    writeTexts(t);
    return valid;
}

void TSimulationForm::ShowSettings() {
    if (!designSession()) return;
    const SimulationSettingTexts t = simulationSettingTexts(designSession()->doc.simulationData);
    edSZoom->setText(QString::fromStdString(t.zoom));
    edSWidth->setText(QString::fromStdString(t.width));
    edSCPC->setText(QString::fromStdString(t.cpc));
    edFuzz->setText(QString::fromStdString(t.fuzz));
    cbBack->setChecked(t.backView);
    // Only the low 24 bits of the stored background are used as the colour.
    setBackground(uint32_t(t.background) & 0xFFFFFF);
}

// Clears the picture and restores the default settings, then refreshes the edits, the menu, the
// picture box and the advanced form if it exists. Refused while a run lasts.
void TSimulationForm::ResetSettings() {
    if (!designSession() || running_) return;
    designSession()->doc.simulationImage.Clear();
    designSession()->doc.simulationData.setReadingDefaults();
    ShowSettings();
    RefreshMenu();
    ShowPicture();
    if (SimulationAdvSetForm) SimulationAdvSetForm->LoadControls();
}

void TSimulationForm::setBackground(uint32_t colour) {
    // The top byte is dropped, so only the RGB part is stored and painted.
    background_ = colour & 0xFFFFFF;
    QPalette p = spBGColor->palette();
    p.setColor(QPalette::Window, toQColor(background_));
    spBGColor->setPalette(p);
}

void TSimulationForm::warnSettings() {
    Question q;
    q.icon = QMessageBox::Warning;
    q.title = QStringLiteral("Warning");
    q.text = QStringLiteral("Please, check the setting menu !");
    ask(this, q);
}

// ---------------------------------------------------------------------------------------------
// Running

bool TSimulationForm::RunSimulation() {
    // Live work is stopped first and pending non-input events are processed, so queued work such
    // as a posted PlaceWindow runs before the box size is read.
    if (!designSession() || running_) return false;
    // The run asked for replaces whatever the live one would have shown.
    stopLive();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Invalid settings warn the user, and nothing runs.
    if (!ApplySettings()) {
        warnSettings();
        return false;
    }
    RefreshMenu();

    SimulationSettingTexts texts = editTexts();
    SimulationOptions options;
    // fixedSeed makes runs repeatable; otherwise each run takes a new rand() seed.
    options.seed = fixedSeed ? *fixedSeed : uint64_t(std::rand());
    options.boxWidth = pnPicture->width();
    options.boxHeight = pnPicture->height();
    options.cancel = &cancel_;
    options.threads = readSimulationThreads(app().programDir);
    options.texts = &texts;
    // Both callbacks run on the worker and post to this form's thread, so progress_ is touched
    // only there. A call arriving after the run finds progress_ reset and does nothing.
    options.caption = [this](int c) {
        QMetaObject::invokeMethod(
            this, [this, c] { onCaption(c); }, Qt::QueuedConnection);
    };
    options.progress = [this](int p) {
        QMetaObject::invokeMethod(
            this, [this, p] { onProgress(p); }, Qt::QueuedConnection);
    };

    running_ = true;
    // Cleared before the worker starts, so an earlier cancel does not end this run.
    cancel_.store(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    progress_ = std::make_unique<ProgressPercentage>(tableText(SimulationTable, 0), this);
    // The progress window grows from 64 to 100 pixels high to fit a Cancel button, and shrinks
    // back after the run.
    if (Progress_F) {
        Progress_F->setFixedSize(300, 100);
        btCancel = new QPushButton(tr("Cancel"), Progress_F);
        btCancel->setObjectName(QStringLiteral("btCancel"));
        btCancel->setGeometry(110, 66, 80, 26);
        btCancel->show();
        connect(btCancel, &QPushButton::clicked, this, [this] { cancelRun(); });
    }
    bool quitAsked = false;
    // Only the Cancel button takes input. A quit request cancels the run and is remembered, so the
    // main window can close once the run has unwound.
    InputBlocker blocker(btCancel, [this, &quitAsked] {
        quitAsked = true;
        cancelRun();
    });
    qApp->installEventFilter(&blocker);

    // The worker simulates a copy of what the pipeline reads and writes, so nothing the program
    // shows meanwhile (a chart repaint, a resize) touches data in use by another thread.
    SimulationRun run;
    Document& doc = designSession()->doc;
    // Only these members are copied; the worker never touches the document the windows show.
    Document work;
    work.mainData = doc.mainData;
    *work.velLayer = *doc.velLayer;
    work.currentBar = doc.currentBar;
    work.guideBarData = doc.guideBarData;
    work.treatment = doc.treatment;
    work.simulationData = doc.simulationData;
    QEventLoop loop;
    // The lambda captures run, work, options, pending_ and context_ by reference. They outlive it
    // because this function waits for the thread before returning.
    QThread* worker =
        QThread::create([&] { run = kentra::RunSimulation(work, options, pending_, context_); });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    emit runStarted();
    worker->start();
    // The nested loop keeps painting and the Cancel button alive; it is skipped when the worker
    // already finished.
    if (!worker->isFinished()) loop.exec();
    // The thread must have fully ended before it is deleted.
    worker->wait();
    delete worker;
    // Settings from the run are kept for every outcome except cancel, including invalid settings
    // and a failed picture.
    if (run.status != SimulationStatus::Cancelled) doc.simulationData = work.simulationData;
    if (run.status == SimulationStatus::Ok) {
        // The run brings the treatment list to the course count and refreshes yarn thickness
        // and needle cells; the layer object itself stays where every window finds it.
        doc.treatment = std::move(work.treatment);
        *doc.velLayer = std::move(*work.velLayer);
    }

    qApp->removeEventFilter(&blocker);
    if (Progress_F) {
        delete btCancel;
        btCancel = nullptr;
        Progress_F->setFixedSize(300, 64);
    }
    progress_.reset();
    QApplication::restoreOverrideCursor();
    running_ = false;
    // lastRun_ records the run whatever its status.
    lastRun_ = run;
    // The close is posted with a zero timer so it happens after this function returns, and the
    // main window asks about saving as on any close.
    if (quitAsked && designSession() && designSession()->mdiArea) {
        // Once this run has unwound: the main window asks whether to save, as any close does.
        QTimer::singleShot(0, designSession()->mdiArea->window(),
                           [w = designSession()->mdiArea->window()] { w->close(); });
    }

    // The edits show the texts as the run left them, whatever the outcome.
    writeTexts(texts);
    switch (run.status) {
    case SimulationStatus::InvalidSettings:
        warnSettings();
        return false;
    case SimulationStatus::PictureFailed:
        showMessage(this, messageText(68), QMessageBox::Warning);
        return false;
    case SimulationStatus::Cancelled:
        return false;
    case SimulationStatus::Ok:
        break;
    }
    // The new picture moves into the document, and the old one stays in pending_.
    std::swap(doc.simulationImage, pending_);
    if (run.passFailed) showMessage(this, messageText(68), QMessageBox::Warning);
    RefreshMenu();
    // What the run derived is no edit for live work to follow.
    designSession()->acceptCurrentState();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Live simulation

struct TSimulationForm::LiveJob {
    // Shared between this form and the worker through a shared_ptr. The worker writes run, picture
    // and time; this form reads them only after the thread has finished.
    Document work;
    SimulationOptions options;
    std::atomic<bool> cancel{false};
    uint64_t fingerprint = 0; // the design the run started from
    SimulationRun run;
    TCorvanBitmap picture;
    std::chrono::nanoseconds time{0};
};

// Live work needs the box checked and the design not marked as too slow.
bool TSimulationForm::liveOn() const {
    return cbLive->isChecked() && !liveTooSlow_;
}

// True while a run is waiting on the timer or a worker is still running.
bool TSimulationForm::livePending() const {
    return liveTimer_->isActive() || liveWorker_ != nullptr;
}

// The choice is saved; turning live on starts a delayed run at once, and turning it off stops any
// live work.
void TSimulationForm::cbLiveClick() {
    liveSetting_ = cbLive->isChecked();
    writeLiveSimulation(app().programDir, liveSetting_);
    // Asked for again: the user accepts the wait this design brings.
    liveTooSlow_ = false;
    if (liveSetting_)
        designEdited();
    else
        stopLive();
}

// Rechecks the box from the saved setting, undoing a too-slow uncheck made for the previous
// design.
void TSimulationForm::resetLive() {
    // Read once per design: the settings file is not read again for every edit.
    liveThreads_ = readSimulationThreads(app().programDir);
    liveTooSlow_ = false;
    liveStale_ = false;
    cbLive->setChecked(liveSetting_);
}

// Does nothing while live work is off.
void TSimulationForm::designEdited() {
    if (!liveOn()) return;
    // Nobody sees the picture now: it is drawn when the window shows again.
    if (!isVisible() || (sub_ && sub_->isMinimized())) {
        liveStale_ = true;
        return;
    }
    liveStale_ = false;
    // A run of the design as it was is of no use any more.
    if (liveJob_) liveJob_->cancel.store(true);
    // A running job is only flagged; its worker keeps going until it notices, and finishLiveRun
    // then throws its result away.
    liveTimer_->start(liveDelay);
}

// At most one live worker runs at a time; a request arriving meanwhile is remembered in liveAgain_
// and started by finishLiveRun.
void TSimulationForm::startLiveRun() {
    DesignSession* s = designSession();
    if (!s || !liveOn()) return;
    if (running_) {
        // The run asked for ends first; its picture is then the newest.
        liveTimer_->start(liveDelay);
        return;
    }
    if (liveWorker_) {
        liveAgain_ = true;
        return;
    }
    const Document& doc = s->doc;
    auto job = std::make_shared<LiveJob>();
    // The worker simulates a copy, as the asked-for run does.
    job->work.mainData = doc.mainData;
    *job->work.velLayer = *doc.velLayer;
    job->work.currentBar = doc.currentBar;
    job->work.guideBarData = doc.guideBarData;
    job->work.treatment = doc.treatment;
    job->work.simulationData = doc.simulationData;
    // The fingerprint of the design at copy time; finishLiveRun compares it with the design as it
    // is then.
    job->fingerprint = designFingerprint(doc);
    job->options.seed = fixedSeed ? *fixedSeed : uint64_t(std::rand());
    job->options.boxWidth = pnPicture->width();
    job->options.boxHeight = pnPicture->height();
    job->options.cancel = &job->cancel;
    job->options.threads = liveThreads_;
    liveJob_ = job;
    // Live runs use their own context, separate from the context_ used by runs the user starts.
    SimulationContext* context = &liveContext_;
    liveWorker_ = QThread::create([job, context] {
        const auto begin = std::chrono::steady_clock::now();
        job->run = kentra::RunSimulation(job->work, job->options, job->picture, *context);
        job->time = std::chrono::steady_clock::now() - begin;
    });
    // A finished signal is delivered later through the event queue. If stopLive or waitForLive has
    // already handled that worker, liveWorker_ is null or liveSeq_ has moved on, so the stale
    // signal is ignored.
    const uint64_t seq = ++liveSeq_;
    connect(liveWorker_, &QThread::finished, this, [this, seq] {
        if (liveWorker_ && seq == liveSeq_) finishLiveRun();
    });
    emit liveStarted();
    liveWorker_->start();
}

// Blocks until the worker ends, then takes over the job. Its result is kept only if the job was
// not cancelled, it succeeded and the fingerprint still matches.
void TSimulationForm::finishLiveRun() {
    liveWorker_->wait();
    delete liveWorker_;
    liveWorker_ = nullptr;
    const std::shared_ptr<LiveJob> job = std::move(liveJob_);
    DesignSession* s = designSession();
    const bool again = std::exchange(liveAgain_, false);
    // Shown only when nothing changed meanwhile: a newer edit has its own run coming.
    if (s && !job->cancel.load() && job->run.status == SimulationStatus::Ok &&
        designFingerprint(s->doc) == job->fingerprint) {
        Document& doc = s->doc;
        doc.simulationData = job->work.simulationData;
        doc.treatment = std::move(job->work.treatment);
        *doc.velLayer = std::move(*job->work.velLayer);
        std::swap(doc.simulationImage, job->picture);
        lastRun_ = job->run;
        lastLiveRunTime = job->time;
        RefreshMenu();
        ShowPicture();
        s->acceptCurrentState();
        // Too slow: live work turns off for this design. setChecked does not emit clicked, so the
        // saved setting stays on and resetLive turns it back on for the next design.
        if (job->time > liveSlowLimit) {
            liveTooSlow_ = true;
            cbLive->setChecked(false);
            s->showStatus(messageText(kLiveTooSlowMessage));
        }
        emit liveShown();
    }
    // The follow-up run starts now, unless the timer is about to start one anyway.
    if (again && liveOn() && !liveTimer_->isActive()) startLiveRun();
}

// Blocks until the current live worker ends and handles its result as usual.
void TSimulationForm::waitForLive() {
    if (liveWorker_) finishLiveRun();
}

// Stops the timer, drops any follow-up request, flags the running job and waits for its worker.
void TSimulationForm::stopLive() {
    liveTimer_->stop();
    liveAgain_ = false;
    if (!liveWorker_) return;
    liveJob_->cancel.store(true);
    finishLiveRun();
}

// CaptionYarnEffect gets a fixed English text; every other caption is an index into the
// "Simulation" table.
void TSimulationForm::onCaption(int caption) {
    if (!progress_) return;
    const QString text = caption == CaptionYarnEffect ? QStringLiteral("Processing Yarn effect")
                                                      : tableText(SimulationTable, caption);
    progress_->setCaption(text);
}

void TSimulationForm::onProgress(int percent) {
    if (progress_) progress_->setProgress(percent);
}

// The picture is shown even when the run failed, in which case it is the previous one.
void TSimulationForm::sbSimulationClick() {
    RunSimulation();
    ShowPicture();
}

// Runs a simulation only if the user presses Ok in answer to message 80.
void TSimulationForm::askBeforeSave() {
    Question q;
    q.icon = QMessageBox::Warning;
    q.text = messageText(80);
    q.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    q.defaultButton = QMessageBox::Ok;
    if (ask(this, q) == QMessageBox::Ok) sbSimulationClick();
}

// ---------------------------------------------------------------------------------------------
// Showing

void TSimulationForm::ShowPicture() {
    // Setting the scroll ranges can change their values and emit valueChanged, which calls
    // ShowPicture again; showing_ stops that nested call.
    if (showing_ || !designSession()) return;
    showing_ = true;
    const TCorvanBitmap& pic = designSession()->doc.simulationImage;
    const int boxW = pnPicture->width(), boxH = pnPicture->height();
    // No picture: the label is emptied and both scroll bars return to 0..0.
    if (pic.empty() || pic.width() <= 0 || pic.height() <= 0) {
        Image->clear();
        Image->setGeometry(0, 0, 0, 0);
        HorzScrollBar->setRange(0, 0);
        VertScrollBar->setRange(0, 0);
        showing_ = false;
        return;
    }
    // A picture made for a smaller box (a design saved with another layout, or the capture
    // window hidden since) is tiled: it holds whole repeats, so its copies join without a seam.
    const QImage view = tiledToCover(toQImage(pic), QSize(boxW, boxH));
    // The range keeps value plus box inside the view. Example: a 250-pixel view in a 200-pixel box
    // scrolls 0..50.
    HorzScrollBar->setRange(0, std::max(0, view.width() - boxW));
    VertScrollBar->setRange(0, std::max(0, view.height() - boxH));
    HorzScrollBar->setPageStep(std::max(1, boxW));
    VertScrollBar->setPageStep(std::max(1, boxH));
    // The shown part is the smaller of the view and the box in each direction.
    const int w = std::min(view.width(), boxW), h = std::min(view.height(), boxH);
    const QImage part = view.isNull() || w <= 0 || h <= 0
                            ? QImage()
                            : view.copy(HorzScrollBar->value(), VertScrollBar->value(), w, h);
    if (part.isNull()) {
        Image->clear();
        showing_ = false;
        // The warning appears only when a copy of a real area fails, not when the box is empty.
        if (w > 0 && h > 0) showMessage(this, messageText(68), QMessageBox::Warning);
        return;
    }
    Image->setGeometry(0, 0, w, h);
    Image->setPixmap(QPixmap::fromImage(part));
    showing_ = false;
}

// Reads the settings file on every call; a missing key counts as visible.
bool TSimulationForm::captureVisible() const {
    const IniFile ini = openSettingsFile(app().programDir, settings::kMainIni);
    return ini.readBool("Capture", "Visible", true);
}

void TSimulationForm::PlaceWindow() {
    if (!designSession()) return;
    const QSize area = designSession()->mdiArea->viewport()->size();
    // Half of the main window's client width less the command panel (211 with its margin); the
    // MDI area already stops at the panel.
    const int w = std::max(kGroupWidth + 120, (area.width() - 2) / 2);
    QWidget* frame = sub_ ? static_cast<QWidget*>(sub_) : this;
    if (captureVisible()) {
        // With the capture window shown, this window takes the lower half of the area; otherwise
        // it takes the full height, at least 200 pixels.
        const int h = std::max(200, (area.height() - 4) / 2);
        frame->setGeometry(0, (area.height() - 4) / 2, w, h);
    } else {
        frame->setGeometry(0, 0, w, std::max(200, area.height() - 4));
    }
    ArrangeControls();
}

void TSimulationForm::ArrangeControls() {
    // The run button frame and the settings group sit on the right. The picture takes the rest on
    // the left, or, with the capture window hidden, the full width below the info panel and the
    // settings.
    const int cw = width(), ch = height();
    const int gx = cw - kGroupWidth - 2;
    pnFrame->move(gx, 2);
    gbSetting->move(gx, 2 + kFrameHeight + 2);
    int left = 2, top = 2, w = 0, h = 0;
    if (captureVisible()) {
        w = cw - kGroupWidth - kScrollBarSize - 8;
        h = ch - top - 6 - kScrollBarSize - 2;
        pnInfo->hide();
    } else {
        top = kFrameHeight + gbSetting->height() + 6;
        w = cw - kScrollBarSize - 6;
        h = ch - top - 6 - kScrollBarSize - 2;
        const int infoW = std::max(0, gx - 4);
        pnInfo->setGeometry(2, 2, infoW, kFrameHeight + gbSetting->height() + 2);
        // Labels show only if the panel reaches the right edge of the name label.
        const bool labels = infoW >= lbInfoName->geometry().right();
        lbInfoName->setVisible(labels);
        lbInfoKind->setVisible(labels);
        // Taken when the panel shows, so an icon set after the windows were made still appears.
        if (imInfoIcon->pixmap().isNull() && !QApplication::windowIcon().isNull())
            imInfoIcon->setPixmap(QApplication::windowIcon().pixmap(kInfoIconSize, kInfoIconSize));
        imInfoIcon->setVisible(labels && !imInfoIcon->pixmap().isNull());
        // Too narrow for its texts: no empty panel beside the settings.
        pnInfo->setVisible(labels);
    }
    // A window smaller than its controls gives a zero-sized box rather than a negative one.
    w = std::max(0, w);
    h = std::max(0, h);
    pnPicture->setGeometry(left, top, w, h);
    HorzScrollBar->setGeometry(left, top + h + 2, w, kScrollBarSize);
    VertScrollBar->setGeometry(left + w + 2, top, kScrollBarSize, h);
    ShowPicture();
}

// Without an MDI sub-window the form just shows or hides. Otherwise it minimises, or restores,
// raises and activates the sub-window.
void TSimulationForm::toggleWindow() {
    if (!sub_) {
        setVisible(!isVisible());
        return;
    }
    if (sub_->isVisible() && !sub_->isMinimized()) {
        sub_->showMinimized();
    } else {
        sub_->showNormal();
        show();
        sub_->raise();
        designSession()->mdiArea->setActiveSubWindow(sub_);
    }
}

// The picture commands are enabled only when a picture exists. The zoom item comes from the whole
// and tenths parts: whole 1 with tenths 5 checks item 2 (X 1.5), and any tenths other than 0 or 2
// also give item 2. Whole values outside 1, 2, 4, 8 and 16 check nothing.
void TSimulationForm::RefreshMenu() {
    const bool has = designSession() && !designSession()->doc.simulationImage.empty();
    for (QAction* a : {pmsmViewer, pmsmToClipBoard, pmsmSave}) a->setEnabled(has);
    for (QAction* a : pmsmx) a->setChecked(false);
    if (designSession()) {
        const SimulationData& d = designSession()->doc.simulationData;
        int item = -1;
        switch (d.zoomWhole) {
        case 1:
            item = d.zoomTenths == 0 ? 0 : d.zoomTenths == 2 ? 1 : 2;
            break;
        case 2:
            item = 3;
            break;
        case 4:
            item = 4;
            break;
        case 8:
            item = 5;
            break;
        case 16:
            item = 6;
            break;
        default:
            break;
        }
        if (item >= 0) pmsmx[size_t(item)]->setChecked(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TSimulationForm::copyPicture() {
    // Nothing is copied when there is no picture.
    if (designSession() && !designSession()->doc.simulationImage.empty())
        CopyToClipboard(designSession()->doc.simulationImage);
}

void TSimulationForm::pmsmToClipBoardClick() {
    copyPicture();
}

// Invalid zoom settings warn the user; the width and CPC edits below ignore invalid settings
// silently.
void TSimulationForm::edSZoomEnter() {
    if (!ApplySettings()) {
        warnSettings();
        return;
    }
    RefreshMenu();
    sbSimulationClick();
}

void TSimulationForm::edSWidthEnter() {
    if (!ApplySettings()) return;
    sbSimulationClick();
    // After a width change, focus moves on to the CPC edit.
    edSCPC->setFocus();
}

void TSimulationForm::edSCPCEnter() {
    if (!ApplySettings()) return;
    sbSimulationClick();
}

void TSimulationForm::edFuzzEnter() {
    const QString text = edFuzz->text();
    if (!digitsOnly(text)) return;
    bool ok = false;
    // More than three digits counts as 100 and clamps to 99. Examples: "150" gives 99, "0123"
    // gives 99, and "07" gives 7.
    int v = text.length() > 3 ? 100 : text.toInt(&ok);
    edFuzz->setText(QString::number(std::clamp(v, 0, 99)));
    if (ApplySettings()) sbSimulationClick();
}

void TSimulationForm::spBGColorClick() {
    if (!PaletteForm) return;
    uint32_t colour = background_;
    // A cancelled pick keeps the old colour and runs nothing.
    if (!PaletteForm->pickColour(this, colour)) return;
    setBackground(colour);
    if (ApplySettings()) sbSimulationClick();
}

void TSimulationForm::cbBackMouseUp() {
    if (ApplySettings()) sbSimulationClick();
}

void TSimulationForm::pmsmxClick(int item) {
    if (item < 0 || item >= 7) return;
    // The table holds tenths, shown as whole.tenth; for example, 15 becomes "1.5".
    const int t = kZoomTenths[size_t(item)];
    edSZoom->setText(QStringLiteral("%1.%2").arg(t / 10).arg(t % 10));
    if (!ApplySettings()) {
        warnSettings();
        return;
    }
    RefreshMenu();
    sbSimulationClick();
}

void TSimulationForm::pmsmViewerClick() {
    if (Viewer_F && designSession()) Viewer_F->ShowPicture(designSession()->doc.simulationImage);
}

// Returns false when there is no picture to save.
bool TSimulationForm::savePicture(const QString& path, bool jpeg) {
    if (!designSession() || designSession()->doc.simulationImage.empty()) return false;
    return savePictureBmpOrJpeg(this, designSession()->doc.simulationImage, path, jpeg);
}

void TSimulationForm::pmsmSaveClick() {
    if (!designSession() || designSession()->doc.simulationImage.empty()) return;
    QString path;
    bool jpeg = false;
    if (askPictureSavePath(this, path, jpeg)) savePicture(path, jpeg);
}

// The button toggles the advanced settings window.
void TSimulationForm::sbAdvancedClick() {
    if (!SimulationAdvSetForm) return;
    if (SimulationAdvSetForm->isVisible()) {
        SimulationAdvSetForm->hide();
    } else {
        SimulationAdvSetForm->show();
        SimulationAdvSetForm->raise();
    }
}

// ---------------------------------------------------------------------------------------------
// Events

bool TSimulationForm::eventFilter(QObject* watched, QEvent* event) {
    // For the MDI area the filter only watches resizes, and returns false so the area still
    // handles them.
    if (designSession() && watched == designSession()->mdiArea) {
        // The area's viewport takes its new size only after this event: place afterwards, or an
        // enlarged area keeps a window sized for the smaller one.
        if (event->type() == QEvent::Resize && placed_)
            QMetaObject::invokeMethod(
                this, [this] { PlaceWindow(); }, Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+C on any filtered control copies the picture and is consumed.
        if (isCopyKey(key)) {
            copyPicture();
            return true;
        }
        // Enter on one of the four edits applies that edit and is consumed; on other filtered
        // controls it passes through.
        if (isEnterKey(key)) {
            if (watched == edSZoom)
                edSZoomEnter();
            else if (watched == edSWidth)
                edSWidthEnter();
            else if (watched == edSCPC)
                edSCPCEnter();
            else if (watched == edFuzz)
                edFuzzEnter();
            else
                return false;
            return true;
        }
        // A key whose text is not a digit or "." is swallowed; keys that send no text, and
        // backspace, pass.
        if (watched == edSZoom) {
            // The zoom edit takes digits, "." and backspace; moving keys send no text.
            const QString text = key->text();
            if (!text.isEmpty() && key->key() != Qt::Key_Backspace) {
                const QChar c = text.at(0);
                if (!(c.isDigit() || c == u'.')) return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == cbBack) {
        // After the box has toggled.
        QMetaObject::invokeMethod(
            this, [this] { cbBackMouseUp(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::MouseButtonPress && watched == spBGColor) {
        // A left click opens the colour picker and is consumed; other buttons pass.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            spBGColorClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Handles Ctrl+C that reaches the form itself, which the child filter does not see.
void TSimulationForm::keyPressEvent(QKeyEvent* event) {
    if (isCopyKey(event)) {
        copyPicture();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSimulationForm::contextMenuEvent(QContextMenuEvent* event) {
    SimulationPopupMenu->popup(event->globalPos());
}

// Every resize lays out the controls again and redraws the picture.
void TSimulationForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

// A live run missed while hidden is requested after the show completes, when isVisible is true.
// The first show also places the window.
void TSimulationForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (liveStale_) QTimer::singleShot(0, this, [this] { designEdited(); });
    if (!placed_) {
        placed_ = true;
        PlaceWindow();
    }
}
