/*
 * Tests how machine and window settings are read from and written to Environment.ini in a settings
 * folder. A missing file gives defaults. Out-of-range or non-numeric values are clamped or
 * replaced by defaults on reading. Writes update the existing file, found in any letter case, and
 * keep its other sections and text.
 */
#include "core/settings/environment_settings.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

using namespace kentra;
using kentra::test::readFile;
using kentra::test::TempFolder;
using kentra::test::writeFile;

TEST(EnvironmentSettings, MissingFileGivesTheDefaults) {
    TempFolder dir;
    // The second argument is the font name used when the file gives none.
    EnvironmentSettings s = readEnvironmentSettings(dir.path(), "Microsoft Sans Serif");
    EXPECT_EQ(s.language, "English");
    EXPECT_EQ(s.velMaxWidth, 150);
    EXPECT_EQ(s.layerMode, BarNaming::Layer);
    EXPECT_EQ(s.fontName, "Microsoft Sans Serif");
    EXPECT_EQ(s.machine.bar, 2);
    EXPECT_EQ(s.machine.course, 16);
    EXPECT_EQ(s.machine.gauge, 28);
    EXPECT_EQ(s.machine.cpc, 20.0);
    EXPECT_EQ(s.machine.width, 105.0);
    EXPECT_TRUE(readCaptureVisible(dir.path()));
}

TEST(EnvironmentSettings, FractionalDensityAndWidthComeBackAsIntegers) {
    TempFolder dir;
    writeFile(dir / "Environment.ini", "; kept\n[Environment]\nLanguage=Korean\n");
    MachineDefaults m;
    m.bar = 3;
    m.course = 24;
    m.gauge = 32;
    m.cpc = 20.5;
    m.width = 106.68;
    m.velMaxWidth = 300;
    // cpc and width are fractional here but are written as whole numbers, cut down: 20.5 becomes
    // 20 and 106.68 becomes 106.
    ASSERT_TRUE(writeMachineSettings(dir.path(), m));

    EnvironmentSettings s = readEnvironmentSettings(dir.path(), "Arial");
    EXPECT_EQ(s.language, "Korean");
    EXPECT_EQ(s.machine.bar, 3);
    EXPECT_EQ(s.machine.course, 24);
    EXPECT_EQ(s.machine.gauge, 32);
    EXPECT_EQ(s.machine.cpc, 20.0);
    EXPECT_EQ(s.machine.width, 106.0);
    // VelMaxWidth2 is written but never read back.
    EXPECT_EQ(s.velMaxWidth, 150);
    // The existing text is kept, and the Main section is appended after a blank line.
    EXPECT_EQ(readFile(dir / "Environment.ini"),
              "; kept\n[Environment]\nLanguage=Korean\n\n[Main]\nBar=3\n"
              "Course=24\nGauge=32\nCpc=20\nWidth=106\nVelMaxWidth2=300\n");
}

TEST(EnvironmentSettings, EnvironmentWindowWritesAndDamagedValues) {
    TempFolder dir;
    writeFile(dir / "environment.INI", "[main]\nbar=9\ncourse=0\ngauge=-3\ncpc=abc\nwidth=0\n"
                                       "[environment]\nvelmaxwidth=100000\nlayermode=7\n[Font]\nName=\n");
    // Names match in any case. Bar 9 comes down to 6; zero or negative course, gauge and width
    // become 1; non-numeric cpc falls back to 20. An oversized velmaxwidth is capped at
    // kMaxVelMaxWidth, layer mode 7 reads as GuideBar, and an empty font name gives the fallback.
    EnvironmentSettings s = readEnvironmentSettings(dir.path(), "Microsoft Sans Serif");
    EXPECT_EQ(s.machine.bar, 6);
    EXPECT_EQ(s.machine.course, 1);
    EXPECT_EQ(s.machine.gauge, 1);
    EXPECT_EQ(s.machine.cpc, 20.0);
    EXPECT_EQ(s.machine.width, 1.0);
    EXPECT_EQ(s.velMaxWidth, settings::kMaxVelMaxWidth);
    EXPECT_EQ(s.layerMode, BarNaming::GuideBar);
    EXPECT_EQ(s.fontName, "Microsoft Sans Serif");

    // Writes go to the existing file in its own spelling.
    ASSERT_TRUE(writeLanguage(dir.path(), "Chinese"));
    ASSERT_TRUE(writeVelMaxWidth(dir.path(), 600));
    ASSERT_TRUE(writeLayerMode(dir.path(), BarNaming::Layer));
    ASSERT_TRUE(writeFontName(dir.path(), "Tahoma"));
    // No second file is created beside the lower-case one.
    EXPECT_FALSE(std::filesystem::exists(dir / "Environment.ini"));
    s = readEnvironmentSettings(dir.path(), "Microsoft Sans Serif");
    EXPECT_EQ(s.language, "Chinese");
    EXPECT_EQ(s.velMaxWidth, 600);
    EXPECT_EQ(readLayerMode(dir.path()), BarNaming::Layer);
    EXPECT_EQ(s.fontName, "Tahoma");

    ASSERT_TRUE(writeCaptureVisible(dir.path(), false));
    EXPECT_FALSE(readCaptureVisible(dir.path()));
}

TEST(EnvironmentSettings, SimulationThreads) {
    TempFolder dir;
    EXPECT_EQ(readSimulationThreads(dir.path()), 0); // follows the machine
    // Negative or non-numeric text reads as 0, and counts above 64 are cut to 64.
    for (const auto& [text, threads] : std::initializer_list<std::pair<const char*, int>>{
             {"2", 2}, {"1", 1}, {"-3", 0}, {"500", 64}, {"many", 0}}) {
        writeFile(dir / "Environment.ini", std::string("[Simulation]\nThreads=") + text + "\n");
        EXPECT_EQ(readSimulationThreads(dir.path()), threads) << text;
    }
}

TEST(EnvironmentSettings, AutosaveMinutesAndLiveSimulation) {
    TempFolder dir;
    EXPECT_EQ(readAutosaveMinutes(dir.path()), 2);
    EXPECT_TRUE(readLiveSimulation(dir.path()));
    // The default is 2 minutes. 0 is kept, negative or non-numeric text falls back to 2, and large
    // values are capped at 1440.
    for (const auto& [text, minutes] : std::initializer_list<std::pair<const char*, int>>{
             {"0", 0}, {"5", 5}, {"-1", 2}, {"often", 2}, {"99999999", 1440}}) {
        writeFile(dir / "Environment.ini", std::string("[Autosave]\nMinutes=") + text + "\n");
        EXPECT_EQ(readAutosaveMinutes(dir.path()), minutes) << text;
    }
    EXPECT_TRUE(writeLiveSimulation(dir.path(), false));
    EXPECT_FALSE(readLiveSimulation(dir.path()));
    // The loop left Minutes at 99999999, which still reads as 1440 after the Simulation write.
    EXPECT_EQ(readAutosaveMinutes(dir.path()), 1440); // the other section stays
}
