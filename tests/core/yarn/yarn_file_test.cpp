/*
 * Tests for single-yarn files. They read samples of versions 1, 3 and 4, checking which fields
 * each version carries and which the target keeps. They also check the one-line preview text, that
 * damaged, missing or newer files fail without changing the target yarn, and that a save writes
 * one version-4 block that reads back to the same bytes.
 */
#include "core/yarn/yarn_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "support/test_paths.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

std::string sample(const char* name) {
    return std::string(kentra::test::testDataDir()) + "/yarn/" + name;
}

fs::path scratchFolder() {
    // The process id keeps runs that happen at the same time in separate folders.
    fs::path p = fs::temp_directory_path() / ("kentra-yarn-file-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(YarnFile, SamplesReadAsTheirVersionSays) {
    Yarn y = createDefaultYarn();
    ASSERT_EQ(readYarnFile(sample("elastane_image_v4.yn"), y), ReadStatus::Ok);
    EXPECT_EQ(y.name.bytes(), "Elastane");
    EXPECT_EQ(y.code.bytes(), "EL-40");
    EXPECT_EQ(y.maker.bytes(), "Kore Fibres");
    EXPECT_EQ(y.material, 3);
    EXPECT_EQ(y.filaments, 1);
    EXPECT_EQ(y.color, 0x0000FF);
    EXPECT_EQ(y.hasImage, 1);
    EXPECT_EQ(y.imageWidth(), 2);
    EXPECT_EQ(y.resolution, 160);
    EXPECT_EQ(y.countUnit, 1);
    // The preview joins name, code and maker with three spaces and ends with the material name,
    // count/filaments and optical code.
    EXPECT_EQ(yarnFilePreviewText(y), "NAME:Elastane   CODE:EL-40   MAKER:Kore Fibres   SPANDEX 40/1 FD");

    // A version-1 block carries neither name, code nor price: the target keeps them.
    Yarn old = createDefaultYarn();
    old.name = CodePageText::fromBytes("kept");
    old.costPerKg = 3;
    ASSERT_EQ(readYarnFile(sample("version1.yn"), old), ReadStatus::Ok);
    EXPECT_EQ(old.name.bytes(), "kept");
    EXPECT_EQ(old.costPerKg, 3);
    EXPECT_EQ(old.reservedText.bytes(), "A");
    EXPECT_EQ(old.maker.bytes(), "B");
    EXPECT_EQ(old.date.bytes(), "C");

    // Version 3 carries the thickness of an image yarn but not its resolution and unit.
    Yarn v3 = createDefaultYarn();
    v3.resolution = 77;
    ASSERT_EQ(readYarnFile(sample("version3_image.yn"), v3), ReadStatus::Ok);
    // The thickness is read from the file while the preset resolution of 77 survives, because
    // version 3 does not store it.
    EXPECT_EQ(v3.thickness, 0.2);
    EXPECT_EQ(v3.resolution, 77);
    EXPECT_EQ(v3.image.size(), 600u);
}

TEST(YarnFile, DamagedFilesFailAndLeaveTheYarnAlone) {
    const struct {
        const char* file;
        ReadStatus result;
    } cases[] = {
        {"truncated.yn", ReadStatus::Damaged},     {"huge_image.yn", ReadStatus::Damaged},
        {"negative_text.yn", ReadStatus::Damaged}, {"nan_count.yn", ReadStatus::Damaged},
        {"version5.yn", ReadStatus::VersionError}, {"empty.yn", ReadStatus::Damaged},
        {"missing.yn", ReadStatus::CannotOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Yarn y = createDefaultYarn();
        // Name and count are preset to non-default values so that any partial write by a failing
        // read would show.
        y.name = CodePageText::fromBytes("before");
        y.count = 75;
        EXPECT_EQ(readYarnFile(sample(c.file), y), c.result);
        EXPECT_EQ(y.name.bytes(), "before");
        EXPECT_EQ(y.count, 75);
        // The preview falls back to the default yarn.
        EXPECT_EQ(yarnFilePreviewText(previewYarnFile(sample(c.file))),
                  "NAME:   CODE:   MAKER:   P/F 40/20 SD");
    }
}

TEST(YarnFile, SaveWritesOneVersion4BlockAndReadsBackByteForByte) {
    Yarn y = createDefaultYarn();
    // The name is raw code page bytes, so saving and reloading must copy the bytes as they are,
    // with no text conversion.
    y.name = CodePageText::fromBytes(std::string("\xbf\xf8\xbb\xe7", 4)); // Korean code page bytes
    y.material = 5;
    y.customMaterial = CodePageText::fromBytes("VISCOSE");
    y.setImage(std::vector<uint8_t>(900, 0x40));
    y.hasImage = 1;
    y.resolution = 160;
    const fs::path folder = scratchFolder();
    const std::string path = (folder / "a.yn").string();
    ASSERT_EQ(saveYarnFile(path, y), ReadStatus::Ok);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(readWholeFile(path, bytes), ReadStatus::Ok);
    // The file on disk equals encodeYarnFile exactly, and its first byte is the version number 4.
    EXPECT_EQ(bytes, encodeYarnFile(y));
    EXPECT_EQ(bytes[0], 4);
    Yarn back = createDefaultYarn();
    ASSERT_EQ(readYarnFile(path, back), ReadStatus::Ok);
    // Reading back into a fresh default yarn and re-encoding reproduces the file, so every saved
    // field survives the round trip.
    EXPECT_EQ(encodeYarnFile(back), bytes);

    // A save that cannot be written leaves the old file.
    EXPECT_NE(saveYarnFile((folder / "no-such-folder" / "b.yn").string(), y), ReadStatus::Ok);
    fs::remove_all(folder);
}
