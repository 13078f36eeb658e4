#include "ui/common/window_keeper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <algorithm>

namespace kentra::ui {

namespace {

// Before a window was first mapped its frame is unknown: a title bar and thin borders.
constexpr QMargins kAssumedFrame(4, 30, 4, 4);

bool isKeptWindow(const QObject* o) {
    if (!o->isWidgetType()) return false;
    const auto* w = static_cast<const QWidget*>(o);
    if (!w->isWindow() || qobject_cast<const QMenu*>(w)) return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    // Frameless windows (the number window) place themselves at the pointer.
    return !(w->windowFlags() & Qt::FramelessWindowHint);
}

QMargins frameOf(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    if (!w->testAttribute(Qt::WA_WState_Created) || f == g) return kAssumedFrame;
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

QScreen* screenOf(const QWidget* w) {
    if (QScreen* s = QGuiApplication::screenAt(w->geometry().center())) return s;
    if (w->parentWidget())
        if (QScreen* s = QGuiApplication::screenAt(w->parentWidget()->window()->geometry().center()))
            return s;
    return w->screen() ? w->screen() : QGuiApplication::primaryScreen();
}

} // namespace

QRect fitFrameInto(const QRect& client, const QMargins& frame, const QRect& area, bool resizable) {
    QRect f = client.marginsAdded(frame);
    if (resizable) {
        f.setWidth(std::min(f.width(), area.width()));
        f.setHeight(std::min(f.height(), area.height()));
    }
    // The title bar is what the window is moved by: it wins when the window cannot fit.
    f.moveLeft(std::max(area.left(), std::min(f.left(), area.right() + 1 - f.width())));
    f.moveTop(std::max(area.top(), std::min(f.top(), area.bottom() + 1 - f.height())));
    return f;
}

void clampToScreen(QWidget* w) {
    const QScreen* screen = screenOf(w);
    if (!screen) return;
    const QMargins frame = frameOf(w);
    const bool resizable = w->minimumSize() != w->maximumSize();
    const QRect fitted = fitFrameInto(w->geometry(), frame, screen->availableGeometry(), resizable);
    const QRect client = fitted.marginsRemoved(frame);
    if (client.size() != w->size()) w->resize(client.size().expandedTo(w->minimumSize()));
    if (client.topLeft() != w->geometry().topLeft()) w->move(fitted.topLeft());
}

WindowKeeper::WindowKeeper(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

WindowKeeper::~WindowKeeper() {
    qApp->removeEventFilter(this);
}

bool WindowKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Destroy) && isKeptWindow(watched)) {
        auto* w = static_cast<QWidget*>(watched);
        if (type == QEvent::Destroy) {
            hiddenAt_.remove(w);
        } else if (type == QEvent::Hide && !event->spontaneous() && !w->isMinimized()) {
            hiddenAt_.insert(w, w->geometry());
        } else if (type == QEvent::Show && !event->spontaneous()) {
            // Shown again where it was hidden, unless the program placed it anew meanwhile.
            const auto it = hiddenAt_.constFind(w);
            if (it != hiddenAt_.constEnd() && it->topLeft() == w->geometry().topLeft()) w->setGeometry(*it);
            clampToScreen(w);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowKeeper::resetLayout(QWidget* mainWindow) {
    hiddenAt_.clear();
    const QRect area = mainWindow->geometry();
    QPoint at = area.topLeft() + QPoint(40, 60);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == mainWindow || !w->isVisible() || !isKeptWindow(w)) continue;
        w->move(at);
        clampToScreen(w);
        at += QPoint(32, 32);
    }
}

} // namespace kentra::ui
