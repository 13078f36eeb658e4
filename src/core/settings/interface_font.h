#pragma once
// Which font the windows use for their controls.
#include <string>

namespace kentra {

inline constexpr int kDefaultCharset = 1;
inline constexpr int kGb2312Charset = 134;

// The default interface font name (the newer systems' choice).
std::string defaultInterfaceFontName();

struct InterfaceFont {
    std::string name;        // the interface font itself (what the font dialog starts from)
    std::string controlName; // the font name set on every control
    int charset = kDefaultCharset;
};

// defaultName: the default font name; settingsName: [Font] "Name" of the environment settings
// (empty when missing); registryName: the registry's "DefaultFontName" (empty when missing);
// language: the language name. An empty settings name counts as missing, so that the controls
// never get a font without a name.
InterfaceFont interfaceFont(const std::string& defaultName, const std::string& settingsName,
                            const std::string& registryName, const std::string& language);

} // namespace kentra
