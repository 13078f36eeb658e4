#pragma once
// The hidden report window: fills the printouts from the live design, remembers a printer per
// report page, and sends a printout to its printer, to a PDF file or to the preview window.
#include "core/printing/print_settings.h"
#include "core/printing/sheet_builders.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QPrinter;
class QWidget;

class THiddenPrintDataForm : public QObject {
    Q_OBJECT
public:
    explicit THiddenPrintDataForm(QObject* parent = nullptr);
    ~THiddenPrintDataForm() override;

    kentra::PrintTables tables;
    // The printer of each report page; all start as the system's current printer (empty: no
    // printer is installed and every printout goes to a PDF file).
    std::array<QString, kentra::kReportCount> printerNames;

    static bool printerInstalled();
    static QString defaultPrinterName();

    // The composition refreshed, the property sheet stored and the chart's boxes saved, then
    // the printout of the choice filled from the design.
    kentra::PrintBuild build(const kentra::PrintChoice& choice);
    // Sends the printout to the report's printer, or asks for a PDF file when no printer is
    // installed. False when nothing was printed (cancelled or failed).
    bool output(QWidget* parent, const kentra::Printout& p, int report);
    // The preview window (zoom, page turning, printing from it) over the printout, modal.
    void preview(QWidget* parent, const kentra::Printout& p, int report);
    // Sets a printer up for the report's printer (or the name it remembers).
    void preparePrinter(QPrinter& printer, int report) const;

    // Chooses the PDF file when no printer is installed; tests set it. Empty cancels.
    static std::function<QString(QWidget* parent, const QString& suggested)> pdfFileChooser;
    // Shows the preview window; tests replace the modal run.
    static std::function<void(QWidget* window)> previewRunner;
};

extern THiddenPrintDataForm* HiddenPrintDataForm;

namespace kentra::ui {
// The cost window's printed sheet: the total cost sheet in the preview window.
void printCostSheet(QWidget* parent);
} // namespace kentra::ui
