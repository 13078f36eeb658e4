#pragma once
#include "cli/cli_common.h"

namespace kentra::cli {

int designInfo(Args args);
int designConvert(Args args);
int designNew(Args args);
int paletteInfo(Args args);
int colourFind(Args args);
int chartPicture(Args args);
int lappingParse(Args args);
int simulatePicture(Args args);
int runInValues(Args args);

} // namespace kentra::cli
