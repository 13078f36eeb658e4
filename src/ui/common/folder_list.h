#pragma once
// The folder tree of the file and colour file windows: the folders from the root down to the
// current one and its subfolders, one line each.
#include <QString>
#include <Qt>

class QListWidget;

namespace kentra::ui {

// Where each line keeps its depth and its full path.
inline constexpr int kFolderDepthRole = Qt::UserRole + 2;
inline constexpr int kFolderPathRole = Qt::UserRole + 3;

// Fills the list with open and closed folder icons and selects the folder's own line.
// indentText: the depth shown as leading spaces, for lists without an indenting delegate.
void fillFolderList(QListWidget* list, const QString& folder, bool indentText);

} // namespace kentra::ui
