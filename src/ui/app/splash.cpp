#include "ui/app/splash.h"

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
    picture_.load(picturePath);
    setFixedSize(picture_.isNull() ? kEmptySize : picture_.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

Tsplash::~Tsplash() {
    if (splash == this) splash = nullptr;
}

void Tsplash::paintEvent(QPaintEvent*) {
    QPainter g(this);
    if (picture_.isNull())
        g.fillRect(rect(), palette().window());
    else
        g.drawImage(0, 0, picture_);
}
