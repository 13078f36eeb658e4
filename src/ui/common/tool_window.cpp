#include "ui/common/tool_window.h"

#include <QWidget>

namespace kentra::ui {

void toggleToolWindow(QWidget* window) {
    if (window->isMinimized()) {
        window->showNormal();
    } else if (window->isVisible()) {
        window->hide();
        return;
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

} // namespace kentra::ui
