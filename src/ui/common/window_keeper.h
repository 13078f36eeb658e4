#pragma once
// Keeps the program's top-level windows where a designer can use them: every window that is
// shown lies wholly on the available screen area (moved, and shrunk when it is larger), opens
// over the window it belongs to, leaves the main window's command panel free when there is room
// elsewhere, and a window shown again comes back exactly where it was hidden.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;

namespace kentra::ui {

// The frame rectangle fitted into the area: moved inside it, and shrunk when the window may be
// resized and is larger than the area. margins: frame left, top, right, bottom around the client.
QRect fitFrameInto(const QRect& client, const QMargins& frame, const QRect& area, bool resizable);

// A frame that covers keepClear moved beside it, left of it or else below it, where it then
// still lies inside the area; failing that narrowed into the room left of it or lowered into the
// room below it, down to the smallest frame size; otherwise the frame as it was.
QRect clearOf(const QRect& frame, const QRect& keepClear, const QRect& area, const QSize& smallest);

// Where a frame of this size opens over its owner's frame: centred on it.
QPoint centredOver(const QSize& frame, const QRect& owner);

// Puts a helper window beside its owner's frame, right of it or else left of it, where the screen
// has room, so that it does not cover the owner's buttons; where only the two side by side fit,
// the owner moves to the screen's right edge to make that room.
void placeBeside(QWidget* window, QWidget* owner);

// Moves (and if needed shrinks) a top-level window so that all of it lies on its screen, out of
// keepClear (global coordinates) when there is room for that.
void clampToScreen(QWidget* window, const QRect& keepClear = {});

class WindowKeeper : public QObject {
public:
    // Watches every top-level window of the application; home is the main window, over which
    // windows without an owner of their own open.
    explicit WindowKeeper(QWidget* home);
    ~WindowKeeper() override;

    // The area (global coordinates) other windows leave free: the command panel.
    void setKeepClear(std::function<QRect()> area) { keepClear_ = std::move(area); }

    // Forgets every remembered place and cascades the visible tool windows from the top left of
    // the main window's area.
    void resetLayout(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* w);
    QRect keepClear(const QWidget* w) const;

    QPointer<QWidget> home_;
    std::function<QRect()> keepClear_;
    QHash<QWidget*, QRect> hiddenAt_;
};

} // namespace kentra::ui
