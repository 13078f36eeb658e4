#pragma once
#include <QSpinBox>

// A number edit that takes any digits and keeps the value within its limits, correcting itself.
class TClampSpinEdit : public QSpinBox {
public:
    TClampSpinEdit(int lo, int hi, QWidget* parent);
    void stepBy(int steps) override;
    // Shows a value without raising the change handlers.
    void showValue(int v);

private:
    int lo_, hi_;
};
