#pragma once
// The input box of the colour file windows, answerable by tests without a modal loop.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kentra::ui {

// Returns the typed text, or nothing when cancelled.
using NamePromptHook = std::function<std::optional<QString>(const QString& title, const QString& prompt)>;

// Installs the hook (an empty function restores the real input box) and returns the old one.
NamePromptHook setNamePromptHook(NamePromptHook hook);

// Asks for a name; false when cancelled.
bool askName(QWidget* parent, const QString& title, const QString& prompt, QString& name);

} // namespace kentra::ui
