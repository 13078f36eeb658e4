/*
 * Fills a list widget from directoryLines, which returns the folder lines and passes back, through
 * current, the index of the folder's own line. Each item stores its depth and full path under the
 * roles from the header. Names and paths go through pathText for display.
 */
#include "ui/common/folder_list.h"

#include "core/files/folder_listing.h"
#include "ui/common/ui_text.h"

#include <QListWidget>
#include <QStyle>

namespace kentra::ui {

void fillFolderList(QListWidget* list, const QString& folder, bool indentText) {
    int current = 0;
    const auto lines = directoryLines(pathBytes(folder), &current);
    list->clear();
    for (const DirectoryLine& line : lines) {
        const QString name = pathText(line.name);
        auto* item = new QListWidgetItem(
            list->style()->standardIcon(line.open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
            indentText ? QString(line.depth * 2, u' ') + name : name);
        item->setData(kFolderDepthRole, line.depth);
        item->setData(kFolderPathRole, pathText(line.path));
        list->addItem(item);
    }
    list->setCurrentRow(current);
}

} // namespace kentra::ui
