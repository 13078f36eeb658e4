/*
 * Installs itself as an event filter on the whole application. On a key release, a mouse-button
 * release or a wheel event, it queues onSettled_ on a zero-delay timer. pending_ turns a burst
 * into a single call: events arriving before the timer fires do not queue another call.
 */
#include "ui/common/input_settled.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace kentra::ui {

InputSettledWatcher::InputSettledWatcher(QObject* parent, std::function<void()> onSettled)
    : QObject(parent), onSettled_(std::move(onSettled)) {
    if (QCoreApplication* a = QCoreApplication::instance()) a->installEventFilter(this);
}

InputSettledWatcher::~InputSettledWatcher() {
    if (QCoreApplication* a = QCoreApplication::instance()) a->removeEventFilter(this);
}

bool InputSettledWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        if (!pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                if (onSettled_) onSettled_();
            });
        }
        break;
    default:
        break;
    }
    // The filter only watches: it always passes events on.
    return QObject::eventFilter(watched, event);
}

} // namespace kentra::ui
