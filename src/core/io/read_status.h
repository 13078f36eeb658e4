#pragma once
// The one result type of reading and writing files, shared by every file format, and its mapping
// to what the windows show: a "Message" text by index or the error code of the error-code box.
#include <cstdint>
#include <string>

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

// Why a file could not be read, for messages that name the file and say what is wrong with it.
enum class ReadProblem : uint8_t {
    None,
    Missing,    // no such file
    Folder,     // the path names a folder
    Unreadable, // no permission, or not a plain file
    Empty,      // 0 bytes
    WrongKind,  // does not start as a file of the kind asked for
    CutOff,     // ends before its data does; the offset is the file's size
    BadValue,   // a value no reader can use at the offset
    Newer,      // written by a newer program; the offset holds the version
    TooLarge,   // larger than any file of the kind
};

struct ReadFailure {
    ReadProblem problem = ReadProblem::None;
    uint64_t offset = 0; // the byte of CutOff and BadValue, the version of Newer
};

// The reason in English, as the command line prints it ("cut off at byte 26012"). kind names the
// file type of WrongKind ("design" gives "not a design file"). The windows show the same reasons
// from their language files: entry readProblemMessage(p) of "Message", with %1 for the offset.
std::string readProblemText(const ReadFailure& f, const char* kind = "design");
int readProblemMessage(ReadProblem p);

// The "Message" text a window shows: 71 (read error) for every failure to read, 69 (write error),
// 0 where no numbered text applies (Ok, and VersionError, whose text "version error" is fixed).
int readStatusMessage(ReadStatus s);

// The code the error-code message box shows (the Yarn Maker's dialogs); 0 for Ok.
uint32_t readStatusErrorCode(ReadStatus s);

} // namespace kentra
