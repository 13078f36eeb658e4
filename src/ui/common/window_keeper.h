#pragma once
// Keeps the program's top-level windows where a designer can use them: every window that is
// shown lies wholly on the available screen area (moved, and shrunk when it is larger), and a
// window shown again comes back exactly where it was hidden.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace kentra::ui {

// The frame rectangle fitted into the area: moved inside it, and shrunk when the window may be
// resized and is larger than the area. margins: frame left, top, right, bottom around the client.
QRect fitFrameInto(const QRect& client, const QMargins& frame, const QRect& area, bool resizable);

// Moves (and if needed shrinks) a top-level window so that all of it lies on its screen.
void clampToScreen(QWidget* window);

class WindowKeeper : public QObject {
public:
    // Watches every top-level window of the application.
    explicit WindowKeeper(QObject* parent);
    ~WindowKeeper() override;

    // Forgets every remembered place and cascades the visible tool windows from the top left of
    // the main window's area.
    void resetLayout(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<QWidget*, QRect> hiddenAt_;
};

} // namespace kentra::ui
