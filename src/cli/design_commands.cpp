// kentra-cli info / convert / new: the design file through the same core the program uses.
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/document/document_json.h"
#include "core/io/codepage.h"
#include "core/io/json_writer.h"

#include <cstdio>

namespace kentra::cli {

namespace {

// This is the fallback when readProblemText gives no reason; NotFound, TooLarge and any unlisted
// status print "error".
const char* statusText(ReadStatus s) {
    switch (s) {
    case ReadStatus::Ok:
        return "ok";
    case ReadStatus::CannotOpen:
        return "cannot be opened";
    case ReadStatus::VersionError:
        return "version error";
    case ReadStatus::Damaged:
        return "read error: the file is damaged or incomplete";
    case ReadStatus::WriteError:
        return "write error";
    case ReadStatus::NotFound:
    case ReadStatus::TooLarge:
        break;
    }
    return "error";
}

// Dereferences doc.velLayer, so it runs only on a design that opened.
void printSummary(const Document& doc, int fileVersion) {
    const MainData& m = doc.mainData;
    const VelLayer& layer = *doc.velLayer;
    std::printf("file version   %d\n", fileVersion);
    // The stored name is in the design's code page and is converted to UTF-8 for printing.
    std::printf("file name      %s\n", codepageToUtf8(m.fileName).c_str());
    std::printf("bars           %d\n", m.barCount);
    std::printf("courses        %d\n", m.courseCount);
    std::printf("gauge          %d wales/inch\n", m.gauge);
    std::printf("course density %g courses/cm\n", m.cpc);
    std::printf("width          %g inch\n", m.width);
    std::printf("repeat width   %d needles\n", layer.repeatWidth());
    std::printf("yarns          %zu\n", layer.yarns.size());
    std::printf("yarn uses      %zu\n", layer.yarnUses.size());
    if (doc.simulationImage.empty())
        std::printf("simulation     none\n");
    else
        std::printf("simulation     %d x %d\n", doc.simulationImage.width(), doc.simulationImage.height());
}

} // namespace

// startUp with default machine settings comes before openDesign, so the document starts from the
// state a new program has; fileVersion is written even when opening fails.
int openDesignFresh(const std::string& path, Document& doc, int* fileVersion) {
    MachineDefaults defaults;
    doc.startUp(defaults);
    DesignFileResult result = openDesign(path, doc, defaults);
    if (fileVersion) *fileVersion = result.fileVersion;
    if (result.ok()) return Success;
    // The same reason the program's message gives, after the fixed text of a newer file.
    std::string reason = readProblemText(result.failure);
    // A newer file whose problem text is "X" reports "version error: X".
    if (result.status == ReadStatus::VersionError) reason = "version error: " + reason;
    return fileError(path, reason.empty() ? statusText(result.status) : reason);
}

int designInfo(Args args) {
    bool json = args.flag("--json");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("info takes one design file");
    Document doc;
    int fileVersion = 0;
    // Success is 0, so any nonzero code is a failure already reported, returned as is.
    if (int rc = openDesignFresh(pos[0], doc, &fileVersion)) return rc;
    if (json) {
        JsonWriter j;
        documentToJson(doc, fileVersion, j);
        std::printf("%s\n", j.str().c_str());
    } else {
        // Without --json a fixed-column summary is printed.
        printSummary(doc, fileVersion);
    }
    return Success;
}

int designConvert(Args args) {
    bool compress = args.flag("--compress");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 2) return usageError("convert takes an input and an output design file");
    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    // --compress passes level 2 to saveDesign; otherwise the level is 0.
    if (!saveDesign(pos[1], doc, compress ? 2 : 0)) return fileError(pos[1], "write error");
    return Success;
}

int designNew(Args args) {
    // Absent options keep the MachineDefaults values; out-of-range values are usage errors before
    // any file is written.
    auto bars = args.intOption("--bars", 1, 6);
    auto courses = args.intOption("--courses", 1, 5000);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("new takes one output file");
    MachineDefaults defaults;
    if (bars) defaults.bar = *bars;
    if (courses) defaults.course = *courses;
    Document doc;
    doc.startUp(defaults);
    if (!saveDesign(pos[0], doc, 0)) return fileError(pos[0], "write error");
    return Success;
}

} // namespace kentra::cli
