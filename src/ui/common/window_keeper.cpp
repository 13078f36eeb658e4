#include "ui/common/window_keeper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>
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

QRect clearOf(const QRect& frame, const QRect& keepClear, const QRect& area, const QSize& smallest) {
    if (keepClear.isEmpty() || !frame.intersects(keepClear)) return frame;
    QRect left = frame;
    left.moveRight(keepClear.left() - 1);
    if (area.contains(left)) return left;
    QRect below = frame;
    below.moveTop(keepClear.bottom() + 1);
    if (area.contains(below)) return below;
    // Narrowed to the room left of it, or made lower below it, where the window allows that.
    const QRect leftRoom(area.left(), frame.top(), keepClear.left() - area.left(), frame.height());
    if (leftRoom.width() >= smallest.width() && area.contains(leftRoom)) return leftRoom;
    const QRect belowRoom(frame.left(), keepClear.bottom() + 1, frame.width(),
                          area.bottom() - keepClear.bottom());
    if (belowRoom.height() >= smallest.height() && area.contains(belowRoom)) return belowRoom;
    return frame;
}

QPoint centredOver(const QSize& frame, const QRect& owner) {
    return owner.center() - QPoint(frame.width() / 2, frame.height() / 2);
}

void clampToScreen(QWidget* w, const QRect& keepClear) {
    const QScreen* screen = screenOf(w);
    if (!screen) return;
    const QMargins frame = frameOf(w);
    const bool resizable = w->minimumSize() != w->maximumSize();
    const QRect area = screen->availableGeometry();
    const QRect fits = fitFrameInto(w->geometry(), frame, area, resizable);
    const QSize smallest =
        resizable ? w->minimumSizeHint().expandedTo(w->minimumSize()).grownBy(frame) : fits.size();
    const QRect fitted = clearOf(fits, keepClear, area, smallest);
    const QRect client = fitted.marginsRemoved(frame);
    if (client.size() != w->size()) w->resize(client.size().expandedTo(w->minimumSize()));
    if (client.topLeft() != w->geometry().topLeft()) {
        w->move(fitted.topLeft());
        // The frame's place: before the window manager framed the window its margins are not
        // known, and the client would land where the frame was meant to be.
        if (QWindow* handle = w->windowHandle()) handle->setFramePosition(fitted.topLeft());
    }
}

void placeBeside(QWidget* w, QWidget* owner) {
    if (!owner || !owner->isVisible()) return;
    const QScreen* screen = screenOf(owner);
    if (!screen) return;
    const QRect area = screen->availableGeometry(), o = owner->frameGeometry();
    const QSize size = w->size().grownBy(frameOf(w));
    const int gap = 4;
    const int top = std::max(area.top(), std::min(o.top(), area.bottom() + 1 - size.height()));
    for (const int x : {o.right() + 1 + gap, o.left() - gap - size.width()}) {
        const QRect r(QPoint(x, top), size);
        if (area.contains(r)) {
            w->move(r.topLeft());
            return;
        }
    }
    // No room on either side, but for both side by side: the owner goes to the right edge.
    if (o.width() + gap + size.width() <= area.width() && owner->isWindow()) {
        owner->move(area.right() + 1 - o.width(), o.top());
        w->move(area.right() + 1 - o.width() - gap - size.width(), top);
    }
}

WindowKeeper::WindowKeeper(QWidget* home) : QObject(home), home_(home) {
    qApp->installEventFilter(this);
}

WindowKeeper::~WindowKeeper() {
    qApp->removeEventFilter(this);
}

QRect WindowKeeper::keepClear(const QWidget* w) const {
    if (!keepClear_ || w == home_ || !home_ || !home_->isVisible() || home_->isMinimized()) return {};
    return keepClear_();
}

void WindowKeeper::place(QWidget* w) {
    const auto it = hiddenAt_.constFind(w);
    if (it != hiddenAt_.constEnd() && it->topLeft() == w->geometry().topLeft()) {
        // Shown again where it was hidden, unless the program placed it anew meanwhile.
        w->setGeometry(*it);
    } else if (!w->testAttribute(Qt::WA_Moved) && w != home_) {
        // Nobody chose a place: over the window it belongs to, or else over the main window.
        QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        if (!owner || !owner->isVisible() || owner->isMinimized()) owner = home_;
        if (owner && owner->isVisible() && !owner->isMinimized()) {
            const QMargins frame = frameOf(w);
            w->move(centredOver(w->size().grownBy(frame), owner->frameGeometry()));
        }
    }
    clampToScreen(w, keepClear(w));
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
            place(w);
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
        clampToScreen(w, keepClear(w));
        at += QPoint(32, 32);
    }
}

} // namespace kentra::ui
