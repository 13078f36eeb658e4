#pragma once
// The program as one of the desktop's applications: its identity, the designs dropped on it and
// the desktop's list of recently used files.
#include <QString>
#include <QStringList>
#include <string>

class QMimeData;

namespace kentra::ui {

// The application's identity: the name of its .desktop entry (without ".desktop"), its icon and
// the type of its design files.
inline constexpr char kDesktopId[] = "com.brisel.Kentra";
inline constexpr char kDesignMimeType[] = "application/x-kentra-design";

// The first local design file (".trc", any case) among dropped addresses; empty when none.
QString droppedDesign(const QMimeData* data);
// The design named on the program's command line (arguments after the program name, Qt's own
// options already taken): the first word that is not an option, or every word after "--"; a
// "file:" address counts as its path. Empty when none.
QString designArgument(const QStringList& arguments);
// Records an opened or saved design in the desktop's recently used files; failures are silent
// (the desktop's list is a convenience, never a reason to interrupt the user).
void noteRecentDesign(const std::string& path);

} // namespace kentra::ui
