/*
 * Shows the start-up picture in a frameless, stay-on-top splash window centred on the primary
 * screen. The constructor loads the picture file, converts it to a QImage and sizes the window to
 * it, or to 480x300 when no image results; paintEvent draws the image or plain window colour. The
 * widget deletes itself when closed, and its destructor clears the global splash pointer that
 * closeSplash checks.
 */
#include "ui/app/splash.h"

#include "core/imaging/corvan_bitmap.h"
#include "core/imaging/image_files.h"
#include "platform/picture_qimage.h"
#include "ui/common/ui_text.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

Tsplash* splash = nullptr;

namespace {
// Size of an empty splash when the picture is missing.
constexpr QSize kEmptySize(480, 300);
} // namespace

Tsplash::Tsplash(const QString& picturePath, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("splash"));
    kentra::TCorvanBitmap picture;
    if (kentra::loadPictureFile(kentra::ui::pathBytes(picturePath), picture))
        picture_ = kentra::toQImage(picture).copy();
    setFixedSize(picture_.isNull() ? kEmptySize : picture_.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void closeSplash() {
    if (splash) splash->close();
}

Tsplash::~Tsplash() {
    // Clears the global only while it still points here, so closeSplash never reaches a window
    // already deleted on close.
    if (splash == this) splash = nullptr;
}

void Tsplash::paintEvent(QPaintEvent*) {
    QPainter g(this);
    if (picture_.isNull())
        g.fillRect(rect(), palette().window());
    else
        g.drawImage(0, 0, picture_);
}
