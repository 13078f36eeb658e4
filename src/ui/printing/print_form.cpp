/*
 * Runs the print dialog, where radio groups choose style, data, chain steps, image option and
 * course shading. The dialog restores these choices from the environment ini file and writes them
 * back when it is destroyed. applyEnabling enables or disables controls according to printControls
 * for the current design. Preview and OK build the printout through the shared hidden print form.
 * Setup and the printer label read and update that form's per-report printer names, keyed by
 * reportIndexOf(style, data).
 */
#include "ui/printing/print_form.h"

#include "core/document/document.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/questions.h"
#include "ui/printing/hidden_print_data_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

TPrintForm* PrintForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {

// With no open design these helpers fall back to one bar, EL mode off and Layer naming.
int barCount() {
    return designSession() ? designSession()->doc.mainData.barCount : 1;
}

bool elMode() {
    return designSession() && designSession()->doc.chartSettings.elMode != 0;
}

BarNaming layerMode() {
    return designSession() ? designSession()->doc.layerMode : BarNaming::Layer;
}

} // namespace

TPrintForm::TPrintForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrintForm"));
    PrintForm = this;
    PrintTable = loadTable("Print");
    // t(i) reads entry i of the Print table.
    auto t = [this](int i) { return tableText(PrintTable, i); };
    setWindowTitle(t(0).isEmpty() ? QStringLiteral("Print") : t(0));
    setFixedSize(560, 370);

    auto group = [this](QGroupBox*& box, const char* name, const QString& title, QRect geo) {
        box = new QGroupBox(title, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(geo);
    };
    auto radios = [](QGroupBox* box, QButtonGroup* g, QRadioButton** out, int n, const char* prefix,
                     int firstNumber) {
        for (int i = 0; i < n; ++i) {
            out[i] = new QRadioButton(box);
            out[i]->setObjectName(QString::fromLatin1(prefix) + QString::number(firstNumber + i));
            out[i]->setGeometry(10, 20 + i * 22, box->width() - 16, 20);
            g->addButton(out[i], i);
        }
    };

    group(rgMode, "rgMode", t(30), QRect(10, 8, 170, 96));
    modeGroup_ = new QButtonGroup(this);
    radios(rgMode, modeGroup_, rbMode.data(), 3, "rbMode", 0);
    // Button id i takes text modeTexts[i]; the id, not the text order, is what styleIndex returns.
    const int modeTexts[] = {32, 33, 31};
    for (int i = 0; i < 3; ++i) rbMode[size_t(i)]->setText(t(modeTexts[i]));

    group(rgData, "rgData", t(11), QRect(10, 110, 170, 182));
    dataGroup_ = new QButtonGroup(this);
    radios(rgData, dataGroup_, rbData.data(), 7, "rbData", 0);
    const int dataTexts[] = {12, 34, 40, 35, 39, 49, 50};
    for (int i = 0; i < 7; ++i) rbData[size_t(i)]->setText(t(dataTexts[i]));

    group(rgChain, "rgChain", t(36), QRect(190, 8, 180, 74));
    chainGroup_ = new QButtonGroup(this);
    radios(rgChain, chainGroup_, rbChain.data(), 2, "rbChain", 0);
    rbChain[0]->setText(t(37));
    rbChain[1]->setText(t(38));

    group(gbOption, "gbOption", t(41), QRect(190, 88, 180, 204));
    optionGroup_ = new QButtonGroup(this);
    radios(gbOption, optionGroup_, rbOption.data(), 8, "rbOption", 1);
    rbOption[0]->setText(t(42));
    rbOption[1]->setText(t(43));
    // Option buttons 3..8 stand for bars 1..6. They take table captions under Layer naming,
    // otherwise "GB1".."GB6".
    const int layerTexts[] = {44, 45, 46, 47, 48, 53};
    for (int k = 0; k < 6; ++k)
        rbOption[size_t(k + 2)]->setText(layerMode() == BarNaming::Layer ? t(layerTexts[k])
                                                                         : QStringLiteral("GB%1").arg(k + 1));

    group(gbCoursePrint, "gbCoursePrint", t(10), QRect(380, 8, 170, 74));
    rbCoursePrint1 = new QRadioButton(t(13), gbCoursePrint);
    rbCoursePrint1->setObjectName(QStringLiteral("rbCoursePrint1"));
    rbCoursePrint1->setGeometry(10, 20, 154, 20);
    rbCoursePrint2 = new QRadioButton(t(14), gbCoursePrint);
    rbCoursePrint2->setObjectName(QStringLiteral("rbCoursePrint2"));
    rbCoursePrint2->setGeometry(10, 42, 154, 20);
    // Course shading always starts on the first choice; it is not part of the stored settings.
    rbCoursePrint1->setChecked(true);

    auto button = [this](QPushButton*& b, const char* name, const QString& text, int y) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(400, y, 130, 30);
    };
    button(btSetup, "btSetup", t(1), 110);
    button(btPreview, "btPreview", t(2), 150);
    button(btOK, "btOK", t(3), 190);
    button(btCancel, "btCancel", t(4), 230);
    btOK->setDefault(true);

    lbPrinter = new QLabel(this);
    lbPrinter->setObjectName(QStringLiteral("lbPrinter"));
    lbPrinter->setGeometry(10, 302, 540, 56);
    lbPrinter->setWordWrap(true);

    // Settings of the last use.
    settings_ = readPrintSettings(openSettingsFile(app().programDir, settings::kEnvironmentIni));
    rbMode[size_t(settings_.style)]->setChecked(true);
    rbData[size_t(settings_.data)]->setChecked(true);
    rbChain[size_t(settings_.chain)]->setChecked(true);
    // A bar number the design lacks leaves every option button unset.
    if (!(settings_.option >= 3 && settings_.option - 2 > barCount()))
        rbOption[size_t(settings_.option - 1)]->setChecked(true);

    for (QButtonGroup* g : {modeGroup_, dataGroup_})
        connect(g, &QButtonGroup::idClicked, this, [this] { applyEnabling(); });
    // Changing the option only relabels the printer, without recomputing which controls are
    // enabled.
    connect(optionGroup_, &QButtonGroup::idClicked, this, [this] { refreshPrinterLabel(); });
    connect(btSetup, &QPushButton::clicked, this, [this] { SetupClick(); });
    connect(btPreview, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(btOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    // Running the enabling once at start may move a remembered Course data choice back to the
    // first data button.
    applyEnabling();
}

// The current choices are saved so the next dialog opens with them; course shading is not saved.
TPrintForm::~TPrintForm() {
    PrintSettings s;
    s.style = styleIndex();
    s.data = dataIndex();
    s.chain = rbChain[1]->isChecked() ? 1 : 0;
    s.option = optionValue();
    IniFile ini = openSettingsFile(app().programDir, settings::kEnvironmentIni);
    writePrintSettings(ini, s);
    if (PrintForm == this) PrintForm = nullptr;
}

int TPrintForm::styleIndex() const {
    const int id = modeGroup_->checkedId();
    // A group with nothing checked counts as id 0.
    return id < 0 ? 0 : id;
}

int TPrintForm::dataIndex() const {
    const int id = dataGroup_->checkedId();
    return id < 0 ? 0 : id;
}

int TPrintForm::optionValue() const {
    const int id = optionGroup_->checkedId();
    // The ids 0..7 map to option values 1..8. With no button checked, the remembered value is
    // returned, so an unavailable bar option survives the round trip to the ini file.
    return id < 0 ? settings_.option : id + 1;
}

PrintChoice TPrintForm::choice(bool preview) const {
    PrintChoice c;
    c.style = PrintStyle(styleIndex());
    c.data = PrintData(dataIndex());
    c.chain = rbChain[1]->isChecked() ? ChainSteps::Three : ChainSteps::Two;
    c.imageOption = optionValue();
    c.shadedGroups = rbCoursePrint2->isChecked();
    c.preview = preview;
    return c;
}

int TPrintForm::reportIndex() const {
    return reportIndexOf(styleIndex(), dataIndex());
}

void TPrintForm::applyEnabling() {
    PrintControls c = printControls(styleIndex(), dataIndex(), barCount(), elMode());
    // Course data prints nothing outside EL mode: a remembered choice of it falls back to the first.
    if (!c.courseData && dataIndex() == int(PrintData::Course)) {
        rbData[0]->setChecked(true);
        c = printControls(styleIndex(), dataIndex(), barCount(), elMode());
    }
    rgData->setEnabled(c.data);
    rbData[size_t(PrintData::Course)]->setEnabled(c.courseData);
    gbCoursePrint->setEnabled(c.courseData);
    gbOption->setEnabled(c.option);
    rbOption[0]->setEnabled(c.option);
    rbOption[1]->setEnabled(c.option);
    // Each bar button is enabled on its own from c.bars, while the first two follow c.option.
    for (int k = 0; k < 6; ++k) rbOption[size_t(k + 2)]->setEnabled(c.bars[size_t(k)]);
    refreshPrinterLabel();
}

void TPrintForm::refreshPrinterLabel() {
    QString name;
    // The label shows the remembered printer of the current report, or the "Save as PDF" text when
    // the name is empty or the hidden form does not exist.
    if (HiddenPrintDataForm) name = HiddenPrintDataForm->printerNames[size_t(reportIndex())];
    if (name.isEmpty()) name = tableText(PrintTable, 54); // "Save as PDF"
    lbPrinter->setText(commonText(87) + QStringLiteral(" : ") + name);
    // Without a printer there is nothing to set up.
    btSetup->setEnabled(THiddenPrintDataForm::printerInstalled());
}

void TPrintForm::SetupClick() {
    if (!HiddenPrintDataForm || !THiddenPrintDataForm::printerInstalled()) return;
    QPrinter printer(QPrinter::HighResolution);
    HiddenPrintDataForm->preparePrinter(printer, reportIndex());
    const int data = dataIndex();
    // For style 2 with data 5 or 6, the printer dialog runs but its choice is discarded.
    if (styleIndex() == 2 && (data == 5 || data == 6)) {
        // The canvas printouts: the plain printer set-up, nothing remembered.
        QPrintDialog dialog(&printer, this);
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        // An accepted printer is remembered only for the current report index, so other reports
        // keep their own printers.
        HiddenPrintDataForm->printerNames[size_t(reportIndex())] = printer.printerName();
        refreshPrinterLabel();
    }
}

bool TPrintForm::buildChecked(bool preview, PrintBuild& build) {
    // The hidden form is created on demand, and then the printout is built from the current
    // choices.
    if (!HiddenPrintDataForm) new THiddenPrintDataForm(qApp);
    build = HiddenPrintDataForm->build(choice(preview));
    switch (build.status) {
    case PrintStatus::Ok:
        // An OK build with no pages fails without a message.
        return !build.printout.pages.empty();
    case PrintStatus::MissingBar:
        showMessage(this, messageText(kMissingBarMessage), QMessageBox::Warning);
        return false;
    case PrintStatus::NeedsElMode:
        ask(this, {QMessageBox::Information, QStringLiteral("Notice"), QString::fromLatin1(kSetElModeNotice),
                   QMessageBox::Ok, QMessageBox::Ok});
        return false;
    }
    return false;
}

void TPrintForm::PreviewClick() {
    // The dialog stays disabled while building and previewing, and is enabled again whether or not
    // the build succeeded.
    setEnabled(false);
    PrintBuild build;
    if (buildChecked(true, build)) HiddenPrintDataForm->preview(this, build.printout, reportIndex());
    setEnabled(true);
}

void TPrintForm::OKClick() {
    PrintBuild build;
    if (!buildChecked(false, build)) return;
    // The dialog closes only when output reports success, so a cancelled PDF dialog or a failed
    // print leaves it open.
    if (HiddenPrintDataForm->output(this, build.printout, reportIndex())) accept();
}

namespace kentra::ui {

void Print1Click(QWidget* main) {
    // The hidden form must exist before TPrintForm is constructed, because its refreshPrinterLabel
    // reads the remembered printer names. The dialog lives on the stack, so its destructor saves
    // the settings as soon as exec returns.
    if (!HiddenPrintDataForm) new THiddenPrintDataForm(qApp);
    TPrintForm form(main);
    form.exec();
}

} // namespace kentra::ui
