/*
 * Serves the capture window's video. Every frame passes through deliverFrame, which keeps it as
 * the last frame and signals it, and takeFrame turns that frame into a picture. The Qt Multimedia
 * camera source routes the capture session's frames through a video sink into deliverFrame and
 * forwards changes to the device list. create builds that camera source unless a factory has been
 * set, in which case the factory's source takes its place.
 */
#include "platform/video_source.h"

#include "platform/picture_qimage.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace kentra {

// Empty unless set; when set, create uses it instead of the camera.
std::function<std::unique_ptr<VideoSource>(QObject*)> VideoSource::factory;

void VideoSource::deliverFrame(const QImage& frame) {
    // A null frame leaves the last frame unchanged and signals nothing.
    if (frame.isNull()) return;
    last_ = frame;
    emit frameArrived(last_);
}

bool VideoSource::takeFrame(TCorvanBitmap& picture) const {
    // Without a frame, the picture is left as it was. Converting to RGB888 sends fromQImage down
    // its 24-bit path.
    if (last_.isNull()) return false;
    // Straight into the picture, no file on the way.
    return fromQImage(last_.convertToFormat(QImage::Format_RGB888), picture);
}

namespace {

class CameraSource final : public VideoSource {
public:
    explicit CameraSource(QObject* parent) : VideoSource(parent) {
        connect(&mediaDevices_, &QMediaDevices::videoInputsChanged, this, &VideoSource::devicesChanged);
        // The sink is attached once, before any camera, so every camera started later delivers
        // through the same sink.
        session_.setVideoSink(&sink_);
        connect(&sink_, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& f) { deliverFrame(f.toImage()); });
    }
    ~CameraSource() override { stop(); }

    std::vector<VideoDevice> devices() const override {
        std::vector<VideoDevice> out;
        const QCameraDevice def = QMediaDevices::defaultVideoInput();
        const QList<QCameraDevice> all = QMediaDevices::videoInputs();
        // The default camera comes first, then the others in system order without it, so index 0
        // is the default when there is one.
        if (!def.isNull()) out.push_back({def.id(), def.description()});
        for (const QCameraDevice& d : all)
            if (d.id() != def.id()) out.push_back({d.id(), d.description()});
        return out;
    }

    bool start(int index, QString& error) override {
        // Any running camera is stopped first, so start also switches between cameras.
        stop();
        const std::vector<VideoDevice> list = devices();
        if (index < 0 || index >= int(list.size())) {
            error = QStringLiteral("no such camera");
            return false;
        }
        QCameraDevice device;
        // The device is looked up again by id, because the device list may have changed since
        // devices() was called.
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (d.id() == list[size_t(index)].id) device = d;
        if (device.isNull()) {
            error = QStringLiteral("the camera is gone");
            return false;
        }
        camera_ = std::make_unique<QCamera>(device);
        connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
            const QString reason = text.isEmpty() ? QStringLiteral("camera error") : text;
            stop();
            emit failed(reason);
        });
        session_.setCamera(camera_.get());
        camera_->start();
        // camera_ may already be null here: an error signalled during start runs the handler,
        // which stops and releases the camera.
        if (camera_ && camera_->error() != QCamera::NoError) {
            error = camera_->errorString();
            stop();
            return false;
        }
        return camera_ != nullptr;
    }

    void stop() override {
        if (!camera_) return;
        camera_->stop();
        // The session lets go of the camera before the camera is handed to deleteLater.
        session_.setCamera(nullptr);
        // Deleted later: stop() may run inside the camera's own error signal.
        camera_.release()->deleteLater();
    }

    bool running() const override { return camera_ && camera_->isActive(); }

private:
    QMediaDevices mediaDevices_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    std::unique_ptr<QCamera> camera_;
};

} // namespace

std::unique_ptr<VideoSource> VideoSource::create(QObject* parent) {
    if (factory) return factory(parent);
    return std::make_unique<CameraSource>(parent);
}

} // namespace kentra
