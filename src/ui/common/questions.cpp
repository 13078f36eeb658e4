/*
 * Sends every message box through ask. ask hands the question to the installed hook when there is
 * one, and otherwise builds a modal QMessageBox. The hook is a function-local static, so it exists
 * from first use; setAnswerHook swaps it and returns the old hook so the caller can restore it.
 * The other functions here only fill a Question and call ask.
 */
#include "ui/common/questions.h"

#include "core/files/file_operations.h"
#include "ui/common/app_context.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace kentra::ui {

namespace {
AnswerHook& hookSlot() {
    static AnswerHook hook;
    return hook;
}
} // namespace

AnswerHook setAnswerHook(AnswerHook hook) {
    return std::exchange(hookSlot(), std::move(hook));
}

QMessageBox::StandardButton ask(QWidget* parent, const Question& q) {
    if (hookSlot()) return hookSlot()(q);
    // An empty title falls back to the application name.
    QMessageBox box(q.icon, q.title.isEmpty() ? QApplication::applicationName() : q.title, q.text, q.buttons,
                    parent);
    if (q.defaultButton != QMessageBox::NoButton) box.setDefaultButton(q.defaultButton);
    // The buttons speak the program's language, not the system's.
    const std::pair<QMessageBox::StandardButton, int> captions[] = {
        {QMessageBox::Ok, 0}, {QMessageBox::Cancel, 1}, {QMessageBox::Yes, 2}, {QMessageBox::No, 4}};
    // Common entries 0, 1, 2 and 4 give the captions for Ok, Cancel, Yes and No. A button the box
    // lacks, or an empty entry, keeps Qt's own caption.
    for (const auto& [which, index] : captions)
        if (QAbstractButton* b = box.button(which); b && !commonText(index).isEmpty()) b->setText(commonText(index));
    // exec returns the StandardButton value of the button that was pressed.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text) {
    return ask(parent, {QMessageBox::Question, QString(), text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes});
}

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    ask(parent, {icon, QString(), text, QMessageBox::Ok, QMessageBox::Ok});
}

bool typedNameAccepted(QWidget* parent, const std::string& name) {
    switch (checkTypedName(name)) {
    case NameCheck::Ok:
        return true;
    case NameCheck::Empty:
        showMessage(parent, messageText(0), QMessageBox::Warning);
        return false;
    case NameCheck::TooLong:
        showMessage(parent, messageText(52), QMessageBox::Warning);
        return false;
    // Any other result from checkTypedName gets message 53.
    default:
        showMessage(parent, messageText(53), QMessageBox::Warning);
        return false;
    }
}

} // namespace kentra::ui
