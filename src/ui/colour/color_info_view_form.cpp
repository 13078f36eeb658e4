/*
 * Fills a small read-only dialog for one book colour. A two-column table gets a row for each label
 * tag, with the tag's display name and the colour's text under that tag. Beside it are a swatch
 * and the colour's RGB and derived CMY values. The constructor builds the widgets once, and
 * showColour refills them for each colour.
 */
#include "ui/colour/color_info_view_form.h"

#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TColorInfoViewForm* ColorInfoViewForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

TColorInfoViewForm::TColorInfoViewForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    // The global points at this dialog. The destructor clears it only if it still does, so a newer
    // instance stays registered.
    ColorInfoViewForm = this;
    setObjectName(QStringLiteral("ColorInfoViewForm"));
    const TStringTable table = loadTable("DTPColorLibrary");
    setWindowTitle(tableText(table, 17));
    sgTags = new QTableWidget(0, 2, this);
    sgTags->setObjectName(QStringLiteral("sgTags"));
    sgTags->horizontalHeader()->hide();
    sgTags->verticalHeader()->hide();
    // Column 0 is fixed at 150 pixels, and the text column stretches to the table's width.
    sgTags->horizontalHeader()->setStretchLastSection(true);
    sgTags->setColumnWidth(0, 150);
    sgTags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTags->setSelectionMode(QAbstractItemView::NoSelection);
    shColor = new QLabel(this);
    shColor->setObjectName(QStringLiteral("shColor"));
    shColor->setFixedSize(90, 70);
    shColor->setFrameShape(QFrame::Box);
    lbRGB = new QLabel(this);
    lbRGB->setObjectName(QStringLiteral("lbRGB"));
    lbCMY = new QLabel(this);
    lbCMY->setObjectName(QStringLiteral("lbCMY"));
    auto* close = new QPushButton(commonText(6), this);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* values = new QVBoxLayout;
    values->addWidget(shColor);
    values->addWidget(lbRGB);
    values->addWidget(lbCMY);
    values->addStretch(1);
    values->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(sgTags, 1);
    layout->addLayout(values);
    applyInterfaceFont(this, app().interfaceFontName);
    resize(440, 170);
}

TColorInfoViewForm::~TColorInfoViewForm() {
    if (ColorInfoViewForm == this) ColorInfoViewForm = nullptr;
}

void TColorInfoViewForm::showColour(const TDTPBookColor& colour, const std::vector<LabelTag>& labels) {
    // Setting the row count first drops rows left over from a colour with more tags. Every row
    // that remains gets fresh items.
    sgTags->setRowCount(int(labels.size()));
    for (size_t i = 0; i < labels.size(); ++i) {
        sgTags->setItem(int(i), 0, new QTableWidgetItem(QString::fromUtf8(labels[i].name)));
        sgTags->setItem(
            int(i), 1,
            new QTableWidgetItem(designText(colorNameText(colour.color, colour.tags, labels[i].tag))));
    }
    const RgbQuad& q = colour.color.color;
    shColor->setStyleSheet(
        QStringLiteral("background: rgb(%1,%2,%3);").arg(q.rgbRed).arg(q.rgbGreen).arg(q.rgbBlue));
    lbRGB->setText(QStringLiteral("R %1  G %2  B %3").arg(q.rgbRed).arg(q.rgbGreen).arg(q.rgbBlue));
    // C, M and Y are 255 minus red, green and blue. For example, red 200, green 0, blue 255 shows
    // C 55, M 255, Y 0.
    lbCMY->setText(
        QStringLiteral("C %1  M %2  Y %3").arg(255 - q.rgbRed).arg(255 - q.rgbGreen).arg(255 - q.rgbBlue));
}
