/*
 * Tests errorReport, which picks the dialog kind from a 32-bit code and builds its message from an
 * optional detail and, for two codes, a system error text.
 */
#include "core/settings/error_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace kentra;

TEST(ErrorReport, TopBitsChooseTheDialogAndTwoCodesCarryAText) {
    const std::string enoent = std::strerror(ENOENT);
    const std::string eacces = std::strerror(EACCES);
    struct Case {
        uint32_t code;
        std::optional<std::string> detail;
        ReportDialogKind kind;
        std::string message;
    } cases[] = {
        {0x00000001, std::nullopt, ReportDialogKind::None, ""},
        {0x3FFFFFFF, std::string("x"), ReportDialogKind::None, "\nx"},
        {kErrorCodeRuntime, std::nullopt, ReportDialogKind::Error, enoent},
        {kErrorCodeSystem, std::string("C:\\a.trc"), ReportDialogKind::Error, eacces + "\nC:\\a.trc"},
        {kErrorCodeNoWorkImage, std::nullopt, ReportDialogKind::Error, ""},
        {0x80000001, std::nullopt, ReportDialogKind::Warning, ""},
        {0xC0000001, std::string("detail"), ReportDialogKind::Information, "\ndetail"},
    };
    for (const auto& c : cases) {
        // The runtime code takes the text of the first errno argument and the system code the
        // second. A detail follows a newline, even when the message is otherwise empty.
        ErrorReport r = errorReport(c.code, c.detail, ENOENT, EACCES);
        EXPECT_EQ(r.kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(r.message, c.message) << std::hex << c.code;
    }
    // errorReportNow reads the current errno instead of taking it as an argument.
    errno = ENOENT;
    EXPECT_EQ(errorReportNow(kErrorCodeRuntime).message, enoent);
}
