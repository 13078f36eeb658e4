/*
 * Sends name prompts either to an installed hook, kept in a function-local static, or to a modal
 * QInputDialog. Both report a cancel as false and leave name unchanged.
 */
#include "ui/colour/name_prompt.h"

#include <QInputDialog>
#include <utility>

namespace kentra::ui {

namespace {
NamePromptHook& hook() {
    static NamePromptHook h;
    return h;
}
} // namespace

NamePromptHook setNamePromptHook(NamePromptHook h) {
    return std::exchange(hook(), std::move(h));
}

bool askName(QWidget* parent, const QString& title, const QString& prompt, QString& name) {
    // A non-empty hook takes over completely, and no dialog is shown.
    if (hook()) {
        std::optional<QString> answer = hook()(title, prompt);
        if (!answer) return false;
        name = *answer;
        return true;
    }
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    if (!ok) return false;
    name = typed;
    return true;
}

} // namespace kentra::ui
