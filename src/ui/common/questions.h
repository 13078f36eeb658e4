#pragma once
// Message boxes and questions of every window go through here, so that a test can answer them
// without a modal loop.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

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
// A file or folder name typed by the user: true when it can be used as one name inside a folder,
// else the reason is shown ("Message" 0 empty, 52 too long, 53 a separator or a dot name).
bool typedNameAccepted(QWidget* parent, const std::string& name);

} // namespace kentra::ui
