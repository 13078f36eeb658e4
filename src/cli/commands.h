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
int chartPicture(Args args);
int lappingParse(Args args);
int simulatePicture(Args args);
int runInValues(Args args);
int thumbnailPicture(Args args);
int uploadDesign(Args args);

} // namespace kentra::cli
