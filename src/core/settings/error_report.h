#pragma once
// The text and kind of the message dialog some windows raise for an error code.
#include <cstdint>
#include <optional>
#include <string>

namespace kentra {

inline constexpr uint32_t kErrorCodeRuntime = 0x40000001; // text of the C runtime's errno
inline constexpr uint32_t kErrorCodeSystem = 0x40000700;  // text of the last system error
inline constexpr uint32_t kErrorCodeNoWorkImage = 0x40000010;

enum class ReportDialogKind { None, Error, Warning, Information };

struct ErrorReport {
    ReportDialogKind kind = ReportDialogKind::None; // None: no dialog, the report returns 0
    std::string message;
};

// The top two bits of the code choose the dialog (00 none, 01 error, 10 warning,
// 11 information). The message is the code's text, then a line break and the detail when one is
// given. runtimeError and systemError are the error numbers the two text codes describe.
ErrorReport errorReport(uint32_t code, const std::optional<std::string>& detail, int runtimeError,
                        int systemError);

// The same with the calling thread's current errno for both.
ErrorReport errorReportNow(uint32_t code, const std::optional<std::string>& detail = std::nullopt);

} // namespace kentra
