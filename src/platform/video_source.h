#pragma once
// The camera of the capture window: a live picture while it runs, and the last frame as a still
// picture. The camera backend is Qt Multimedia; tests put their own source in its place and feed
// frames through deliverFrame, so the capture logic runs without a device.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/imaging/corvan_bitmap.h"

namespace kentra {

struct VideoDevice {
    QByteArray id;
    QString description;
};

class VideoSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoSource() override = default;

    // The cameras of the machine, the default one first.
    virtual std::vector<VideoDevice> devices() const = 0;
    // Starts the camera devices()[index]; false with the reason when it cannot. A camera may
    // also fail later, through failed().
    virtual bool start(int index, QString& error) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;

    // The frame path: every frame of the running camera comes through here.
    void deliverFrame(const QImage& frame);
    // The last frame as a 24-bit picture; false when none arrived.
    bool takeFrame(TCorvanBitmap& picture) const;
    const QImage& lastFrame() const { return last_; }
    void clearFrame() { last_ = QImage(); }

    // Makes the source the capture window uses: the camera backend unless a test set its own.
    static std::unique_ptr<VideoSource> create(QObject* parent = nullptr);
    static std::function<std::unique_ptr<VideoSource>(QObject*)> factory;

signals:
    void frameArrived(const QImage& frame);
    // The camera stopped working; the reason for the user.
    void failed(const QString& reason);
    // Cameras were plugged in or out.
    void devicesChanged();

private:
    QImage last_;
};

} // namespace kentra
