// kentra-cli export / import / check: the design text and the design checks.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/program_dir.h"

#include "core/design_check/design_check.h"
#include "core/design_text/design_text.h"
#include "core/document/design_file.h"
#include "core/document/document.h"
#include "core/io/file_io.h"
#include "core/io/json_writer.h"
#include "core/settings/string_table.h"

#include <cstdio>
#include <filesystem>

namespace kentra::cli {

namespace {

// check found at least one error.
constexpr int kCheckFoundErrors = 3;

// The extension is lower-cased first, so its case does not matter.
bool isDesignText(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == kDesignTextExtension;
}

// A design file or a design text, as a fresh program would hold it.
int openAny(const std::string& path, Document& doc) {
    // Any other extension goes to the design file reader.
    if (!isDesignText(path)) return openDesignFresh(path, doc);
    MachineDefaults defaults;
    // Prepared as openDesignFresh prepares a document, so both kinds of file start from the same
    // state.
    doc.startUp(defaults);
    DesignTextImport r = loadDesignText(path, doc, defaults);
    if (!r.ok) return fileError(path, r.error.describe());
    return Success;
}

} // namespace

int designExport(Args args) {
    auto out = args.option("-o");
    bool gb = args.flag("--gb");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    // -o is required; option errors are reported before this check.
    if (pos.size() != 1 || !out) return usageError("export takes one design file and -o OUT.ktd");
    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    // --gb names bars as guide bars; otherwise they are named by layer.
    if (!saveDesignText(*out, doc, gb ? BarNaming::GuideBar : BarNaming::Layer))
        return fileError(*out, "write error");
    return Success;
}

int designImport(Args args) {
    auto out = args.option("-o");
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !out) return usageError("import takes one design text and -o OUT.trc");
    MachineDefaults defaults;
    Document doc;
    doc.startUp(defaults);
    // The design text is read into a started-up document, as in openAny.
    DesignTextImport r = loadDesignText(pos[0], doc, defaults);
    if (!r.ok) return fileError(pos[0], r.error.describe());
    // The stored file name stays the one the text carries, as a copied design file keeps it.
    BinWriter w;
    // The design is built in memory first, and saveFileAtomic runs only if that succeeded; either
    // failure is reported as one write error.
    if (!writeDesign(doc, 0, w) || saveFileAtomic(*out, w.buffer()) != ReadStatus::Ok)
        return fileError(*out, "write error");
    return Success;
}

int designCheck(Args args) {
    bool json = args.flag("--json");
    DesignCheckSettings settings;
    // Each limit replaces the DesignCheckSettings default only when given.
    auto shog = args.intOption("--shog-range", 0, 1000000);
    auto tolerance = args.intOption("--run-in-tolerance", 0, 1000000);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1) return usageError("check takes one design file or design text");
    if (shog) settings.shogRange = *shog;
    if (tolerance) settings.runInTolerancePercent = *tolerance;
    Document doc;
    if (int rc = openAny(pos[0], doc)) return rc;
    TStringTable table;
    // Finding messages come from the DesignCheck section of the string table in the fallback
    // language.
    table.load(programDirectory(), kFallbackLanguage, "DesignCheck");
    const std::vector<CheckFinding> findings = checkDesign(doc, settings);
    const int errors = countFindings(findings, CheckSeverity::Error);
    const int warnings = countFindings(findings, CheckSeverity::Warning);
    if (json) {
        JsonWriter j;
        j.beginObject();
        j.field("errors", errors);
        j.field("warnings", warnings);
        j.key("findings").beginArray();
        for (const CheckFinding& f : findings) {
            j.beginObject();
            j.field("rule", checkRuleId(f.rule));
            j.field("severity", f.severity == CheckSeverity::Error ? "error" : "warning");
            j.key("bar");
            // Positions are stored from 0 and printed from 1; a negative one means the finding has
            // no such position and prints null.
            f.bar >= 0 ? j.value(f.bar + 1) : j.null();
            j.key("course");
            f.course >= 0 ? j.value(f.course + 1) : j.null();
            j.key("lastCourse");
            // lastCourse follows course, so a finding without a course prints null for both.
            f.course >= 0 ? j.value(f.lastCourse + 1) : j.null();
            j.key("needle");
            f.needle >= 0 ? j.value(f.needle + 1) : j.null();
            j.field("message", findingMessage(f, table));
            j.endObject();
        }
        j.endArray();
        j.endObject();
        std::printf("%s\n", j.str().c_str());
    } else {
        // In the text form each finding takes one line with its optional course and needle,
        // followed by the summary line.
        for (const CheckFinding& f : findings) {
            std::string place;
            if (f.course >= 0) place += " course " + findingCourseText(f);
            if (f.needle >= 0) place += " needle " + std::to_string(f.needle + 1);
            std::printf("%s %s%s: %s\n", f.severity == CheckSeverity::Error ? "error" : "warning",
                        checkRuleId(f.rule), place.c_str(), findingMessage(f, table).c_str());
        }
        std::printf("%s\n", findingSummary(table, errors, warnings).c_str());
    }
    // Errors give exit code 3, distinct from Usage and BadFile; warnings alone give Success.
    return errors > 0 ? kCheckFoundErrors : Success;
}

} // namespace kentra::cli
