/*
 * Helpers for tool windows that stay alive for the whole program and are only shown, hidden or
 * minimised. toggleToolWindow and showInFrame decide what to do from the current state of the
 * window or frame. minimiseOnClose installs a filter, owned by the frame, that turns a close into
 * a minimise.
 */
#include "ui/common/tool_window.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QWidget>

namespace kentra::ui {

void toggleToolWindow(QWidget* window) {
    if (window->isMinimized()) {
        window->showNormal();
    } else if (window->isVisible()) {
        // Returns early after hiding, so a hidden window is not raised or activated.
        window->hide();
        return;
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

namespace {

class MinimiseOnClose : public QObject {
public:
    // Parented to the frame, so the filter is deleted together with it.
    MinimiseOnClose(QMdiSubWindow* frame, std::function<void()> afterwards)
        : QObject(frame), frame_(frame), afterwards_(std::move(afterwards)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == frame_ && event->type() == QEvent::Close) {
            // Ignoring the event and returning true stops the close, so the frame stays alive.
            event->ignore();
            frame_->showMinimized();
            if (afterwards_) afterwards_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMdiSubWindow* frame_;
    std::function<void()> afterwards_;
};

} // namespace

bool showInFrame(QWidget* window, QMdiSubWindow* frame, bool& placed, const std::function<void()>& place) {
    if (!frame) {
        window->show();
        return false;
    }
    // place runs only once for each placed flag, and the caller keeps that flag.
    if (!placed && place) {
        placed = true;
        place();
    }
    if (frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
    window->show();
    // Raised after showing, so a frame that was just restored comes to the front.
    frame->raise();
    return true;
}

void minimiseOnClose(QMdiSubWindow* frame, std::function<void()> afterwards) {
    frame->installEventFilter(new MinimiseOnClose(frame, std::move(afterwards)));
}

} // namespace kentra::ui
