#pragma once
// File > Export Design Text and File > Import Design Text of the main window.
#include <QString>
#include <functional>

class QWidget;
namespace kentra {
struct Document;
struct MachineDefaults;
} // namespace kentra

namespace kentra::ui {

// Chooses the design text to write (save true) or read; an empty answer cancels. Tests install a
// replacement; an empty function restores the file dialog. Returns the previous one.
using DesignTextChooser = std::function<QString(QWidget* parent, bool save)>;
DesignTextChooser setDesignTextChooser(DesignTextChooser chooser);

// Writes the open design, with the property sheet's and the composition's latest figures, as a
// design text. False when cancelled or when it could not be written ("Message" 69 shown).
bool ExportText1Click(QWidget* parent, Document& doc);
// Replaces the open design by a design text; the caller has asked whether to save the changes
// first (the close question, as for Open). A text
// that cannot be read changes nothing and shows "Message" 130 with the line and column of the
// first error. True when the design was replaced: the caller clears the undo history and
// reloads the windows.
bool ImportText1Click(QWidget* parent, Document& doc, const MachineDefaults& defaults);

} // namespace kentra::ui
