/*
 * Picks the interface font. The settings name wins over the default, and the registry name wins
 * over both. Korean replaces the two Latin sans-serif names with a Hangul font, and Chinese sets a
 * fixed control font and the GB2312 charset.
 */
#include "core/settings/interface_font.h"

#include "core/settings/ini_file.h"

namespace kentra {

std::string defaultInterfaceFontName() {
    return "Microsoft Sans Serif";
}

InterfaceFont interfaceFont(const std::string& defaultName, const std::string& settingsName,
                            const std::string& registryName, const std::string& language) {
    InterfaceFont f;
    f.name = settingsName.empty() ? defaultName : settingsName;
    if (!registryName.empty()) f.name = registryName;
    const std::string lang = foldCase(language);
    if (lang == "korean") {
        // The Latin system fonts have no Hangul.
        const std::string n = foldCase(f.name);
        if (n == "microsoft sans serif" || n == "ms sans serif") f.name = "Gulim";
    }
    // controlName follows name except for Chinese, so the font dialog still starts from the chosen
    // name.
    f.controlName = f.name;
    if (lang == "chinese") {
        f.controlName = "SimSun";
        f.charset = kGb2312Charset;
    }
    return f;
}

} // namespace kentra
