#pragma once
// The component dialog of the Yarn Maker: unit, colour pattern, colours with their densities or
// lengths, twist, count and hair of one component yarn.
#include "core/settings/string_table.h"
#include "core/yarn/yarn_design.h"
#include "core/yarn/yarn_render.h"

#include <QDialog>
#include <array>

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TCvColorGrid;
class TCvCMY;
class TCvHLS;

class TBaseYarnDesignForm : public QDialog {
    Q_OBJECT
public:
    TBaseYarnDesignForm(QWidget* parent, const kentra::TInfor& component, kentra::YarnLengthUnit lengthUnit);

    // The component as the dialog holds it (OK writes it back).
    kentra::TInfor result() const;

    QComboBox* cbUnit = nullptr;
    QComboBox* cbType = nullptr;
    QSpinBox* seColorCount = nullptr;
    TCvColorGrid* colorCells = nullptr;
    QTabWidget* pages = nullptr;
    TCvColorGrid* paletteGrid = nullptr;
    TCvCMY* cmy = nullptr;
    TCvHLS* hls = nullptr;
    QLabel* lbValueCaption = nullptr;
    QLineEdit* edValue = nullptr;
    QLabel* lbValueUnit = nullptr;
    QPushButton* sbMethod = nullptr;
    QPushButton* sbTwistUnit = nullptr;
    QSpinBox* seTwist = nullptr;
    QSpinBox* seCount = nullptr;
    QCheckBox* cbHair = nullptr;

    // The selected cell's colour (0x00BBGGRR).
    void setCellColour(uint32_t colour);
    // The typed value of the selected colour (Enter in the value field).
    void valueEntered();
    // The value shown for colour i.
    QString valueText(int i) const;

private:
    void typeChanged();
    void countChanged();
    void cellSelected();
    void unitChanged();
    QString text(int i, const char* fallback) const;

    kentra::TStringTable table_;
    kentra::TInfor c_;
    kentra::YarnLengthUnit lengthUnit_;
    bool perInch_ = true;
    std::array<int16_t, kentra::kMaxComponentColors> values_{};
};

extern TBaseYarnDesignForm* BaseYarnDesignForm;
