#pragma once
// The count unit dialog of the Yarn Maker: six radio buttons, of which only the offered ones
// are enabled.
#include "core/settings/string_table.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QRadioButton;

class TYarnUnitForm : public QDialog {
    Q_OBJECT
public:
    // offered: unit codes that may be chosen; current: the one checked at first.
    TYarnUnitForm(QWidget* parent, const std::vector<uint8_t>& offered, uint8_t current);
    uint8_t chosen() const;
    std::array<QRadioButton*, 6> buttons{};

private:
    kentra::TStringTable table_;
};

extern TYarnUnitForm* YarnUnitForm;
