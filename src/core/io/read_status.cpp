/*
 * Turns read and write results into what the user sees: English reasons for the command line,
 * indexes of "Message" texts, and codes for the error-code box.
 */
#include "core/io/read_status.h"

namespace kentra {

std::string readProblemText(const ReadFailure& f, const char* kind) {
    // Formatted for every problem, though only CutOff, BadValue and Newer use it.
    const std::string n = std::to_string(f.offset);
    switch (f.problem) {
    // None has no reason and gives the empty string.
    case ReadProblem::None:
        break;
    case ReadProblem::Missing:
        return "no such file";
    case ReadProblem::Folder:
        return "a folder, not a file";
    case ReadProblem::Unreadable:
        return "cannot be read (no permission, or not a plain file)";
    case ReadProblem::Empty:
        return "the file is empty";
    case ReadProblem::WrongKind:
        return std::string("not a ") + kind + " file";
    case ReadProblem::CutOff:
        return "cut off at byte " + n;
    case ReadProblem::BadValue:
        return "damaged at byte " + n;
    case ReadProblem::Newer:
        return "written by a newer version of the program (file version " + n + ")";
    case ReadProblem::TooLarge:
        return "too large";
    }
    return {};
}

// Example: Missing, value 1, gives 150; TooLarge, value 9, gives 158.
int readProblemMessage(ReadProblem p) {
    // Entries 150..158 of "Message", in the order of the enumeration.
    return p == ReadProblem::None ? 0 : 149 + int(p);
}

int readStatusMessage(ReadStatus s) {
    switch (s) {
    case ReadStatus::NotFound:
    case ReadStatus::CannotOpen:
    case ReadStatus::Damaged:
    case ReadStatus::TooLarge:
        // Every read failure, TooLarge included, shares the one read-error text.
        return 71;
    case ReadStatus::WriteError:
        return 69;
    case ReadStatus::Ok:
    case ReadStatus::VersionError:
        break;
    }
    return 0;
}

uint32_t readStatusErrorCode(ReadStatus s) {
    switch (s) {
    case ReadStatus::Ok:
        return 0;
    case ReadStatus::CannotOpen:
        return 0x40000101;
    case ReadStatus::NotFound:
        return 0x40000102;
    case ReadStatus::Damaged:
        return 0x40000104;
    case ReadStatus::WriteError:
        return 0x40000105;
    case ReadStatus::VersionError:
        return 0x40000110;
    case ReadStatus::TooLarge:
        return 0x40000010; // the out-of-memory code
    }
    // Reached only for a value outside the enumeration, which reports Damaged's code.
    return 0x40000104;
}

} // namespace kentra
