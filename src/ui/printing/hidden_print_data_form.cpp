/*
 * Builds report printouts from the open design and sends them to a printer, a PDF file or a modal
 * preview. build first pushes the open forms' edits into the document, then fills the printout.
 * output and preview take that printout together with a report index. The index selects the
 * remembered printer name in printerNames, and an empty name means PDF output. One instance is
 * reached through the HiddenPrintDataForm global, which callers create on demand, parented to the
 * application.
 */
#include "ui/printing/hidden_print_data_form.h"

#include "core/document/document.h"
#include "core/lapping/chart_render.h"
#include "core/production/composition.h"
#include "platform/print_renderer.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/design_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

THiddenPrintDataForm* HiddenPrintDataForm = nullptr;

std::function<QString(QWidget*, const QString&)> THiddenPrintDataForm::pdfFileChooser;
std::function<void(QWidget*)> THiddenPrintDataForm::previewRunner;

using namespace kentra;
using namespace kentra::ui;

// Every report page starts with the same default printer name, which is empty when no printer is
// installed. The constructor registers itself as the global instance.
THiddenPrintDataForm::THiddenPrintDataForm(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("HiddenPrintDataForm"));
    tables.load(app().programDir, app().language);
    printerNames.fill(defaultPrinterName());
    HiddenPrintDataForm = this;
}

THiddenPrintDataForm::~THiddenPrintDataForm() {
    // The global is cleared only when it still points at this instance.
    if (HiddenPrintDataForm == this) HiddenPrintDataForm = nullptr;
}

bool THiddenPrintDataForm::printerInstalled() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString THiddenPrintDataForm::defaultPrinterName() {
    return printerInstalled() ? QPrinterInfo::defaultPrinterName() : QString();
}

PrintBuild THiddenPrintDataForm::build(const PrintChoice& choice) {
    PrintBuild out;
    // Without an open design, the result is a default PrintBuild.
    if (!designSession()) return out;
    Document& doc = designSession()->doc;
    // The figures reflect the design as it stands on screen.
    if (YarnCompositionData_F)
        YarnCompositionData_F->refresh();
    else
        refreshYarnUses(doc);
    if (MetaDataForm)
        MetaDataForm->Store();
    else
        prepareDocumentForPrint(doc);
    if (DesignForm) DesignForm->WriteChartSettings();

    TCorvanBitmap tile;
    // The cell tile for the chart background is loaded from the program directory, or generated
    // from the background setting when loading fails.
    if (!loadCellTile(app().programDir, doc.chartSettings.background, tile))
        tile = makeCellTile(doc.chartSettings.background);
    PrintSources sources = documentPrintSources(doc, std::move(tile));
    // Today's date goes on the sheet as year.month.day with dots.
    sources.today = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toStdString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    out = buildPrintout(doc, choice, tables, sources);
    QApplication::restoreOverrideCursor();
    return out;
}

void THiddenPrintDataForm::preparePrinter(QPrinter& printer, int report) const {
    // An index outside 0..kReportCount-1 is treated like a report without a printer.
    const QString name = report >= 0 && report < kReportCount ? printerNames[size_t(report)] : QString();
    if (!name.isEmpty()) {
        printer.setPrinterName(name);
    } else {
        // No remembered name switches the printer to PDF output. The page size is A4 in both
        // cases.
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    printer.setPageSize(QPageSize(QPageSize::A4));
}

bool THiddenPrintDataForm::output(QWidget* parent, const Printout& p, int report) {
    // An empty printout returns false before any file dialog or printer is touched.
    if (p.pages.empty()) return false;
    const QString name = report >= 0 && report < kReportCount ? printerNames[size_t(report)] : QString();
    if (name.isEmpty()) {
        // No printer: a PDF file is always a valid target.
        QString suggested = designText(
            fabricNameOf(designSession() ? designSession()->doc.mainData.fileName : std::string()));
        if (suggested.isEmpty()) suggested = QStringLiteral("sheet");
        suggested = QDir::home().filePath(suggested + QStringLiteral(".pdf"));
        const QString path = pdfFileChooser
                                 ? pdfFileChooser(parent, suggested)
                                 : QFileDialog::getSaveFileName(parent, tableText(tables.print, 54),
                                                                suggested, tableText(tables.print, 55));
        if (path.isEmpty()) return false;
        QString error;
        if (!savePrintoutPdf(p, path, &error)) {
            // The error text from savePrintoutPdf is not shown; the user sees the fixed message 69
            // instead.
            showMessage(parent, messageText(69), QMessageBox::Warning);
            return false;
        }
        return true;
    }
    // The printer path returns printPrintout's result, with a wait cursor shown while it runs.
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = printPrintout(p, printer);
    QApplication::restoreOverrideCursor();
    return ok;
}

void THiddenPrintDataForm::preview(QWidget* parent, const Printout& p, int report) {
    if (p.pages.empty()) return;
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    // Orientation comes from the printout, so the preview pages match it.
    printer.setPageOrientation(p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(tableText(tables.print, 2));
    dialog.resize(900, 1000);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&p](QPrinter* target) { printPrintout(p, *target); });
    if (previewRunner)
        previewRunner(&dialog);
    else
        dialog.exec();
}

namespace kentra::ui {

void printCostSheet(QWidget* parent) {
    // The hidden form is created on demand; its constructor sets HiddenPrintDataForm, which the
    // next lines use.
    if (!HiddenPrintDataForm) new THiddenPrintDataForm(qApp);
    PrintChoice c;
    c.style = PrintStyle::Standard;
    c.data = PrintData::Cost;
    // The build status is not checked here. An empty printout simply makes preview return without
    // showing anything.
    const PrintBuild b = HiddenPrintDataForm->build(c);
    HiddenPrintDataForm->preview(parent, b.printout, reportIndexOf(2, 4));
}

} // namespace kentra::ui
