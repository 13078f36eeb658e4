/*
 * Shows the picture's size and prints it through PrintPicture with a QPrinter kept for the
 * dialog's life. Setup runs the replaceable setupPrinter hook on that printer and records success
 * in chosen_. Print calls printClick and closes the dialog only when it reports success. With no
 * printer installed, nothing chosen and no output file set, printClick first runs set-up so a file
 * can be chosen.
 */
#include "ui/yarn/yarn_print_form.h"

#include "platform/picture_output.h"
#include "ui/common/app_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kentra;

TYarnPrintForm* YarnPrintForm = nullptr;

// The default hook runs the standard print dialog modally on the form's printer, so the choices
// made there stay in printer_ for printing.
std::function<bool(QWidget*, QPrinter&)> TYarnPrintForm::setupPrinter = [](QWidget* parent,
                                                                           QPrinter& printer) {
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
};

TYarnPrintForm::TYarnPrintForm(QWidget* parent, const TCorvanBitmap& picture, double pixelsPerInch)
    : QDialog(parent), picture_(picture), ppi_(pixelsPerInch), printer_(QPrinter::HighResolution) {
    setObjectName(QStringLiteral("YarnPrintForm"));
    const TStringTable t = ui::loadTable("YarnDesign");
    // Captions come from the YarnDesign table, with the English fallback when an entry is empty.
    auto text = [&t](int i, const char* fallback) {
        const QString s = ui::tableText(t, i);
        return s.isEmpty() ? QString::fromLatin1(fallback) : s;
    };
    setWindowTitle(text(54, "Print Yarn"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("%1 x %2").arg(picture_.width()).arg(picture_.height()), this));
    auto* row = new QHBoxLayout;
    auto* print = new QPushButton(text(28, "Print"), this);
    auto* cancel = new QPushButton(text(55, "Cancel"), this);
    auto* setup = new QPushButton(text(56, "Setup"), this);
    row->addWidget(print);
    row->addWidget(cancel);
    row->addWidget(setup);
    root->addLayout(row);
    connect(print, &QPushButton::clicked, this, [this] {
        if (printClick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(setup, &QPushButton::clicked, this, [this] { setupClick(); });
}

void TYarnPrintForm::setupClick() {
    // A cancelled set-up leaves chosen_ as it was.
    if (setupPrinter && setupPrinter(this, printer_)) chosen_ = true;
}

bool TYarnPrintForm::printClick() {
    // Without an installed printer the set-up dialog chooses a file first.
    if (!chosen_ && QPrinterInfo::availablePrinters().isEmpty() && printer_.outputFileName().isEmpty()) {
        setupClick();
        if (!chosen_) return false;
    }
    return PrintPicture(picture_, windowTitle(), 1, 2, ppi_, &printer_);
}
