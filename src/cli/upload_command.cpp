// kentra-cli upload: the design summary and its two pictures, posted as the File menu's Upload
// posts them.
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/program_dir.h"

#include "core/document/document.h"
#include "core/lapping/chart_render.h"
#include "core/production/composition.h"
#include "core/upload/design_upload.h"
#include "platform/upload_client.h"

#include <QCoreApplication>

#include <cctype>
#include <cstdio>
#include <iostream>

namespace kentra::cli {

namespace {

std::string failureText(UploadResult r, const UploadPaths& paths) {
    switch (r) {
    case UploadResult::MissingYarnUse:
        return "the design has fewer yarn uses than guide bars";
    case UploadResult::BadName:
        return "the name cannot be used as an upload folder";
    case UploadResult::FolderError:
        return "cannot create folder " + paths.folder;
    case UploadResult::WriteError:
        return "cannot write the upload files in " + paths.folder;
    case UploadResult::PictureError:
        return "cannot make the upload pictures";
    case UploadResult::Ok:
        break;
    }
    return {};
}

bool confirmed(const std::string& name, const QUrl& url) {
    std::fprintf(stderr, "Upload %s to %s? [y/N] ", name.c_str(), uploadUrlShown(url).toStdString().c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    for (char& c : answer) c = char(std::tolower(static_cast<unsigned char>(c)));
    return answer == "y" || answer == "yes";
}

std::string oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.toStdString();
}

} // namespace

int uploadDesign(Args args) {
    auto address = args.option("--url");
    auto nameOption = args.option("--name");
    const bool yes = args.flag("--yes");
    auto timeout = args.intOption("--timeout", 1, 3600);
    auto pos = args.positionals();
    if (args.hasError()) return usageError(args.error());
    if (pos.size() != 1 || !address) return usageError("upload takes a design file and --url URL");
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(*address).trimmed());
    if (!uploadUrlAccepted(url)) return usageError("--url takes an http or https address");

    Document doc;
    if (int rc = openDesignFresh(pos[0], doc)) return rc;
    // The yarn uses as the program saves them (designs written by other tools may lack them).
    refreshYarnUses(doc);
    // The name as the File menu makes it, from the name the design was saved under; a design
    // that never had one is named after the file given.
    std::string name = nameOption ? *nameOption : uploadName(doc.mainData.fileName);
    if (name.empty() && !nameOption) name = uploadName(pos[0]);
    if (!uploadNameUsable(name))
        return usageError("'" + name + "' cannot be used as an upload name (--name)");
    if (!yes && !confirmed(name, url)) {
        std::fprintf(stderr, "kentra-cli: not uploaded: the upload was not confirmed\n");
        return BadFile;
    }

    const std::string programDir = programDirectory();
    TCorvanBitmap tile, chart;
    if (!loadCellTile(programDir, doc.chartSettings.background, tile))
        tile = makeCellTile(doc.chartSettings.background);
    // The upload shows the chart's bottom-right corner; a chart too large for one picture leaves
    // that picture black, as it is without a chart window.
    if (!renderWholeChart(doc, tile, chart)) chart = TCorvanBitmap();

    static int argc = 1;
    static char arg0[] = "kentra-cli";
    static char* argv[] = {arg0, nullptr};
    QCoreApplication application(argc, argv);
    const UploadOutcome sent = sendDesignUpload(
        doc, name, programDir, chart, currentBookNearestName(programDir), url, timeout.value_or(30) * 1000);
    if (sent.written != UploadResult::Ok) {
        std::fprintf(stderr, "kentra-cli: not uploaded: %s\n", failureText(sent.written, sent.paths).c_str());
        return BadFile;
    }
    if (!sent.reply.ok) {
        std::fprintf(stderr, "kentra-cli: upload failed: %s\n", oneLine(sent.reply.error).c_str());
        return BadFile;
    }
    std::printf("uploaded %s to %s (HTTP %d)\n", name.c_str(), uploadUrlShown(url).toStdString().c_str(),
                sent.reply.httpStatus);
    return Success;
}

} // namespace kentra::cli
