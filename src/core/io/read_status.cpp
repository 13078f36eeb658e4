#include "core/io/read_status.h"

namespace kentra {

int readStatusMessage(ReadStatus s) {
    switch (s) {
    case ReadStatus::NotFound:
    case ReadStatus::CannotOpen:
    case ReadStatus::Damaged:
    case ReadStatus::TooLarge:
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
    return 0x40000104;
}

} // namespace kentra
