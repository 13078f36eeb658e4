#include "ui/colour/clamp_spin_edit.h"

#include <QSignalBlocker>
#include <algorithm>

TClampSpinEdit::TClampSpinEdit(int lo, int hi, QWidget* parent) : QSpinBox(parent), lo_(lo), hi_(hi) {
    // The range lets any typed number through; the handler corrects it to the limits.
    setRange(0, 99999);
    setValue(lo);
    connect(this, &QSpinBox::valueChanged, this, [this](int v) {
        const int kept = std::clamp(v, lo_, hi_);
        if (kept != v) setValue(kept);
    });
}

void TClampSpinEdit::stepBy(int steps) {
    setValue(std::clamp(value() + steps, lo_, hi_));
}

void TClampSpinEdit::showValue(int v) {
    const QSignalBlocker block(this);
    setValue(std::clamp(v, lo_, hi_));
}
