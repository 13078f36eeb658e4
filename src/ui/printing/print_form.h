#pragma once
// The print window: what to print (style, data, chain notation, design image option, course print
// choice), on which printer, and then preview or print.
#include "core/printing/print_settings.h"
#include "core/printing/sheet_builders.h"
#include "core/settings/string_table.h"

#include <QDialog>
#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;

    kentra::TStringTable PrintTable;

    QGroupBox* rgMode = nullptr;
    std::array<QRadioButton*, 3> rbMode{};
    QGroupBox* rgData = nullptr;
    std::array<QRadioButton*, 7> rbData{};
    QGroupBox* rgChain = nullptr;
    std::array<QRadioButton*, 2> rbChain{};
    QGroupBox* gbOption = nullptr;
    std::array<QRadioButton*, 8> rbOption{}; // rbOption1..rbOption8
    QGroupBox* gbCoursePrint = nullptr;
    QRadioButton* rbCoursePrint1 = nullptr;
    QRadioButton* rbCoursePrint2 = nullptr;
    QLabel* lbPrinter = nullptr;
    QPushButton* btSetup = nullptr;
    QPushButton* btPreview = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

    int styleIndex() const;
    int dataIndex() const;
    // The Design Image Option value: the checked button, or the remembered value when none is.
    int optionValue() const;
    kentra::PrintChoice choice(bool preview) const;
    int reportIndex() const;

    // Enabling rules, then the printer label.
    void applyEnabling();
    void refreshPrinterLabel();

    void SetupClick();
    void PreviewClick();
    void OKClick();

private:
    // Builds the choice and reports what keeps it from printing; false when nothing is to print.
    bool buildChecked(bool preview, kentra::PrintBuild& build);
    kentra::PrintSettings settings_;
    QButtonGroup* modeGroup_ = nullptr;
    QButtonGroup* dataGroup_ = nullptr;
    QButtonGroup* chainGroup_ = nullptr;
    QButtonGroup* optionGroup_ = nullptr;
};

extern TPrintForm* PrintForm;

namespace kentra::ui {
// The main window's Print command: creates the hidden report window once, then the print window
// modally, freed afterwards.
void Print1Click(QWidget* main);
} // namespace kentra::ui
