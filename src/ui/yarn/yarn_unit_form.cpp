/*
 * Builds a modal dialog with one radio button per count unit, labelled from the "YarnUnit" string
 * table or built-in English fallbacks. A button is enabled only when its unit code is in the
 * offered list, and it starts checked when its code equals the current one. The buttons array is
 * filled in the constructor, and chosen() reads it back. After the dialog closes, chosen() maps
 * the checked button's index to its unit code.
 */
#include "ui/yarn/yarn_unit_form.h"

#include "core/yarn/yarn.h"
#include "ui/common/app_context.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace kentra;

TYarnUnitForm* YarnUnitForm = nullptr;

TYarnUnitForm::TYarnUnitForm(QWidget* parent, const std::vector<uint8_t>& offered, uint8_t current)
    : QDialog(parent), table_(ui::loadTable("YarnUnit")) {
    setObjectName(QStringLiteral("YarnUnitForm"));
    // Gives table entry i, or the fallback when that entry is empty, so a missing or short table
    // still leaves every label readable.
    auto t = [this](int i, const char* fallback) {
        const QString s = ui::tableText(table_, i);
        return s.isEmpty() ? QString::fromLatin1(fallback) : s;
    };
    setWindowTitle(t(0, "Yarn Unit"));
    auto* root = new QVBoxLayout(this);
    auto* box = new QGroupBox(t(1, "Choice Unit"), this);
    auto* col = new QVBoxLayout(box);
    for (int i = 0; i < kCountUnitCount; ++i) {
        auto* b = new QRadioButton(t(2 + i, countUnitListText(i)), box);
        b->setObjectName(QStringLiteral("rbUnit%1").arg(i));
        const uint8_t code = countUnitCode(i);
        // Enabling and checking are set separately, so a current code that is not offered still
        // starts checked on a disabled button.
        b->setEnabled(std::find(offered.begin(), offered.end(), code) != offered.end());
        b->setChecked(code == current);
        col->addWidget(b);
        buttons[size_t(i)] = b;
    }
    root->addWidget(box);
    auto* bb = new QDialogButtonBox(this);
    bb->addButton(t(8, "OK"), QDialogButtonBox::AcceptRole);
    bb->addButton(t(9, "Cancel"), QDialogButtonBox::RejectRole);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(bb);
}

uint8_t TYarnUnitForm::chosen() const {
    for (int i = 0; i < kCountUnitCount; ++i)
        if (buttons[size_t(i)]->isChecked()) return countUnitCode(i);
    // Reached when no button is checked, for example when the current code matched no unit and the
    // user picked nothing.
    return 0;
}
