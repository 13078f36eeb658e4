#pragma once
// "Print Yarn": prints the yarn picture on the printer chosen in the set-up dialog (a PDF file
// serves when no printer is installed).
#include "core/imaging/corvan_bitmap.h"

#include <QDialog>
#include <QPrinter>
#include <functional>

class TYarnPrintForm : public QDialog {
    Q_OBJECT
public:
    TYarnPrintForm(QWidget* parent, const kentra::TCorvanBitmap& picture, double pixelsPerInch);
    // The printer set-up dialog; tests replace it (true when a printer or file was chosen).
    static std::function<bool(QWidget*, QPrinter&)> setupPrinter;
    QPrinter& printer() { return printer_; }
    // Prints the picture; false when nothing was printed.
    bool printClick();
    void setupClick();

private:
    kentra::TCorvanBitmap picture_;
    double ppi_;
    QPrinter printer_;
    bool chosen_ = false;
};

extern TYarnPrintForm* YarnPrintForm;
