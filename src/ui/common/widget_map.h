#pragma once
// For the scenario tests, which drive the real program under a window manager with X events:
// where every named control is on the screen, so a test clicks a button by its name. Written
// only when the environment variable KENTRA_WIDGET_MAP names a file.
#include <QString>

class QObject;

namespace kentra::ui {

// Starts rewriting the file every 150 ms while the program runs (a no-op without the variable).
void startWidgetMapIfAsked(QObject* owner);

// One line per visible window and named control: "window/name x y w h enabled" (enabled 1 or 0)
// in global coordinates of
// the control's client area; windows also give "window/@frame ..." when the frame is known, and
// the visible cells of item views "window/view/row,column ...".
QString widgetMapText();

} // namespace kentra::ui
