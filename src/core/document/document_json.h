#pragma once
// The whole design as JSON for the command line: every record under its field names, texts
// decoded from CP949 to UTF-8, colours as the integers stored, pictures as size and SHA-256.
#include "core/document/document.h"
#include "core/io/json_writer.h"

namespace kentra {

void documentToJson(const Document& doc, int fileVersion, JsonWriter& j);

// Parts of it, for callers that print one record.
void mainDataToJson(const MainData& m, JsonWriter& j);
void velLayerToJson(const VelLayer& layer, JsonWriter& j);
void yarnToJson(const Yarn& y, JsonWriter& j);
void yarnUseToJson(const YarnUse& u, JsonWriter& j);
void guideBarDataToJson(const GuideBarData& g, JsonWriter& j);
// null for an empty picture, else {"width", "height", "sha256"} over the stored pixel bytes
// (rows with their padding).
void pictureToJson(const TCorvanBitmap& picture, JsonWriter& j);

} // namespace kentra
