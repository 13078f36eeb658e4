#pragma once
// Message boxes and questions of every window go through here, so that a test can answer them
// without a modal loop.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace kentra::ui {

struct Question {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers a question instead of the user; installed by tests.
using AnswerHook = std::function<QMessageBox::StandardButton(const Question&)>;

// Installs the hook (an empty function restores the real message boxes) and returns the old one.
AnswerHook setAnswerHook(AnswerHook hook);

// Shows the question modally (or asks the hook) and returns the button pressed.
QMessageBox::StandardButton ask(QWidget* parent, const Question& q);

// Yes/No/Cancel confirmation.
QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text);
// A message with an OK button.
void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);

} // namespace kentra::ui
