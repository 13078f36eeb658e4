/*
 * Turns an error code into a message box: core's errorReportNow builds a kind and a message from
 * the code and the optional detail, the kind picks the icon, and ask shows the box with the
 * caller's buttons and no title.
 */
#include "ui/settings/error_report_dialog.h"

#include "core/settings/error_report.h"
#include "ui/common/questions.h"

namespace kentra::ui {

int reportError(QWidget* parent, uint32_t code, QMessageBox::StandardButtons buttons,
                const std::optional<QString>& detail) {
    std::optional<std::string> detailBytes;
    if (detail) detailBytes = detail->toStdString();
    const ErrorReport report = errorReportNow(code, detailBytes);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (report.kind) {
    case ReportDialogKind::None:
        // A None kind shows nothing and returns 0 at once.
        return 0;
    case ReportDialogKind::Error:
        icon = QMessageBox::Critical;
        break;
    case ReportDialogKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case ReportDialogKind::Information:
        icon = QMessageBox::Information;
        break;
    }
    return ask(parent,
               {icon, QString(), QString::fromStdString(report.message), buttons, QMessageBox::NoButton});
}

} // namespace kentra::ui
