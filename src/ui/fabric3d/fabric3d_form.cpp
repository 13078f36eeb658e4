/*
 * Shows a 3D model of the open design in an OpenGL view and saves pictures and glb files of it.
 * Design edits and changes to the tile or thickness controls bump a version and restart a
 * single-shot timer. startBuild then reuses a cached model for the same key and detail, or copies
 * the design into a BuildJob that a QThread builds. finishBuild runs on the GUI thread, drops
 * results whose key is out of date, and caches and shows the rest. One worker runs at a time; a
 * build asked for meanwhile cancels it and follows it.
 */
#include "ui/fabric3d/fabric3d_form.h"

#include "core/document/document.h"
#include "core/fabric3d/gltf_export.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/png_writer.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"
#include "ui/fabric3d/fabric_gl_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QOpenGLContext>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>

// Set by the constructor and cleared by the destructor only while it still points at that window.
TFabric3DForm* Fabric3DForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Entries of the window's language section.
enum Fabric3DText {
    txTitle = 0,
    txView = 1,
    txFace = 2,
    txBack = 3,
    txSide = 4,
    txReset = 5,
    txBars = 6,
    txModel = 7,
    txTilesAcross = 8,
    txTilesDown = 9,
    txThickness = 10,
    txBackground = 11,
    txSavePicture = 12,
    txExportModel = 13,
    txCancel = 14,
    txBuilding = 15,
    // txTriangles, txRefused, and txWindowSize (with two values) are filled through QString::arg
    // with the triangle count, the builder's message and the view's pixel size.
    txTriangles = 16,
    txPictureFilter = 17,
    txModelFilter = 18,
    txPictureFailed = 19,
    txModelFailed = 20,
    txNoOpenGL = 21,
    txPictureSize = 22,
    txWindowSize = 23,
    txOtherSize = 24,
    txWidth = 25,
    txHeight = 26,
    txRefused = 27,
    txCancelled = 28,
    txHint = 29,
};

// Both tile spin boxes run from 1 to this limit.
constexpr int kMaxTiles = 20;
// Sides beyond this are refused by the size dialog's boxes and cut down again in savePicture.
constexpr int kMaxPictureSide = 8192;
// What the view draws without a level of detail: the model's own defaults.
const TubeDetail kFullDetail{ModelOptions{}.tubeSides, ModelOptions{}.samplesPerSpan};

} // namespace

// One build's state, shared through a shared_ptr by the form and the worker thread: the design
// copy, options, the key it was made for and the detail. The atomics are what the two threads
// exchange while the build runs. model and result are written by the worker and read only after
// the thread has finished.
struct TFabric3DForm::BuildJob {
    Document work;
    ModelOptions options;
    TubeDetail detail;
    BuildKey key;
    // cancel is set both by the user and when a newer design or an export supersedes the build;
    // cancelledByUser tells finishBuild which case happened.
    std::atomic<bool> cancel{false};
    std::atomic<bool> cancelledByUser{false};
    std::atomic<int> percent{0};
    // Holds the percent callback and the cancel flag for the builder; filled in startBuild.
    SimProgress progress;
    std::shared_ptr<FabricModel> model = std::make_shared<FabricModel>();
    ModelResult result;
};

TFabric3DForm::TFabric3DForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    Fabric3DForm = this;
    setObjectName(QStringLiteral("Fabric3DForm"));
    Fabric3DTable = loadTable("Fabric3D");
    buildControls();
    applyCaptions();
    applyInterfaceFont(this, app().interfaceFontName);
    // Before the window is first shown: a GL widget added to a shown window makes the system
    // window anew, which loses its place.
    makeView();
    resize(980, 660);

    buildTimer_ = new QTimer(this);
    // Single-shot and restarted by each scheduleBuild, so a burst of edits within rebuildDelay
    // leads to one build.
    buildTimer_->setSingleShot(true);
    connect(buildTimer_, &QTimer::timeout, this, [this] { startBuild(); });
    progressTimer_ = new QTimer(this);
    // The bar polls the job's atomic percent every 100 ms, so the worker never touches widgets.
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (job_) pbBuild->setValue(job_->percent.load());
    });

    if (DesignSession* s = designSession()) {
        s->offerWindow(
            DesignWindow::Fabric3D, this, [this] { toggleWindow(); },
            [this] { return isVisible() && !isMinimized(); });
        // Ordinary edits keep the camera as it is; opening or resetting a design asks the next
        // shown model to refit the view.
        connect(s, &DesignSession::designEdited, this, [this] { designChanged(false); });
        for (auto signal : {&DesignSession::designOpened, &DesignSession::designReset})
            connect(s, signal, this, [this] { designChanged(true); });
        connect(s, &DesignSession::barNamingChanged, this, [this] { designChanged(false); });
    }
    refreshBars();
}

TFabric3DForm::~TFabric3DForm() {
    // stopBuild joins the worker before the form goes, so the thread never runs against a
    // destroyed form.
    stopBuild();
    if (Fabric3DForm == this) Fabric3DForm = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Building

void TFabric3DForm::buildControls() {
    // The drawing area is made only where OpenGL works: a GL widget in a window that cannot have
    // a GL surface takes the whole program down.
    pnView = new QWidget(this);
    pnView->setObjectName(QStringLiteral("pnView"));
    pnView->setMinimumSize(200, 150);
    auto* viewLayout = new QVBoxLayout(pnView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    // The label fills the view area with the no-OpenGL note until makeView replaces it with a GL
    // view.
    lbNoView = new QLabel(pnView);
    lbNoView->setObjectName(QStringLiteral("lbNoView"));
    lbNoView->setAlignment(Qt::AlignCenter);
    lbNoView->setWordWrap(true);
    viewLayout->addWidget(lbNoView);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnControls"));
    panel->setFixedWidth(kPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    gbView = new QGroupBox(panel);
    gbView->setObjectName(QStringLiteral("gbView"));
    auto* views = new QGridLayout(gbView);
    // Each button sends its StandardView to the GL view and does nothing when there is none.
    auto viewButton = [this](const char* name, StandardView view) {
        auto* b = new QPushButton(gbView);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, view] {
            if (glView) glView->showView(view);
        });
        return b;
    };
    btFace = viewButton("btFace", StandardView::Face);
    btBack = viewButton("btBack", StandardView::Back);
    btSide = viewButton("btSide", StandardView::Side);
    btReset = viewButton("btReset", StandardView::Reset);
    views->addWidget(btFace, 0, 0);
    views->addWidget(btBack, 0, 1);
    views->addWidget(btSide, 1, 0);
    views->addWidget(btReset, 1, 1);
    column->addWidget(gbView);

    gbBars = new QGroupBox(panel);
    gbBars->setObjectName(QStringLiteral("gbBars"));
    auto* bars = new QGridLayout(gbBars);
    // Six bar boxes in three rows by two columns; k = 4 goes to row 1, column 1. Toggling one only
    // restyles the view and starts no build.
    for (int k = 0; k < 6; ++k) {
        auto* c = new QCheckBox(gbBars);
        c->setObjectName(QStringLiteral("cbBar%1").arg(k + 1));
        c->setChecked(true);
        connect(c, &QCheckBox::toggled, this, [this] { applyStyle(); });
        bars->addWidget(c, k % 3, k / 3);
        cbBar[size_t(k)] = c;
    }
    column->addWidget(gbBars);

    gbModel = new QGroupBox(panel);
    gbModel->setObjectName(QStringLiteral("gbModel"));
    auto* model = new QFormLayout(gbModel);
    seTilesAcross = new QSpinBox(gbModel);
    seTilesAcross->setObjectName(QStringLiteral("seTilesAcross"));
    seTilesDown = new QSpinBox(gbModel);
    seTilesDown->setObjectName(QStringLiteral("seTilesDown"));
    for (QSpinBox* s : {seTilesAcross, seTilesDown}) {
        s->setRange(1, kMaxTiles);
        s->setValue(1);
        // Tile counts and thickness are part of the build key, so changing them rebuilds, unlike
        // the bar and background choices.
        connect(s, &QSpinBox::valueChanged, this, [this] { designChanged(false); });
    }
    seThickness = new QDoubleSpinBox(gbModel);
    seThickness->setObjectName(QStringLiteral("seThickness"));
    seThickness->setRange(0.2, 3.0);
    seThickness->setSingleStep(0.1);
    seThickness->setDecimals(1);
    seThickness->setValue(1.0);
    seThickness->setSuffix(QStringLiteral(" x"));
    connect(seThickness, &QDoubleSpinBox::valueChanged, this, [this] { designChanged(false); });
    btBackground = new QPushButton(gbModel);
    btBackground->setObjectName(QStringLiteral("btBackground"));
    connect(btBackground, &QPushButton::clicked, this, [this] { btBackgroundClick(); });
    // The labels are left empty here. applyCaptions finds them by form rows 0 to 2, so these three
    // rows must stay first and in this order.
    model->addRow(new QLabel(gbModel), seTilesAcross);
    model->addRow(new QLabel(gbModel), seTilesDown);
    model->addRow(new QLabel(gbModel), seThickness);
    model->addRow(btBackground);
    column->addWidget(gbModel);

    btSavePicture = new QPushButton(panel);
    btSavePicture->setObjectName(QStringLiteral("btSavePicture"));
    connect(btSavePicture, &QPushButton::clicked, this, [this] { btSavePictureClick(); });
    btExportModel = new QPushButton(panel);
    btExportModel->setObjectName(QStringLiteral("btExportModel"));
    connect(btExportModel, &QPushButton::clicked, this, [this] { btExportModelClick(); });
    column->addWidget(btSavePicture);
    column->addWidget(btExportModel);
    column->addStretch(1);

    auto* progress = new QHBoxLayout;
    pbBuild = new QProgressBar(panel);
    pbBuild->setObjectName(QStringLiteral("pbBuild"));
    pbBuild->setRange(0, 100);
    pbBuild->setTextVisible(false);
    btCancel = new QPushButton(panel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    progress->addWidget(pbBuild, 1);
    progress->addWidget(btCancel);
    column->addLayout(progress);
    // The status keeps its room while it changes, so the controls above never move.
    lbStatus = new QLabel(panel);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setWordWrap(true);
    lbStatus->setMinimumHeight(64);
    lbStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(lbStatus);
    // Progress and Cancel stay disabled until startBuild enables them for a running build.
    pbBuild->setEnabled(false);
    btCancel->setEnabled(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pnView, 1);
    layout->addWidget(panel);
    setMinimumSize(640, 480);
}

QString TFabric3DForm::text(int index) const {
    return tableText(Fabric3DTable, index);
}

void TFabric3DForm::applyCaptions() {
    setWindowTitle(text(txTitle));
    gbView->setTitle(text(txView));
    btFace->setText(text(txFace));
    btBack->setText(text(txBack));
    btSide->setText(text(txSide));
    btReset->setText(text(txReset));
    gbBars->setTitle(text(txBars));
    gbModel->setTitle(text(txModel));
    // Relies on gbModel's layout being the QFormLayout made in buildControls.
    auto* form = static_cast<QFormLayout*>(gbModel->layout());
    const int labels[] = {txTilesAcross, txTilesDown, txThickness};
    for (int row = 0; row < 3; ++row)
        if (auto* l = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget()))
            l->setText(text(labels[row]));
    btBackground->setText(text(txBackground));
    btSavePicture->setText(text(txSavePicture));
    btExportModel->setText(text(txExportModel));
    btCancel->setText(text(txCancel));
    pnView->setToolTip(text(txHint));
}

void TFabric3DForm::refreshBars() {
    const DesignSession* s = designSession();
    // The bar count is held to 1 to 6: a design with 8 bars shows six boxes, one with 0 shows one.
    // Without a session all six show under layer naming.
    const int count = s ? std::clamp(s->doc.mainData.barCount, 1, 6) : 6;
    const BarNaming naming = s ? s->doc.layerMode : BarNaming::Layer;
    for (int k = 0; k < 6; ++k) {
        QCheckBox* c = cbBar[size_t(k)];
        c->setVisible(k < count);
        // Hidden boxes keep their checked state and still feed barShown in applyStyle.
        c->setText(barName(boxOfBar(k, naming, count), naming));
    }
    applyStyle();
}

void TFabric3DForm::applyStyle() {
    style_.background = background_;
    for (int k = 0; k < 6; ++k) style_.barShown[size_t(k)] = cbBar[size_t(k)]->isChecked();
    if (glView) glView->setStyle(style_);
    btBackground->setStyleSheet(QString());
    // The background button carries a 14-pixel swatch of the current colour as its icon.
    btBackground->setIcon([this] {
        QPixmap swatch(14, 14);
        swatch.fill(toQColor(background_));
        return QIcon(swatch);
    }());
}

// ---------------------------------------------------------------------------------------------
// Showing

void TFabric3DForm::toggleWindow() {
    // Taken before the toggle so the session is told the new state: hidden before means shown now.
    const bool wasShown = isVisible() && !isMinimized();
    toggleToolWindow(this);
    if (DesignSession* s = designSession()) s->noteWindowShown(DesignWindow::Fabric3D, !wasShown);
}

void TFabric3DForm::showWindow() {
    // An open window is brought forward rather than toggled closed.
    if (isVisible() && !isMinimized()) {
        raise();
        activateWindow();
        return;
    }
    toggleWindow();
}

bool TFabric3DForm::openGlUsable() {
    // Qt's offscreen platform makes contexts (through GLX where a display is near) but cannot show
    // a GL widget.
    static const bool usable = [] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        QOpenGLContext probe;
        // Being able to create a context counts as usable OpenGL; the probe context is destroyed
        // when the lambda returns.
        return probe.create();
    }();
    return usable;
}

void TFabric3DForm::makeView() {
    // Called again with a view already made, only the label text is cleared. Without usable OpenGL
    // the label shows the notice and no view is made.
    if (glView || !openGlUsable()) {
        lbNoView->setText(glView ? QString() : text(txNoOpenGL));
        return;
    }
    glView = new FabricGLView(pnView);
    glView->setToolTip(text(txHint));
    glView->setStyle(style_);
    connect(glView, &FabricGLView::cameraChanged, this, [this] { cameraMoved(); });
    lbNoView->hide();
    pnView->layout()->addWidget(glView);
    // A model shown before the view existed is handed to it with a refit.
    if (shown_) glView->setModel(shown_, cacheYarns_, true);
}

void TFabric3DForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Edits made out of sight, or no model yet: built now that someone looks.
    if (stale_ || (!shown_ && !building() && !buildTimer_->isActive())) {
        stale_ = false;
        scheduleBuild();
    }
}

// ---------------------------------------------------------------------------------------------
// Following the design

TFabric3DForm::BuildKey TFabric3DForm::currentKey() const {
    // Combines designVersion_ with the tile counts and thickness; any difference means cached or
    // running builds belong to another state.
    BuildKey k;
    k.design = designVersion_;
    k.tilesAcross = seTilesAcross->value();
    k.tilesDown = seTilesDown->value();
    k.thickness = seThickness->value();
    return k;
}

void TFabric3DForm::designChanged(bool refit) {
    // Every call bumps the version, so any build started before it no longer matches currentKey.
    ++designVersion_;
    if (refit) refitNext_ = true;
    // The bar count may have changed with the design.
    refreshBars();
    // While hidden or minimised only stale_ is set; showEvent schedules the build when the window
    // is seen.
    if (!isVisible() || isMinimized()) {
        stale_ = true;
        return;
    }
    scheduleBuild();
}

bool TFabric3DForm::rebuildPending() const {
    // Pending means the delay timer is running or a worker exists.
    return buildTimer_->isActive() || worker_ != nullptr;
}

void TFabric3DForm::scheduleBuild() {
    // A build of the design as it was is of no use any more.
    if (job_ && !(job_->key == currentKey())) job_->cancel.store(true);
    // Restarting the timer pushes the build back by rebuildDelay from the latest request.
    buildTimer_->start(rebuildDelay);
}

TubeDetail TFabric3DForm::wantedDetail() const {
    // Before any model, or without a view, the model's default detail is used.
    if (thickestRadius_ <= 0 || !glView) return kFullDetail;
    // The thickest yarn's diameter in screen pixels, with the view height held at least 1. A
    // radius of 0.5 mm at 4 pixels per mm gives 4 pixels.
    const double pixels = 2 * thickestRadius_ * glView->camera().pixelsPerMm(std::max(glView->height(), 1));
    return tubeDetailForView(pixels, kFullDetail);
}

void TFabric3DForm::cameraMoved() {
    // Skipped while a build is queued or running; its result reaches showModel, which calls this
    // again.
    if (!shown_ || rebuildPending()) return;
    if (!(wantedDetail() == shownDetail_)) scheduleBuild();
}

void TFabric3DForm::startBuild() {
    DesignSession* s = designSession();
    if (!s) return;
    if (worker_) {
        // The cancelled build ends first; this one follows it.
        job_->cancel.store(true);
        again_ = true;
        return;
    }
    const BuildKey key = currentKey();
    // An export always needs full detail, whatever the view alone would ask for.
    const TubeDetail detail = pendingExport_.isEmpty() ? wantedDetail() : kFullDetail;
    // The cache holds models of one key at different details; a new key empties it.
    if (!(key == cacheKey_)) {
        cache_.clear();
        cacheKey_ = key;
    }
    // A cached model of the wanted detail is shown without building. A pending export is written
    // from it when it is the full-detail one.
    for (const auto& [d, model] : cache_)
        if (d == detail) {
            // The model already on screen is not handed to the view again.
            if (model != shown_) showModel(model, cacheYarns_, detail);
            if (!pendingExport_.isEmpty() && d == kFullDetail)
                writeModel(std::exchange(pendingExport_, QString()), *model, cacheYarns_);
            return;
        }

    const Document& doc = s->doc;
    auto job = std::make_shared<BuildJob>();
    // The worker builds from a copy: the design stays the interface's.
    job->work.mainData = doc.mainData;
    *job->work.velLayer = *doc.velLayer;
    job->work.layerMode = doc.layerMode;
    job->work.guideBarData = doc.guideBarData;
    job->key = key;
    job->detail = detail;
    job->options.tilesAcross = key.tilesAcross;
    job->options.tilesDown = key.tilesDown;
    job->options.thicknessScale = key.thickness;
    job->options.tubeSides = detail.sides;
    job->options.samplesPerSpan = detail.samplesPerSpan;
    // The callback uses a raw pointer because it lives inside the job it writes to. Capturing the
    // shared_ptr there would make the job own itself.
    BuildJob* raw = job.get();
    job->progress = SimProgress([raw](int percent) { raw->percent.store(percent); }, &job->cancel);
    job->options.progress = &job->progress;
    job_ = job;
    // The thread function holds its own shared_ptr to the job, so the job lives until the thread
    // ends even if job_ is reset.
    worker_ =
        QThread::create([job] { job->result = buildFabricModel(job->work, job->options, *job->model); });
    // Each worker gets a sequence number. A finished signal whose number is no longer the latest,
    // or that arrives after finishBuild already ran, is ignored.
    const uint64_t seq = ++buildSeq_;
    connect(worker_, &QThread::finished, this, [this, seq] {
        if (worker_ && seq == buildSeq_) finishBuild();
    });
    pbBuild->setValue(0);
    pbBuild->setEnabled(true);
    btCancel->setEnabled(true);
    lbStatus->setText(text(txBuilding));
    progressTimer_->start();
    emit buildStarted();
    // Started only after the finished connection exists, so a very short build cannot end
    // unnoticed.
    worker_->start();
}

void TFabric3DForm::finishBuild() {
    // Joins the thread before deleting it. finishBuild may be reached through waitForBuild before
    // the finished signal.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    progressTimer_->stop();
    pbBuild->setValue(0);
    pbBuild->setEnabled(false);
    btCancel->setEnabled(false);
    // job_ is emptied here so a startBuild that follows can install its own job.
    const std::shared_ptr<BuildJob> job = std::move(job_);
    // A build requested meanwhile starts now, and the ended build's result is discarded unseen.
    if (std::exchange(again_, false)) {
        startBuild();
        return;
    }
    const DesignSession* s = designSession();
    // A user cancel also drops any pending export. modelShown is still emitted so anyone waiting
    // knows the build is over.
    if (job->cancelledByUser.load()) {
        pendingExport_.clear();
        lbStatus->setText(text(txCancelled));
        emit modelShown();
        return;
    }
    // A model of a design that changed meanwhile is dropped: the newer edit has its own build.
    if (job->cancel.load() || !s || !(job->key == currentKey())) return;
    // The builder refused the design: its message goes to the status and any pending export is
    // dropped.
    if (!job->result.ok()) {
        pendingExport_.clear();
        lbStatus->setText(text(txRefused).arg(QString::fromStdString(job->result.message)));
        emit modelShown();
        return;
    }
    // One yarn list serves every cached detail of this key, so it is replaced with the yarns this
    // build used.
    cacheYarns_ = job->work.velLayer->yarns;
    cache_.emplace_back(job->detail, job->model);
    showModel(job->model, cacheYarns_, job->detail);
    // The export waiting for a full-detail build is written once, then forgotten.
    if (!pendingExport_.isEmpty() && job->detail == kFullDetail)
        writeModel(std::exchange(pendingExport_, QString()), *job->model, cacheYarns_);
}

void TFabric3DForm::showModel(std::shared_ptr<const FabricModel> model, std::vector<Yarn> yarns,
                              TubeDetail detail) {
    shown_ = model;
    shownDetail_ = detail;
    // Recomputed from this model's paths so wantedDetail scales with the yarns now shown.
    thickestRadius_ = 0;
    for (const YarnPath& p : model->paths) thickestRadius_ = std::max(thickestRadius_, p.radius);
    // refitNext_ is consumed here, so only the first model after an open or reset refits the
    // camera.
    if (glView) glView->setModel(model, std::move(yarns), std::exchange(refitNext_, false));
    // The triangle count is written in the user's locale, for example with grouping separators.
    lbStatus->setText(text(txTriangles).arg(QLocale().toString(qlonglong(model->triangleCount()))));
    emit modelShown();
    // Framed anew, the view may want another detail than it was built with.
    cameraMoved();
}

const OrbitCamera& TFabric3DForm::camera() const {
    // Without a view a default camera is returned, so callers always get a valid reference.
    static const OrbitCamera none;
    return glView ? glView->camera() : none;
}

void TFabric3DForm::setCamera(const OrbitCamera& camera) {
    if (!glView) return;
    glView->setCamera(camera);
    cameraMoved();
}

bool TFabric3DForm::glReady() const {
    return glView && glView->glReady();
}

int TFabric3DForm::modelUploads() const {
    return glView ? glView->uploads() : 0;
}

QImage TFabric3DForm::renderPicture(QSize size) {
    return glView ? glView->renderPicture(size) : QImage();
}

void TFabric3DForm::waitForBuild() {
    // Blocks on a running worker and handles its result at once; the finished signal that follows
    // finds worker_ empty and does nothing.
    if (worker_) finishBuild();
}

void TFabric3DForm::stopBuild() {
    // The delay timer and any queued rebuild are dropped first, so nothing restarts. A running
    // worker is then cancelled and joined, and its result is never shown.
    buildTimer_->stop();
    again_ = false;
    if (!worker_) return;
    job_->cancel.store(true);
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    job_.reset();
}

void TFabric3DForm::btCancelClick() {
    if (!job_) return;
    // Both flags are set: the builder stops on cancel, and finishBuild reports a user cancel
    // instead of silently dropping the result.
    job_->cancelledByUser.store(true);
    job_->cancel.store(true);
}

// ---------------------------------------------------------------------------------------------
// Picture, model file, background

void TFabric3DForm::btBackgroundClick() {
    const QColor c = QColorDialog::getColor(toQColor(background_), this, text(txBackground));
    // A cancelled colour dialog gives an invalid colour, and the background is left as it was.
    if (!c.isValid()) return;
    background_ = fromQColor(c);
    applyStyle();
}

void TFabric3DForm::btSavePictureClick() {
    QString path;
    // The default size is the view area in device pixels: 800 x 600 at a ratio of 1.5 gives 1200 x
    // 900.
    QSize size = pnView->size() * pnView->devicePixelRatioF();
    // When a pictureChooser is set, it supplies the path and size instead of the dialogs;
    // returning false cancels.
    if (pictureChooser) {
        if (!pictureChooser(path, size)) return;
    } else {
        QDialog ask(this);
        ask.setWindowTitle(text(txPictureSize));
        auto* layout = new QVBoxLayout(&ask);
        auto* window = new QRadioButton(text(txWindowSize).arg(size.width()).arg(size.height()), &ask);
        auto* other = new QRadioButton(text(txOtherSize), &ask);
        window->setChecked(true);
        auto* w = new QSpinBox(&ask);
        auto* h = new QSpinBox(&ask);
        for (QSpinBox* sb : {w, h}) sb->setRange(16, kMaxPictureSide);
        // The custom size boxes start at twice the window size, within the 16 to 8192 range.
        w->setValue(size.width() * 2);
        h->setValue(size.height() * 2);
        auto* dims = new QFormLayout;
        dims->addRow(text(txWidth), w);
        dims->addRow(text(txHeight), h);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        layout->addWidget(window);
        layout->addWidget(other);
        layout->addLayout(dims);
        layout->addWidget(buttons);
        if (ask.exec() != QDialog::Accepted) return;
        if (other->isChecked()) size = QSize(w->value(), h->value());
        path = QFileDialog::getSaveFileName(this, text(txSavePicture), QString(), text(txPictureFilter));
        if (path.isEmpty()) return;
        // ".png" is appended unless the name already ends in it, in any letter case.
        if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
    }
    savePicture(path, size);
}

bool TFabric3DForm::savePicture(const QString& path, QSize size) {
    // Each side is capped separately: 10000 x 500 becomes 8192 x 500.
    size = size.boundedTo(QSize(kMaxPictureSide, kMaxPictureSide));
    const QImage image = renderPicture(size);
    TCorvanBitmap picture;
    // No view, or a failed render, gives a null image, which is reported as missing OpenGL.
    if (image.isNull()) {
        showMessage(this, text(txNoOpenGL), QMessageBox::Warning);
        return false;
    }
    // Converted to 24-bit RGB before being turned into the bitmap the PNG writer takes.
    if (!fromQImage(image.convertToFormat(QImage::Format_RGB888), picture) ||
        !savePngFile(picture, pathBytes(path))) {
        showMessage(this, text(txPictureFailed), QMessageBox::Warning);
        return false;
    }
    return true;
}

void TFabric3DForm::btExportModelClick() {
    QString path;
    if (modelChooser) {
        if (!modelChooser(path)) return;
    } else {
        path = QFileDialog::getSaveFileName(this, text(txExportModel), QString(), text(txModelFilter));
        if (path.isEmpty()) return;
        if (!path.endsWith(QStringLiteral(".glb"), Qt::CaseInsensitive)) path += QStringLiteral(".glb");
    }
    exportModel(path);
}

bool TFabric3DForm::exportModel(const QString& path) {
    // A full-detail model for the current key is written at once, and its result is returned.
    if (cacheKey_ == currentKey())
        for (const auto& [d, model] : cache_)
            if (d == kFullDetail) return writeModel(path, *model, cacheYarns_);
    // The view shows less detail than the file gets: the full model is built first.
    pendingExport_ = path;
    // A running build is cancelled and the full-detail build queued behind it; otherwise one
    // starts now, skipping the delay.
    if (worker_) {
        job_->cancel.store(true);
        again_ = true;
    } else {
        buildTimer_->stop();
        startBuild();
    }
    // True here means the export was started, not written; a later write failure shows its own
    // message.
    return true;
}

bool TFabric3DForm::writeModel(const QString& path, const FabricModel& model,
                               const std::vector<Yarn>& yarns) {
    // Any status other than Ok counts as failure and shows the model-failed message.
    if (saveGlb(pathBytes(path), model, yarns) != ReadStatus::Ok) {
        showMessage(this, text(txModelFailed), QMessageBox::Warning);
        return false;
    }
    return true;
}
