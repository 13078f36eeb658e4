/*
 * Helpers that tie the program to the desktop: they pick a design file out of dropped data or
 * command-line words, and add opened or saved designs to the desktop's recently used list.
 */
#include "ui/app/desktop_integration.h"

#include "core/settings/desktop_recent.h"
#include "ui/common/ui_text.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <ctime>
#include <filesystem>

namespace kentra::ui {

namespace {

bool isDesignPath(const QString& path) {
    return path.endsWith(QLatin1String(".trc"), Qt::CaseInsensitive);
}

} // namespace

QString droppedDesign(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        // Only existing regular files count, so a folder whose name ends in .trc is passed over.
        if (isDesignPath(path) && QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString designArgument(const QStringList& arguments) {
    bool optionsEnded = false;
    for (const QString& word : arguments) {
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // For example, {"-v", "a.trc", "b.trc"} gives "a.trc", and {"--", "-x.trc"} gives
        // "-x.trc".
        if (!optionsEnded && word.startsWith(QLatin1Char('-'))) continue;
        if (word.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(word);
            if (url.isLocalFile()) return url.toLocalFile();
        }
        return word;
    }
    return {};
}

void noteRecentDesign(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // A path that cannot be made absolute is dropped without a message.
    if (ec) return;
    RecentFileEntry entry;
    entry.uri = fileUri(absolute.lexically_normal().string());
    entry.mimeType = kDesignMimeType;
    entry.appName = "Kentra";
    // The desktop entry launches the program with the file in place of %f.
    entry.appExec = "'kentra %f'";
    entry.when = std::time(nullptr);
    registerRecentFile(desktopRecentFilesPath(systemEnvironment()), entry);
}

} // namespace kentra::ui
