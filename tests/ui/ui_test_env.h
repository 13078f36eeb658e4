#pragma once
// The user-interface tests run against a private program directory (copies of the data files)
// and a private configuration folder, so they never touch the user's settings.
#include "ui/common/questions.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <string>

class QWidget;

namespace kentra::test {

// Set up once by main().
const std::string& programDir();
const std::string& scratchDir();

// Removes the settings written by earlier tests (ini files, registry values).
void resetSettings();
// Replaces a file of the program directory.
void writeProgramFile(const std::string& name, const std::string& content);
// Restores the shipped language files.
void restoreLanguageFiles();

// Saves a picture of the window as folder/name once pending events have settled (the
// screenshot tests, written only when a folder is named).
bool shoot(QWidget* window, const QString& folder, const char* name, bool showFirst = true);

// Answers the questions in order (Cancel when it runs out) and records their texts.
class ScriptedAnswers {
public:
    ScriptedAnswers();
    ~ScriptedAnswers();
    void push(QMessageBox::StandardButton b) { answers_.push_back(b); }
    const QStringList& asked() const { return asked_; }

private:
    std::deque<QMessageBox::StandardButton> answers_;
    QStringList asked_;
    ui::AnswerHook previous_;
};

} // namespace kentra::test
