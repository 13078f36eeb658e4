/*
 * Draws a yarn model in an OpenGL widget through a renderer, seen by an orbit camera that mouse
 * drags, the wheel and keys move. A model handed in is only kept and marked pending; it goes into
 * GPU buffers on the next paint or off-screen picture, when the context is current. While the user
 * has not moved the camera, it stays fitted to the last standard view, so resizes reframe it; any
 * user move ends that. GL resources are released before either the context or the widget goes
 * away.
 */
#include "ui/fabric3d/fabric_gl_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QWheelEvent>
#include <cmath>

namespace kentra::ui {

namespace {
// Radians turned per pixel dragged: a 100 px drag turns 0.8 rad.
constexpr double kOrbitPerPixel = 0.008;        // radians
constexpr double kKeyTurn = 5.0 * M_PI / 180.0; // radians per arrow key
constexpr double kKeyPan = 0.05;                // of the view's height per arrow key
constexpr double kKeyZoom = 1.15;
constexpr int kSamples = 4;
} // namespace

FabricGLView::FabricGLView(QWidget* parent) : QOpenGLWidget(parent) {
    setObjectName(QStringLiteral("FabricGLView"));
    QSurfaceFormat f = format();
    f.setDepthBufferSize(24);
    // Where multisampling is missing the surface comes without it.
    f.setSamples(kSamples);
    setFormat(f);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
}

FabricGLView::~FabricGLView() {
    // Released here, while this object is whole; the context's own end then finds nothing to do.
    if (context()) disconnect(context(), nullptr, this, nullptr);
    releaseGl();
}

void FabricGLView::releaseGl() {
    if (!context()) return;
    // Making the context current first lets the renderer delete the GL objects that belong to it.
    makeCurrent();
    renderer_.release();
    doneCurrent();
}

void FabricGLView::setModel(std::shared_ptr<const FabricModel> model, std::vector<Yarn> yarns, bool refit) {
    model_ = std::move(model);
    yarns_ = std::move(yarns);
    // The upload waits for paintGL or renderPicture, where a context is current.
    pending_ = true;
    // Empty bounds stand for no model.
    const Bounds b = model_ ? modelBounds(*model_) : Bounds{};
    // Otherwise the view stays where the user left it; zoom and depth follow the new size.
    if (refit) {
        camera_.frame(b, aspect());
        standard_ = StandardView::Reset;
        untouched_ = true;
    } else {
        camera_.setBounds(b);
    }
    update();
}

void FabricGLView::showView(StandardView view) {
    camera_.show(view, aspect());
    standard_ = view;
    untouched_ = true;
    update();
    emit cameraChanged();
}

void FabricGLView::setCamera(const OrbitCamera& camera) {
    camera_ = camera;
    userMoved();
}

void FabricGLView::userMoved() {
    untouched_ = false;
    update();
    emit cameraChanged();
}

void FabricGLView::resizeGL(int w, int h) {
    // Once the user has moved the camera, a resize leaves it alone; until then the standard view
    // is shown again at the new aspect.
    if (!untouched_) return;
    camera_.show(standard_, aspect());
    emit cameraChanged();
}

void FabricGLView::setStyle(const FabricStyle& style) {
    style_ = style;
    update();
}

double FabricGLView::aspect() const {
    // Each side is clamped to 1 so an unsized widget gives no division by zero: 400x0 gives 400.
    return double(std::max(width(), 1)) / double(std::max(height(), 1));
}

void FabricGLView::initializeGL() {
    renderer_.initialize();
    // A new surface (the widget moved to another window) has no buffers yet.
    pending_ = model_ != nullptr;
    // initializeGL can run again for a new context, and UniqueConnection keeps a repeated call on
    // the same context from connecting twice; the buffers are then freed before their context
    // ends.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &FabricGLView::releaseGl,
            Qt::UniqueConnection);
}

void FabricGLView::uploadPending() {
    // Callers must have the context current. A pending null model frees the buffers instead.
    if (!pending_ || !renderer_.ready()) return;
    pending_ = false;
    if (model_)
        renderer_.upload(*model_, yarns_);
    else
        renderer_.release();
}

void FabricGLView::paintGL() {
    if (!renderer_.ready()) {
        // No usable OpenGL: the background shows, the form says why.
        const std::array<float, 3> c{float(style_.background & 0xFF) / 255.0f,
                                     float(style_.background >> 8 & 0xFF) / 255.0f,
                                     float(style_.background >> 16 & 0xFF) / 255.0f};
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(c[0], c[1], c[2], 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    uploadPending();
    const qreal ratio = devicePixelRatioF();
    renderer_.draw(camera_, int(width() * ratio), int(height() * ratio), style_);
}

QImage FabricGLView::renderPicture(QSize size) {
    if (!context() || size.isEmpty()) return {};
    makeCurrent();
    if (!renderer_.ready()) {
        doneCurrent();
        return {};
    }
    uploadPending();
    QOpenGLFramebufferObjectFormat f;
    f.setAttachment(QOpenGLFramebufferObject::Depth);
    f.setSamples(kSamples);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(size, f);
    if (!fbo->isValid()) {
        // Without multisampling the framebuffer is tried again with no samples.
        f.setSamples(0);
        fbo = std::make_unique<QOpenGLFramebufferObject>(size, f);
    }
    QImage image;
    if (fbo->isValid() && fbo->bind()) {
        renderer_.draw(camera_, size.width(), size.height(), style_);
        image = fbo->toImage(false);
        fbo->release();
    }
    // The framebuffer is dropped while its context is still current, because it owns GL objects.
    fbo.reset();
    doneCurrent();
    return image;
}

void FabricGLView::mousePressEvent(QMouseEvent* event) {
    last_ = event->position().toPoint();
    setFocus();
}

void FabricGLView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const QPoint d = p - last_;
    last_ = p;
    const Qt::MouseButtons b = event->buttons();
    const bool panning = (b & (Qt::RightButton | Qt::MiddleButton)) ||
                         ((b & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier));
    if (panning) {
        // Pan is in view heights: 60 px on a 600 px high view pans 0.1, the same unit as kKeyPan.
        const double h = std::max(height(), 1);
        camera_.pan(-d.x() / h, d.y() / h);
    } else if (b & Qt::LeftButton) {
        camera_.orbit(-d.x() * kOrbitPerPixel, d.y() * kOrbitPerPixel);
    } else {
        return;
    }
    userMoved();
}

void FabricGLView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    if (steps == 0) return;
    // One usual wheel notch (120) zooms by 1.0015^120, about 1.197.
    camera_.zoom(std::pow(1.0015, steps));
    userMoved();
    event->accept();
}

void FabricGLView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        shift ? camera_.pan(kKeyPan, 0) : camera_.orbit(kKeyTurn, 0);
        break;
    case Qt::Key_Right:
        shift ? camera_.pan(-kKeyPan, 0) : camera_.orbit(-kKeyTurn, 0);
        break;
    case Qt::Key_Up:
        shift ? camera_.pan(0, -kKeyPan) : camera_.orbit(0, -kKeyTurn);
        break;
    case Qt::Key_Down:
        shift ? camera_.pan(0, kKeyPan) : camera_.orbit(0, kKeyTurn);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        camera_.zoom(kKeyZoom);
        break;
    case Qt::Key_Minus:
        camera_.zoom(1 / kKeyZoom);
        break;
    case Qt::Key_Home:
        showView(StandardView::Reset);
        // Returns before userMoved, which would clear untouched_ that showView has just set.
        return;
    default:
        // Other keys go to the base widget.
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    userMoved();
}

} // namespace kentra::ui
