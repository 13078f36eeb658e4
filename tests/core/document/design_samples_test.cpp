// The sample files shipped with the tests: one of each layout and a few damaged ones.
#include <gtest/gtest.h>

#include "core/document/design_file.h"
#include "support/test_paths.h"

using namespace kentra;

namespace {

// Sample files live in the document folder under the test data directory.
std::string sample(const char* name) {
    return std::string(kentra::test::testDataDir()) + "/document/" + name;
}

} // namespace

// Each sample must open and give the expected version, bar count, course count, yarn count and
// picture presence.
TEST(DesignSamples, GoodFilesOfEveryLayout) {
    struct Case {
        const char* file;
        int version;
        int bars;
        int courses;
        size_t yarns;
        bool picture;
    } cases[] = {
        {"default_v102.trc", 102, 2, 16, 1, false}, {"rich_v102.trc", 102, 3, 6, 2, true},
        {"rich_v100.trc", 100, 3, 6, 2, true},      {"old_v50.trc", 50, 2, 2, 3, true},
        {"old_v3.trc", 3, 2, 2, 2, true},           {"old_v1.trc", 1, 2, 2, 2, true},
    };
    for (const Case& c : cases) {
        Document d;
        d.startUp(MachineDefaults{});
        // Opens into a document that is already started up, as the application would.
        DesignFileResult r = openDesign(sample(c.file), d, MachineDefaults{});
        ASSERT_TRUE(r.ok()) << c.file;
        EXPECT_EQ(r.fileVersion, c.version) << c.file;
        EXPECT_EQ(int(d.velLayer->bars.size()), c.bars) << c.file;
        EXPECT_EQ(d.velLayer->courseCount(), c.courses) << c.file;
        EXPECT_EQ(d.velLayer->yarns.size(), c.yarns) << c.file;
        EXPECT_EQ(!d.simulationImage.empty(), c.picture) << c.file;
        // Version 100 or later files keep a stored Windows path; older layouts take the path they
        // were opened from.
        if (c.version >= 100)
            EXPECT_EQ(d.mainData.fileName.rfind("C:\\designs\\", 0), 0u) << c.file;
        else
            EXPECT_EQ(d.mainData.fileName, sample(c.file));
        TCorvanBitmap preview;
        MainData record;
        // readPreview reads only the preview picture and record, and every sample's preview is 80
        // pixels wide.
        EXPECT_TRUE(readPreview(sample(c.file), &preview, record, MachineDefaults{}).ok()) << c.file;
        EXPECT_EQ(preview.width(), 80) << c.file;
    }
}

// Damaged samples must be reported with the right status.
TEST(DesignSamples, DamagedFiles) {
    struct Case {
        const char* file;
        ReadStatus status;
    } cases[] = {
        {"broken_truncated.trc", ReadStatus::Damaged},
        {"broken_version103.trc", ReadStatus::VersionError},
        {"broken_negative_count.trc", ReadStatus::Damaged},
        {"broken_huge_count.trc", ReadStatus::Damaged},
    };
    for (const Case& c : cases) {
        Document d;
        d.startUp(MachineDefaults{});
        EXPECT_EQ(openDesign(sample(c.file), d, MachineDefaults{}).status, c.status) << c.file;
        // Even after a failed read, the bar vector must match mainData.barCount, so the document
        // stays consistent.
        EXPECT_EQ(int(d.velLayer->bars.size()), d.mainData.barCount) << c.file;
    }
}
