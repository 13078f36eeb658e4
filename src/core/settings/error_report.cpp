/*
 * Turns an error code into the kind of dialog to show and its message text. The message starts
 * from the errno or system error text for the two text codes, then adds the optional detail.
 * errorReportNow captures errno once and passes it as both error numbers.
 */
#include "core/settings/error_report.h"

#include <cerrno>
#include <system_error>

namespace kentra {

ErrorReport errorReport(uint32_t code, const std::optional<std::string>& detail, int runtimeError,
                        int systemError) {
    ErrorReport r;
    // Shifting a 32-bit code right by 30 leaves its top two bits, 0 to 3. For example,
    // kErrorCodeRuntime 0x40000001 >> 30 = 1, which gives Error.
    switch (code >> 30) {
    case 1:
        r.kind = ReportDialogKind::Error;
        break;
    case 2:
        r.kind = ReportDialogKind::Warning;
        break;
    case 3:
        r.kind = ReportDialogKind::Information;
        break;
    default:
        r.kind = ReportDialogKind::None;
        break;
    }
    if (code == kErrorCodeRuntime)
        r.message = std::generic_category().message(runtimeError);
    else if (code == kErrorCodeSystem)
        r.message = std::system_category().message(systemError);
    if (detail) r.message += "\n" + *detail;
    return r;
}

ErrorReport errorReportNow(uint32_t code, const std::optional<std::string>& detail) {
    // errno is read once, before anything else can overwrite it.
    int e = errno;
    return errorReport(code, detail, e, e);
}

} // namespace kentra
