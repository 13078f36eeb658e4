#pragma once
#include "cli/cli_common.h"

namespace kentra {
struct Document;
}

namespace kentra::cli {

// Opens a design in a fresh document, as a newly started program would; Success, or BadFile
// after one line on stderr.
int openDesignFresh(const std::string& path, Document& doc, int* fileVersion = nullptr);

int designInfo(Args args);
int designConvert(Args args);
int designNew(Args args);
int paletteInfo(Args args);
int colourFind(Args args);
int colourNearest(Args args);
int chartPicture(Args args);
int lappingParse(Args args);
int simulatePicture(Args args);
int runInValues(Args args);
int programPathsCommand(Args args);
int printSheet(Args args);
int productionFigures(Args args);
int costFigures(Args args);
int yarnInfo(Args args);
int yarnMake(Args args);
int measureDensity(Args args);
int designExport(Args args);
int designImport(Args args);
int designCheck(Args args);
int thumbnailPicture(Args args);
int uploadDesign(Args args);
int modelExport(Args args);

} // namespace kentra::cli
