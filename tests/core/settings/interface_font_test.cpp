/*
 * Tests interfaceFont, which picks the interface font from the default name, a settings value, a
 * registry value and the language. It gives a name, a name for controls and a character set.
 */
#include "core/settings/interface_font.h"

#include <gtest/gtest.h>

using namespace kentra;

TEST(InterfaceFont, SettingsRegistryAndLanguageRule) {
    const std::string def = defaultInterfaceFontName();
    EXPECT_EQ(def, "Microsoft Sans Serif");
    struct Case {
        const char* settings;
        const char* registry;
        const char* language;
        const char* name;
        const char* control;
        int charset;
    } cases[] = {
        {"", "", "English", "Microsoft Sans Serif", "Microsoft Sans Serif", kDefaultCharset},
        {"Tahoma", "", "English", "Tahoma", "Tahoma", kDefaultCharset},
        {"Tahoma", "Verdana", "English", "Verdana", "Verdana", kDefaultCharset},
        {"MS Sans Serif", "", "Korean", "Gulim", "Gulim", kDefaultCharset},
        {"", "", "Korean", "Gulim", "Gulim", kDefaultCharset},
        {"Arial", "", "Korean", "Arial", "Arial", kDefaultCharset},
        {"Arial", "MS Sans Serif", "Korean", "Gulim", "Gulim", kDefaultCharset},
        {"Arial", "", "Chinese", "Arial", "SimSun", kGb2312Charset},
        {"MS Sans Serif", "", "English", "MS Sans Serif", "MS Sans Serif", kDefaultCharset},
    };
    for (const auto& c : cases) {
        // A registry value wins over the settings value. For Korean, an empty name or the "MS Sans
        // Serif" name from either source becomes Gulim, while Arial stays. Chinese keeps the
        // chosen name but gives controls SimSun with the GB2312 character set.
        InterfaceFont f = interfaceFont(def, c.settings, c.registry, c.language);
        EXPECT_EQ(f.name, c.name) << c.settings << "/" << c.registry << "/" << c.language;
        EXPECT_EQ(f.controlName, c.control) << c.settings << "/" << c.language;
        EXPECT_EQ(f.charset, c.charset) << c.language;
    }
}
