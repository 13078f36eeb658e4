#pragma once
// The drawing area of the 3D view: the model on an OpenGL surface, turned, moved and zoomed with
// the mouse and the keys. Anti-aliased where the driver offers multisampling.
#include "core/fabric3d/fabric_view.h"
#include "core/yarn/yarn.h"
#include "ui/fabric3d/fabric_renderer.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>
#include <memory>
#include <vector>

namespace kentra::ui {

class FabricGLView : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit FabricGLView(QWidget* parent = nullptr);
    ~FabricGLView() override;

    // The model to show; its buffers are made at the next frame. refit frames it anew.
    void setModel(std::shared_ptr<const FabricModel> model, std::vector<Yarn> yarns, bool refit);
    const FabricModel* model() const { return model_.get(); }
    void showView(StandardView view);
    void setStyle(const FabricStyle& style);
    const FabricStyle& style() const { return style_; }
    const OrbitCamera& camera() const { return camera_; }
    void setCamera(const OrbitCamera& camera);
    // Whether a frame could be drawn: false until the surface was made, and when the system has
    // no usable OpenGL.
    bool glReady() const { return renderer_.ready(); }
    int uploads() const { return renderer_.uploads(); }
    // The current view drawn off screen at this size, anti-aliased where possible; null when
    // OpenGL is not usable.
    QImage renderPicture(QSize size);

signals:
    // The camera moved (the detail a view needs may have changed).
    void cameraChanged();

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void uploadPending();
    void userMoved();
    void releaseGl();
    double aspect() const;

    FabricRenderer renderer_;
    OrbitCamera camera_;
    FabricStyle style_;
    std::shared_ptr<const FabricModel> model_;
    std::vector<Yarn> yarns_;
    bool pending_ = false;
    // A standard view nobody has turned yet is framed again when the view changes shape.
    bool untouched_ = true;
    StandardView standard_ = StandardView::Reset;
    QPoint last_;
};

} // namespace kentra::ui
