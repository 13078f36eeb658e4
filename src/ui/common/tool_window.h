#pragma once
// The show/hide toggle every tool window's menu item and button share.
class QWidget;

namespace kentra::ui {

// A minimised window comes back, a visible one hides, a hidden one shows; a shown window comes
// to the front.
void toggleToolWindow(QWidget* window);

} // namespace kentra::ui
