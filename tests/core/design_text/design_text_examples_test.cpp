// Every sample design is also kept as a design text in examples/; these tests keep the two in
// step (KENTRA_UPDATE_REFERENCES=1 writes the texts anew) and read each text back.
#include "core/design_text/design_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/document/design_file.h"
#include "core/document/document_json.h"
#include "core/io/file_io.h"
#include "core/io/json_writer.h"
#include "support/test_paths.h"

using namespace kentra;
namespace fs = std::filesystem;

namespace {

// The simulation picture is cleared before the info JSON is made, so the comparison covers every
// other record.
std::string infoWithoutPicture(Document& d, int fileVersion) {
    d.simulationImage = TCorvanBitmap{};
    JsonWriter j;
    documentToJson(d, fileVersion, j);
    return j.str();
}

std::string fileText(const fs::path& p) {
    std::vector<uint8_t> bytes;
    // A missing file gives a marker naming it, so the comparison fails with the name shown.
    if (readWholeFile(p.string(), bytes) != ReadStatus::Ok) return "<missing " + p.filename().string() + ">";
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(DesignTextExamplesTest, EverySampleHasItsTextInStepAndReadsBackTheSame) {
    // With the variable set, each text is written anew from its design before the comparison,
    // which then matches by construction.
    const bool update = std::getenv("KENTRA_UPDATE_REFERENCES") != nullptr;
    int samples = 0;
    for (const auto& e : fs::directory_iterator(test::examplesDir())) {
        if (e.path().extension() != ".trc") continue;
        ++samples;
        SCOPED_TRACE(e.path().filename().string());
        Document doc;
        doc.startUp(MachineDefaults{});
        const DesignFileResult opened = openDesign(e.path().string(), doc, MachineDefaults{});
        ASSERT_TRUE(opened.ok());
        ASSERT_EQ(opened.fileVersion, kDesignFileVersion) << "import writes the current version";
        const fs::path textPath = fs::path(e.path()).replace_extension(".ktd");
        if (update) {
            ASSERT_TRUE(saveDesignText(textPath.string(), doc, BarNaming::Layer));
        }
        // The expected text and attachments are built in memory and compared byte for byte with
        // the files beside the sample.
        const DesignTextExport expected = exportDesignText(doc, BarNaming::Layer, textPath.stem().string());
        EXPECT_EQ(fileText(textPath), expected.text) << "refresh with KENTRA_UPDATE_REFERENCES=1";
        for (const DesignTextAttachment& a : expected.attachments)
            EXPECT_EQ(fileText(textPath.parent_path() / a.fileName),
                      std::string(a.bytes.begin(), a.bytes.end()));

        Document back;
        back.startUp(MachineDefaults{});
        const DesignTextImport r = loadDesignText(textPath.string(), back, MachineDefaults{});
        ASSERT_TRUE(r.ok) << r.error.describe();
        // Reading the text back must give the same info as opening the sample; both sides use the
        // current file version.
        EXPECT_EQ(infoWithoutPicture(back, kDesignFileVersion), infoWithoutPicture(doc, opened.fileVersion));
    }
    EXPECT_GE(samples, 9);
}
