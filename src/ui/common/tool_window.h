#pragma once
// The show/hide toggle every tool window's menu item and button share.
#include <functional>

class QMdiSubWindow;
class QWidget;

namespace kentra::ui {

// A minimised window comes back, a visible one hides, a hidden one shows; a shown window comes
// to the front.
void toggleToolWindow(QWidget* window);

// The frame's title-bar close button minimises it instead: the window lives as long as the
// program and its menu item and button bring it back. afterwards runs once it is minimised.
void minimiseOnClose(QMdiSubWindow* frame, std::function<void()> afterwards = {});

// Shows a window that lives in an MDI frame: the frame comes back from minimised and to the
// front; the first time, place (when given) sets the frame's place and placed is set. Without a
// frame the window just shows; false then.
bool showInFrame(QWidget* window, QMdiSubWindow* frame, bool& placed, const std::function<void()>& place);

} // namespace kentra::ui
