#pragma once
// The one result type of reading and writing files, shared by every file format, and its mapping
// to what the windows show: a "Message" text by index or the error code of the error-code box.
#include <cstdint>

namespace kentra {

enum class ReadStatus : uint8_t {
    Ok,
    NotFound,     // no such file
    CannotOpen,   // the file exists but cannot be read at all; nothing changed
    Damaged,      // truncated, an impossible count or length, a value no reader can use
    VersionError, // written by a newer program ("version error")
    TooLarge,     // larger than the reader takes; refused before anything was allocated
    WriteError,   // the file could not be written; an existing one is left as it was
};

// The "Message" text a window shows: 71 (read error) for every failure to read, 69 (write error),
// 0 where no numbered text applies (Ok, and VersionError, whose text "version error" is fixed).
int readStatusMessage(ReadStatus s);

// The code the error-code message box shows (the Yarn Maker's dialogs); 0 for Ok.
uint32_t readStatusErrorCode(ReadStatus s);

} // namespace kentra
