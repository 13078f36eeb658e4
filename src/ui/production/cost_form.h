#pragma once
// The cost window: the inputs of the fabric cost estimate (exchange rate, monthly costs, capacity,
// losses, margins, finishing fee), kept in the design's cost record and in cost files.
#include "core/settings/string_table.h"

#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TCost_F : public QDialog {
    Q_OBJECT
public:
    explicit TCost_F(QWidget* parent = nullptr);
    ~TCost_F() override;

    kentra::TStringTable CostTable;

    QLineEdit* cedExchangeRate = nullptr;
    QLineEdit* edWorkDay = nullptr;
    std::array<QLineEdit*, 7> ed{};  // ed1..ed7: names of the monthly cost items
    std::array<QLineEdit*, 7> ced{}; // ced1..ced7: their monthly amounts
    QLineEdit* edPolyLoss = nullptr;
    QLineEdit* edSpanLoss = nullptr;
    QLineEdit* edNylonLoss = nullptr;
    QLineEdit* edPolyTreatLoss = nullptr;
    QLineEdit* edSpanTreatLoss = nullptr;
    QLineEdit* edNylonTreatLoss = nullptr;
    QLineEdit* edCAPA = nullptr;
    QLineEdit* edMachineCount = nullptr;
    QLineEdit* cedCMT_Machine = nullptr;
    QLineEdit* edRawLoss = nullptr;
    QLineEdit* edRawMargin = nullptr;
    QLineEdit* cedTreatCost = nullptr;
    QLineEdit* edTreatLoss = nullptr;
    QLineEdit* edTreatMargin = nullptr;
    QPushButton* btLoad = nullptr;
    QPushButton* btSave = nullptr;
    // The sheet's main figures beside the inputs: yarn cost Y, knitting fee K, greige price R,
    // finished price F, each with its amount, its U$ amount and its share of F.
    kentra::TStringTable PrintCostTable;
    std::array<QLabel*, 4> lbResultAmount{};
    std::array<QLabel*, 4> lbResultDollars{};
    std::array<QLabel*, 4> lbResultShare{};
    // Recomputes the figures from the record and the design as they are now.
    void RefreshResults();
    QPushButton* btPrint = nullptr;

    // Record -> controls.
    void RefreshControls();
    // Enter in an edit: its value into the record. False when the text is not a number (the
    // conversion message is shown and the record keeps its value).
    bool editEnter(QLineEdit* edit);
    // Every edit into the record, as Enter in each would; false at the first bad number.
    bool storeAll();
    void btSaveClick();
    void btLoadClick();
    void toggleWindow();

    // Chooses the cost file of Load (save false) and Save (save true); tests set it. An empty
    // answer cancels.
    static std::function<QString(bool save)> costFileChooser;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double* numberField(QLineEdit* edit) const;
    bool isCurrencyEdit(const QLineEdit* edit) const;
    QString costFolder() const;
};

extern TCost_F* Cost_F;
