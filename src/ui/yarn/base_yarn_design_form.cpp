/*
 * A dialog that edits one TInfor held in c_: the count unit and count, the yarn type, the number
 * of colours with a colour per cell, a per-colour value, the twist direction and amount, and a
 * hair flag. The user selects a cell in colorCells, and the palette, CMY and HLS pages write their
 * colour into that cell. The fourth page edits the selected cell's value in values_, which is a
 * percent for melange and a length in 1/160 inch steps otherwise. The type, unit and colour-count
 * handlers keep captions, defaults and cells in step. result() builds the edited component from c_
 * and the widgets.
 */
#include "ui/yarn/base_yarn_design_form.h"

#include "core/colour/colour_convert.h"
#include "core/yarn/yarn.h"
#include "ui/common/app_context.h"
#include "ui/imaging/cv_cmy.h"
#include "ui/imaging/cv_color_grid.h"
#include "ui/imaging/cv_hls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

using namespace kentra;

TBaseYarnDesignForm* BaseYarnDesignForm = nullptr;

namespace {

// The colours offered on the palette page: twelve hues in three shades and a grey ramp.
std::vector<uint32_t> paletteColours() {
    // Three lightness levels times twelve hues at 30-degree steps give 36 colours, each at
    // saturation 0.8.
    std::vector<uint32_t> out;
    for (double l : {0.35, 0.5, 0.7})
        for (int h = 0; h < 360; h += 30) out.push_back(HLS2TColor(h, l, 0.8));
    for (int g = 0; g < 12; ++g) {
        // Grey levels run from 16 to 16+11*21 = 247. Putting the same value into all three bytes
        // makes a neutral grey, for 48 colours in all.
        const uint32_t v = uint32_t(16 + g * 21);
        out.push_back(v | v << 8 | v << 16);
    }
    return out;
}

uint32_t colourOf(const TInfor& c, int i) {
    const auto& q = c.colors[size_t(i)];
    // Byte 0 of the stored colour goes to bits 16-23 and byte 2 to the low byte. setCellColour and
    // countChanged store the bytes in the same order, so the round trip keeps the colour.
    return uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
}

} // namespace

TBaseYarnDesignForm::TBaseYarnDesignForm(QWidget* parent, const TInfor& component, YarnLengthUnit lengthUnit)
    : QDialog(parent), table_(ui::loadTable("BaseYarnDesign")), c_(component), lengthUnit_(lengthUnit) {
    setObjectName(QStringLiteral("BaseYarnDesignForm"));
    setWindowTitle(text(0, "BaseYarnDesignForm"));
    // Twist is shown per inch when no positive per-metre value is stored.
    perInch_ = c_.tpm < 0 || c_.tpm == 0;
    // Every slot first gets the type's default, then each stored entry overwrites its colour's
    // slot; entries whose colorIndex is out of range are dropped.
    for (int i = 0; i < kMaxComponentColors; ++i)
        values_[size_t(i)] = defaultBaseDataValue(c_.type, c_.colorCount);
    for (const TInforEntry& e : c_.entries)
        if (e.colorIndex >= 0 && e.colorIndex < kMaxComponentColors) values_[size_t(e.colorIndex)] = e.value;

    auto* root = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    int row = 0;
    form->addWidget(new QLabel(text(1, "Unit :"), this), row, 0);
    cbUnit = new QComboBox(this);
    for (int i = 0; i < kCountUnitCount; ++i) cbUnit->addItem(text(20 + i, countUnitListText(i)));
    cbUnit->setCurrentIndex(countUnitIndex(c_.countUnit));
    form->addWidget(cbUnit, row++, 1, 1, 3);
    form->addWidget(new QLabel(text(2, "Type :"), this), row, 0);
    cbType = new QComboBox(this);
    cbType->addItems({text(3, "Normal"), text(4, "Melange"), text(5, "Rainbow")});
    // A stored type above 2 is shown as Rainbow; typeChanged then sees a different type and resets
    // the values.
    cbType->setCurrentIndex(std::min<int>(c_.type, 2));
    form->addWidget(cbType, row++, 1, 1, 3);
    form->addWidget(new QLabel(text(6, "Number of Color :"), this), row, 0);
    seColorCount = new QSpinBox(this);
    seColorCount->setRange(1, 8);
    seColorCount->setValue(std::clamp(c_.colorCount, 1, kMaxComponentColors));
    form->addWidget(seColorCount, row++, 1);
    colorCells = new TCvColorGrid(this);
    colorCells->setMinimumSize(8 * 20 + 4, 24);
    form->addWidget(colorCells, row++, 0, 1, 4);
    root->addLayout(form);

    pages = new QTabWidget(this);
    paletteGrid = new TCvColorGrid(pages);
    const std::vector<uint32_t> pal = paletteColours();
    paletteGrid->SetColorCount(int(pal.size()));
    for (size_t i = 0; i < pal.size(); ++i) paletteGrid->ReDrawCell(int(i), pal[i]);
    // One click applies the colour, so OK keeps what was clicked.
    paletteGrid->OnMouseDown = [this](TCvColorGrid* g, QMouseEvent* e) {
        // The colour is applied only for the left button and only when the pressed cell is the
        // grid's selected cell.
        if (e->button() == Qt::LeftButton && g->Selected() >= 0 &&
            g->GetColorIndex(int(e->position().x()), int(e->position().y())) == g->Selected())
            setCellColour(g->CellColor(g->Selected()));
    };
    pages->addTab(paletteGrid, text(7, "Palette"));
    cmy = new TCvCMY(pages);
    cmy->OnColorChange = [this] { setCellColour(cmy->Color()); };
    pages->addTab(cmy, text(8, "CMY"));
    hls = new TCvHLS(pages);
    hls->OnColorChange = [this] { setCellColour(hls->Color()); };
    pages->addTab(hls, text(9, "HLS"));
    auto* valuePage = new QWidget(pages);
    auto* vl = new QHBoxLayout(valuePage);
    lbValueCaption = new QLabel(valuePage);
    edValue = new QLineEdit(valuePage);
    edValue->setObjectName(QStringLiteral("edValue"));
    lbValueUnit = new QLabel(valuePage);
    vl->addWidget(lbValueCaption);
    vl->addWidget(edValue);
    vl->addWidget(lbValueUnit);
    vl->addStretch();
    pages->addTab(valuePage, QString());
    pages->setMinimumHeight(170);
    root->addWidget(pages);

    auto* twist = new QGridLayout;
    twist->addWidget(new QLabel(text(13, "Method :"), this), 0, 0);
    sbMethod = new QPushButton(this);
    twist->addWidget(sbMethod, 0, 1);
    sbTwistUnit = new QPushButton(this);
    twist->addWidget(sbTwistUnit, 1, 0);
    seTwist = new QSpinBox(this);
    seTwist->setRange(0, 10000);
    // Only the magnitude is shown; the sign of the stored twist is not.
    seTwist->setValue(perInch_ ? std::abs(c_.tpi) : std::abs(c_.tpm));
    twist->addWidget(seTwist, 1, 1);
    twist->addWidget(new QLabel(text(16, "Count :"), this), 2, 0);
    seCount = new QSpinBox(this);
    seCount->setRange(1, 2000);
    seCount->setValue(std::clamp(c_.count, 1, 2000));
    twist->addWidget(seCount, 2, 1);
    cbHair = new QCheckBox(text(17, "Hair Effect"), this);
    cbHair->setChecked(c_.hair != 0);
    twist->addWidget(cbHair, 3, 0, 1, 2);
    root->addLayout(twist);
    auto* bb = new QDialogButtonBox(this);
    bb->addButton(text(18, "O.K"), QDialogButtonBox::AcceptRole);
    bb->addButton(text(19, "Cancel"), QDialogButtonBox::RejectRole);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(bb);

    auto showMethod = [this] {
        sbMethod->setText(c_.twistDirection == 1 ? text(27, "Z Direction") : text(26, "S Direction"));
    };
    auto showTwistUnit = [this] { sbTwistUnit->setText(perInch_ ? text(14, "TPI :") : text(15, "TPM :")); };
    showMethod();
    showTwistUnit();
    connect(sbMethod, &QPushButton::clicked, this, [this, showMethod] {
        // Toggles between 1, shown as Z, and 0, shown as S; any other stored value becomes 1 on
        // the first click.
        c_.twistDirection = c_.twistDirection == 1 ? 0 : 1;
        showMethod();
    });
    connect(sbTwistUnit, &QPushButton::clicked, this, [this, showTwistUnit] {
        // Only the caption changes. The number in seTwist is not converted, so result() reads the
        // same number in the new unit.
        perInch_ = !perInch_;
        showTwistUnit();
    });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(cbUnit, &QComboBox::currentIndexChanged, this, [this] { unitChanged(); });
    connect(seColorCount, &QSpinBox::valueChanged, this, [this] { countChanged(); });
    connect(edValue, &QLineEdit::returnPressed, this, [this] { valueEntered(); });
    colorCells->OnMouseDown = [this](TCvColorGrid*, QMouseEvent*) { cellSelected(); };

    // The handlers are connected before this initial pass. If the yarn is Normal and the count was
    // above one, typeChanged forcing it to 1 also runs countChanged.
    colorCells->SetColorCount(seColorCount->value());
    for (int i = 0; i < seColorCount->value(); ++i) colorCells->ReDrawCell(i, colourOf(c_, i));
    colorCells->SetSelected(0);
    unitChanged();
    typeChanged();
    cellSelected();
}

// Falls back to the built-in text when the string table has no entry.
QString TBaseYarnDesignForm::text(int i, const char* fallback) const {
    const QString s = ui::tableText(table_, i);
    return s.isEmpty() ? QString::fromLatin1(fallback) : s;
}

void TBaseYarnDesignForm::unitChanged() {
    const uint8_t code = countUnitCode(cbUnit->currentIndex());
    // Count units 0x81 and 0x82 are displayed as 1/N; all other units are displayed as N/1.
    const bool inverse = code == 0x81 || code == 0x82;
    seCount->setPrefix(inverse ? QStringLiteral("1/") : QString());
    seCount->setSuffix(inverse ? QString() : QStringLiteral("/1"));
}

void TBaseYarnDesignForm::typeChanged() {
    const int type = cbType->currentIndex();
    // Normal yarn has one colour and no value, so the count is forced to 1 and locked, and the
    // value box is disabled further down.
    seColorCount->setEnabled(type != kYarnNormal);
    if (type == kYarnNormal) seColorCount->setValue(1);
    // The fourth tab is the value page created in the constructor.
    const int valuePage = 3;
    if (type == kYarnNormal) {
        pages->setTabText(valuePage, text(12, "None"));
        lbValueCaption->setText(text(12, "None"));
        lbValueUnit->clear();
    } else if (type == kYarnMelange) {
        pages->setTabText(valuePage, text(10, "Density"));
        lbValueCaption->setText(text(10, "Density"));
        lbValueUnit->setText(QStringLiteral("%"));
    } else {
        pages->setTabText(valuePage, text(11, "Length"));
        lbValueCaption->setText(text(11, "Length"));
        lbValueUnit->setText(lengthUnit_ == YarnLengthUnit::Inch ? QStringLiteral("Inch")
                                                                 : QStringLiteral("Cm"));
    }
    edValue->setEnabled(type != kYarnNormal);
    // Changing the type discards all per-colour values and refills them with the new type's
    // defaults for the current count.
    if (type != c_.type) {
        c_.type = uint8_t(type);
        for (int i = 0; i < kMaxComponentColors; ++i)
            values_[size_t(i)] = defaultBaseDataValue(c_.type, seColorCount->value());
    }
    cellSelected();
}

void TBaseYarnDesignForm::countChanged() {
    const int n = seColorCount->value();
    const int old = colorCells->ColorCount();
    const std::vector<uint32_t> pal = paletteColours();
    colorCells->SetColorCount(n);
    for (int i = old; i < n; ++i) {
        // New cells take every fifth palette colour: cell 3 gets palette index 15, which is hue 90
        // at lightness 0.5. The colours of cells removed by a lower count stay in c_.colors.
        const uint32_t c = pal[size_t(i * 5) % pal.size()];
        c_.colors[size_t(i)] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0};
        colorCells->ReDrawCell(i, c);
    }
    // Melange values are recomputed for the new count; values of other types are kept.
    if (c_.type == kYarnMelange)
        for (int i = 0; i < kMaxComponentColors; ++i) values_[size_t(i)] = defaultBaseDataValue(c_.type, n);
    // Keeps the selection inside the remaining cells.
    if (colorCells->Selected() >= n) colorCells->SetSelected(0);
    cellSelected();
}

void TBaseYarnDesignForm::cellSelected() {
    // With no selection, the first cell is used.
    const int i = std::max(0, colorCells->Selected());
    edValue->setText(c_.type == kYarnNormal ? QString() : valueText(i));
}

QString TBaseYarnDesignForm::valueText(int i) const {
    const int v = values_[size_t(std::clamp(i, 0, kMaxComponentColors - 1))];
    if (c_.type == kYarnMelange) return QString::number(v);
    // Lengths are stored in 1/160 inch, so 400 shows as 2.50 inches or 6.35 cm.
    const double inches = v / 160.0;
    return QString::asprintf("%.2f", lengthUnit_ == YarnLengthUnit::Inch ? inches : inches * 2.54);
}

void TBaseYarnDesignForm::valueEntered() {
    bool ok = false;
    const double v = edValue->text().toDouble(&ok);
    const int i = std::max(0, colorCells->Selected());
    // Text that does not parse, and any entry for Normal yarn, is ignored, and the box keeps what
    // was typed.
    if (!ok || c_.type == kYarnNormal) return;
    if (c_.type == kYarnMelange) {
        // The percent is truncated to an integer and clamped to 0-100.
        values_[size_t(i)] = int16_t(std::clamp(int(v), 0, 100));
    } else {
        const double inches = lengthUnit_ == YarnLengthUnit::Inch ? v : v / 2.54;
        // Centimetres are turned into inches, then into 1/160 inch steps, then rounded and clamped
        // to 0-32767. For example, 6.35 cm gives 2.5 inches and a stored 400.
        values_[size_t(i)] = int16_t(std::clamp(std::lround(inches * 160), 0L, long(INT16_MAX)));
    }
    // The box is rewritten with the stored value, so it shows the rounding and clamping.
    edValue->setText(valueText(i));
}

void TBaseYarnDesignForm::setCellColour(uint32_t colour) {
    const int i = std::max(0, colorCells->Selected());
    // Writes to the selected cell, or to the first cell when none is selected, in the byte order
    // colourOf reads.
    c_.colors[size_t(i)] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
    colorCells->ReDrawCell(i, colour);
}

TInfor TBaseYarnDesignForm::result() const {
    // Colours and twist direction come from c_; everything else is read from the widgets at the
    // time of the call.
    TInfor out = c_;
    out.countUnit = countUnitCode(cbUnit->currentIndex());
    out.type = uint8_t(cbType->currentIndex());
    out.hair = cbHair->isChecked() ? 1 : 0;
    out.count = seCount->value();
    if (perInch_)
        out.setTwistPerInch(seTwist->value());
    else
        out.setTwistPerMetre(seTwist->value());
    out.colorCount = seColorCount->value();
    std::vector<TInforEntry> e;
    // Normal yarn gets no entries; other types get one entry per used colour, in cell order.
    if (out.type != kYarnNormal)
        for (int i = 0; i < out.colorCount; ++i) e.push_back({int16_t(i), values_[size_t(i)]});
    out.setEntries(e);
    return out;
}
