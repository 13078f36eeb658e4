/*
 * Gives the UI one shared application context and resolves text through it: string table entries
 * are looked up and then converted for the context's language.
 */
#include "ui/common/app_context.h"

#include "ui/common/ui_text.h"

#include "core/settings/ini_file.h"

namespace kentra::ui {

AppContext& app() {
    static AppContext context;
    return context;
}

// With no program directory the name is returned as given. Otherwise the file is looked up in that
// directory without regard to case.
std::string programFile(const std::string& name) {
    const std::string& dir = app().programDir;
    if (dir.empty()) return name;
    return findFileNoCase(dir, name);
}

QString tableText(const TStringTable& table, int index) {
    return languageText(table.text(index), app().language);
}

QString commonText(int index) {
    return tableText(app().common, index);
}

QString messageText(int index) {
    return tableText(app().message, index);
}

QString barName(int k, BarNaming naming) {
    if (naming == BarNaming::GuideBar) return QString::fromStdString(barCaption(k, naming));
    const QString layer = commonText(72);
    // An empty translation falls back to "Layer", so a bar always gets a name.
    return (layer.isEmpty() ? QStringLiteral("Layer") : layer) + u' ' + QString::number(k);
}

TStringTable loadTable(const std::string& section) {
    TStringTable table;
    table.load(app().programDir, app().language, section);
    return table;
}

} // namespace kentra::ui
