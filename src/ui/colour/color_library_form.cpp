/*
 * Shows colours in one dialog as one of four views. The working palette appears as a list, one row
 * of the printer colour guide as a table of cells, and a window of pages over the CV standard or
 * CV textile library as chip shapes. A QStackedWidget holds three pages; the two CV views share
 * the chip page, and view_ picks which library fills it. Selecting a palette row sets the palette
 * grid's chosen entry, while a chip click or a printer cell double-click emits entryChosen with a
 * TColorData. The navigation buttons and the page edit move the guide row or the first page.
 */
#include "ui/colour/color_library_form.h"

#include "core/colour/colour_chart.h"
#include "core/colour/colour_library.h"
#include "platform/picture_qimage.h"
#include "ui/colour/colour_output.h"
#include "ui/colour/dib256_palette.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"
#include "ui/imaging/cv_shape.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TColorLibraryForm* ColorLibraryForm = nullptr;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Chips are 65 pixels square at a 74-pixel pitch, leaving 9 pixels between them. A line is 88
// tall, enough for the chip plus the 16-pixel code label below it.
constexpr int kChipSize = 65;
constexpr int kChipPitch = 74;
constexpr int kLineHeight = 88;
constexpr int kKeyWidth = 64;

// Tables are read-only with single selection and fixed section sizes, so the widths the form sets
// hold.
QTableWidget* makeTable(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return t;
}

QTableWidgetItem* item(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* it = new QTableWidgetItem(text);
    it->setTextAlignment(align);
    return it;
}

} // namespace

TColorLibraryForm::TColorLibraryForm(const ColourLibraries* libs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), libraries(libs) {
    ColorLibraryForm = this;
    setObjectName(QStringLiteral("ColorLibraryForm"));
    LibraryTable = loadTable("ColorLibrary");

    views = new QStackedWidget(this);

    // Palette list: entries 1..251, one a row.
    sgPalette = makeTable(views, "sgPalette");
    sgPalette->setColumnCount(8);
    // Row r shows entry r + 1; entry 0 has no row.
    sgPalette->setRowCount(kLastShownEntry);
    sgPalette->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgPalette->verticalHeader()->hide();
    sgPalette->verticalHeader()->setDefaultSectionSize(24);
    sgPalette->setHorizontalHeaderLabels(
        {text(1), text(2), text(3), text(4), QStringLiteral("CMY"), QStringLiteral("HLS"), text(5), text(6)});
    // The CMY and HLS columns are wider than 88 so that "255 - 255 - 255" fits the interface font.
    const int widths[8] = {40, 60, 140, 280, 112, 112, 80, 64};
    for (int c = 0; c < 8; ++c) sgPalette->setColumnWidth(c, widths[c]);
    // Only the new row is used. The handler does nothing while fillPalette or showPaletteRow moves
    // the selection, so refilling the list never changes the palette's chosen entry.
    connect(sgPalette, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!filling_ && row >= 0 && paletteGrid_) paletteGrid_->SetChoiceIndex(row + 1);
    });
    views->addWidget(sgPalette);

    // Printer guide: one guide row, numbers across and steps down.
    sgPrinter = makeTable(views, "sgPrinter");
    sgPrinter->horizontalHeader()->setDefaultSectionSize(70);
    sgPrinter->verticalHeader()->setDefaultSectionSize(60);
    sgPrinter->verticalHeader()->setFixedWidth(40);
    sgPrinter->horizontalHeader()->setFixedHeight(24);
    // Qt passes the cell's row and column, which are the step and the number within the current
    // guide row.
    connect(sgPrinter, &QTableWidget::cellDoubleClicked, this, &TColorLibraryForm::sgPrinterDblClick);
    views->addWidget(sgPrinter);

    // CV libraries: five pages a line each, seven swatches a page.
    pnCv = new QWidget(views);
    pnCv->setObjectName(QStringLiteral("pnCv"));
    pnCv->setAutoFillBackground(true);
    for (int line = 0; line < kPageLines; ++line) {
        const int y = 8 + line * kLineHeight;
        auto* key = new QLabel(pnCv);
        key->setGeometry(8, y, kKeyWidth - 8, kChipSize);
        key->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        key->setStyleSheet(QStringLiteral("font-weight: bold;"));
        lbPageKey[size_t(line)] = key;
        for (int c = 0; c < kChipsPerLine; ++c) {
            auto* chip = new TCvShape(pnCv);
            chip->SetShape(cvstScissors);
            // Chip c of a line starts at x = 72 + 74c, so the third chip (c = 2) starts at x =
            // 220.
            chip->setGeometry(kKeyWidth + 8 + c * kChipPitch, y, kChipSize, kChipSize);
            chip->setCursor(Qt::PointingHandCursor);
            // line and c are captured by value, so each chip reports its own position. Only the
            // left button chooses.
            chip->OnMouseDown = [this, line, c](TCvShape*, QMouseEvent* e) {
                if (e->button() == Qt::LeftButton) chipClick(line, c);
            };
            chips[size_t(line)][size_t(c)] = chip;
            auto* code = new QLabel(pnCv);
            // The code label is 8 pixels wider than the chip and starts 4 pixels to its left, so
            // it stays centred one pixel below the chip.
            code->setGeometry(kKeyWidth + 8 + c * kChipPitch - 4, y + kChipSize + 1, kChipSize + 8, 16);
            code->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            chipCodes[size_t(line)][size_t(c)] = code;
        }
    }
    sbPages = new QScrollBar(Qt::Vertical, pnCv);
    sbPages->setObjectName(QStringLiteral("sbPages"));
    // Placed just past the last chip column and as tall as all the page lines together.
    sbPages->setGeometry(kKeyWidth + 8 + kChipsPerLine * kChipPitch + 4, 4, 16, kPageLines * kLineHeight);
    connect(sbPages, &QScrollBar::valueChanged, this, [this](int v) {
        // Ignored while fillCv sets the range and value, so filling does not recurse through
        // setFirstPage.
        if (!filling_) setFirstPage(v);
    });
    views->addWidget(pnCv);

    // Navigation and output.
    pnNavigation = new QWidget(this);
    auto* nav = new QHBoxLayout(pnNavigation);
    nav->setContentsMargins(0, 0, 0, 0);
    lbPage = new QLabel(text(12), pnNavigation);
    edPage = new QLineEdit(pnNavigation);
    edPage->setObjectName(QStringLiteral("edPage"));
    edPage->setFixedWidth(60);
    connect(edPage, &QLineEdit::returnPressed, this, &TColorLibraryForm::edPageEnter);
    // Builds a navigation button from a string table index and connects it to the given member.
    auto button = [this](int index, const char* name, void (TColorLibraryForm::*fn)()) {
        auto* b = new QPushButton(text(index), pnNavigation);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, fn);
        return b;
    };
    btFirst = button(7, "btFirst", &TColorLibraryForm::btFirstClick);
    btCenter = button(8, "btCenter", &TColorLibraryForm::btCenterClick);
    btEnd = button(9, "btEnd", &TColorLibraryForm::btEndClick);
    btBefore = button(10, "btBefore", &TColorLibraryForm::btBeforeClick);
    btNext = button(11, "btNext", &TColorLibraryForm::btNextClick);
    nav->addWidget(lbPage);
    nav->addWidget(edPage);
    for (QPushButton* b : {btFirst, btCenter, btEnd, btBefore, btNext}) nav->addWidget(b);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pnNavigation);
    bottom->addStretch();
    btSave = new QPushButton(text(19), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setAutoDefault(false);
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    btPrint = new QPushButton(text(20), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrint->setAutoDefault(false);
    connect(btPrint, &QPushButton::clicked, this, [this] { btPrintClick(); });
    bottom->addWidget(btSave);
    bottom->addWidget(btPrint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(views, 1);
    layout->addLayout(bottom);
    applyInterfaceFont(this, app().interfaceFontName);
    move(280, 80);
    // Opens on the palette view. Without a palette grid the list stays empty; showEvent fills it
    // the next time the window is shown.
    SetViewKind(vwPalette);
}

void TColorLibraryForm::setPaletteGrid(TDIB256Palette* grid) {
    paletteGrid_ = grid;
}

QString TColorLibraryForm::text(int index) const {
    return tableText(LibraryTable, index);
}

const TColorLibrary* TColorLibraryForm::cvLibrary() const {
    if (!libraries) return nullptr;
    if (view_ == vwCvStandard) return &libraries->cvStandard;
    if (view_ == vwCvTextile) return &libraries->cvTextile;
    return nullptr;
}

void TColorLibraryForm::SetViewKind(int view) {
    const int previous = view_;
    // Out-of-range kinds are clamped into 0 to vwCvTextile. The CV textile view reuses the stacked
    // page of the CV standard view.
    view_ = std::clamp(view, 0, int(vwCvTextile));
    views->setCurrentIndex(view_ == vwCvTextile ? vwCvStandard : view_);
    setWindowTitle(text(0) + QStringLiteral(" - ") + text(15 + view_));
    pnNavigation->setVisible(view_ != vwPalette);
    if (view_ == vwPalette) {
        fillPalette();
        resize(920, 600);
    } else if (view_ == vwPrinter) {
        fillPrinter();
        resize(920, 600);
    } else {
        // The first page resets only when the view actually changes, including a switch between
        // the two CV libraries, whose page counts can differ.
        if (previous != view_) firstPage_ = 0;
        fillCv();
        // The width covers the key column, the chips, the scrollbar and the margins. The height
        // covers every page line plus room for the bottom bar.
        resize(kKeyWidth + 8 + kChipsPerLine * kChipPitch + 40 + 12, kPageLines * kLineHeight + 60);
    }
    updatePageEdit();
}

void TColorLibraryForm::updatePageEdit() {
    if (view_ == vwPrinter) {
        edPage->setText(QString::number(guideRow_ + 1));
    } else if (const TColorLibrary* lib = cvLibrary()) {
        if (lib->PageCount() > 0)
            edPage->setText(QString::number(lib->Page(firstPage_).key));
        else
            edPage->setText(view_ == vwCvStandard ? QStringLiteral("1") : QStringLiteral("1001"));
    }
}

void TColorLibraryForm::refreshPalette(int entry) {
    // Skipped while the list is hidden or another view is shown, because showEvent refills the
    // whole list on the next show. An entry outside the listed range, such as -1, refills every
    // row.
    if (view_ != vwPalette || !isVisible()) return;
    if (entry < 1 || entry > kLastShownEntry)
        fillPalette();
    else
        fillPaletteRow(entry);
}

void TColorLibraryForm::showEvent(QShowEvent* event) {
    if (view_ == vwPalette) fillPalette();
    QDialog::showEvent(event);
}

void TColorLibraryForm::fillPaletteRow(int entry) {
    if (!paletteGrid_) return;
    const TPalette& pal = *paletteGrid_->Palette();
    const int row = entry - 1;
    const PaletteListRow r = paletteListRow(pal.GetColorData(entry), entry, libraries);
    sgPalette->setItem(row, 0, item(QString::fromStdString(r.number), Qt::AlignCenter));
    // Each row's swatch label is made once and afterwards only restyled. The table holds it as a
    // cell widget.
    QLabel*& swatch = paletteSwatch[size_t(row)];
    if (!swatch) {
        swatch = new QLabel;
        sgPalette->setCellWidget(row, 1, swatch);
    }
    swatch->setStyleSheet(
        QStringLiteral("background-color: %1; margin: 2px;").arg(toQColor(pal.GetColor(entry)).name()));
    sgPalette->setItem(row, 2, item(QString::fromStdString(r.kind)));
    sgPalette->setItem(row, 3, item(designText(r.code)));
    sgPalette->setItem(row, 4, item(QString::fromStdString(r.cmy), Qt::AlignCenter));
    sgPalette->setItem(row, 5, item(QString::fromStdString(r.hls), Qt::AlignCenter));
    sgPalette->setItem(row, 6, item(QString::fromStdString(r.percent), Qt::AlignRight | Qt::AlignVCenter));
    sgPalette->setItem(row, 7, item(text(r.protect ? 13 : 14), Qt::AlignCenter));
}

void TColorLibraryForm::fillPalette() {
    if (!paletteGrid_) return;
    // filling_ keeps setCurrentCell from sending the chosen entry back to the palette grid.
    filling_ = true;
    for (int entry = 1; entry <= kLastShownEntry; ++entry) fillPaletteRow(entry);
    const int choice = paletteGrid_->ChoiceIndex();
    if (choice >= 1 && choice <= kLastShownEntry) sgPalette->setCurrentCell(choice - 1, 0);
    filling_ = false;
}

void TColorLibraryForm::showPaletteRow(int entry) {
    if (view_ != vwPalette || entry < 1 || entry > kLastShownEntry) return;
    filling_ = true;
    sgPalette->setCurrentCell(entry - 1, 0);
    sgPalette->scrollToItem(sgPalette->item(entry - 1, 0));
    filling_ = false;
}

void TColorLibraryForm::setGuideRow(int row) {
    // The row is held within 0 to kRows - 1, so Before on the first row or Next on the last leaves
    // it where it is.
    guideRow_ = std::clamp(row, 0, TPrinterColor::kRows - 1);
    if (view_ == vwPrinter) fillPrinter();
    updatePageEdit();
}

void TColorLibraryForm::fillPrinter() {
    const int row = guideRow_;
    const int steps = TPrinterColor::StepCount(row), numbers = TPrinterColor::NumberCount(row);
    // clear removes the items and the header labels. The rows and columns are then resized,
    // because each guide row has its own step and number counts.
    sgPrinter->clear();
    sgPrinter->setRowCount(steps);
    sgPrinter->setColumnCount(numbers);
    QStringList across, down;
    for (int n = 0; n < numbers; ++n) across << QString::number(n + 1);
    for (int s = 0; s < steps; ++s) down << QString::number(s + 1);
    sgPrinter->setHorizontalHeaderLabels(across);
    sgPrinter->setVerticalHeaderLabels(down);
    QFont small = font();
    small.setPointSize(std::max(6, small.pointSize() - 1));
    for (int s = 0; s < steps; ++s) {
        // Each step of the row belongs to a guide page, and each cell's code is built from that
        // page and the number.
        const int page = TPrinterColor::PageOf(row, s);
        for (int n = 0; n < numbers; ++n) {
            uint8_t r, g, b;
            TPrinterColor::PositionRGB(row, s, n, r, g, b);
            const TColor c = RGB2TColor(r, g, b);
            auto* it = item(QString::fromStdString(TPrinterColor::PN2Code(page, n)),
                            Qt::AlignHCenter | Qt::AlignBottom);
            it->setBackground(toQColor(c));
            // The text colour comes from TColorToBW of the cell colour. The font is one point
            // smaller, but never below 6.
            it->setForeground(toQColor(TColorToBW(c)));
            it->setFont(small);
            sgPrinter->setItem(s, n, it);
        }
    }
}

void TColorLibraryForm::showPrinterCell(int row, int step, int number) {
    if (view_ != vwPrinter) return;
    // A row change refills the table first, so the step and number are checked against the new
    // row's size.
    if (row != guideRow_) setGuideRow(row);
    if (step < sgPrinter->rowCount() && number < sgPrinter->columnCount()) {
        sgPrinter->setCurrentCell(step, number);
        sgPrinter->scrollToItem(sgPrinter->item(step, number), QAbstractItemView::PositionAtCenter);
    }
}

int TColorLibraryForm::pageScrollMax() const {
    const TColorLibrary* lib = cvLibrary();
    // This is the last first page that still fills every page line. It goes negative when a
    // library has fewer pages than lines, so callers floor it at 0. For example, with 12 pages and
    // kPageLines at 5 it is 7, which shows pages 7 to 11.
    return lib ? lib->PageCount() - kPageLines : 0;
}

void TColorLibraryForm::setFirstPage(int pageIndex) {
    // The clamp keeps Before at page 0, and Next or End at the last full window.
    firstPage_ = std::clamp(pageIndex, 0, std::max(0, pageScrollMax()));
    if (view_ == vwCvStandard || view_ == vwCvTextile) fillCv();
    updatePageEdit();
}

void TColorLibraryForm::showLibraryPage(int pageIndex) {
    if (view_ != vwCvStandard && view_ != vwCvTextile) return;
    // Puts the requested page on the third line, with two pages above it, as far as the clamp
    // allows. Page index 1 gives first page 0.
    setFirstPage(pageIndex - 2);
}

void TColorLibraryForm::fillCv() {
    const TColorLibrary* lib = cvLibrary();
    filling_ = true;
    // One page step of the scrollbar moves a whole screen of lines.
    sbPages->setRange(0, std::max(0, pageScrollMax()));
    sbPages->setPageStep(kPageLines);
    sbPages->setValue(firstPage_);
    filling_ = false;
    for (int line = 0; line < kPageLines; ++line) {
        const int p = firstPage_ + line;
        // Lines past the library's last page show no key, and chips past a page's entry count are
        // hidden.
        const bool has = lib && p < lib->PageCount();
        lbPageKey[size_t(line)]->setText(has ? QString::number(lib->Page(p).key) : QString());
        for (int c = 0; c < kChipsPerLine; ++c) {
            TCvShape* chip = chips[size_t(line)][size_t(c)];
            QLabel* code = chipCodes[size_t(line)][size_t(c)];
            const bool shown = has && size_t(c) < lib->Page(p).entries.size();
            chip->setVisible(shown);
            code->setVisible(shown);
            if (!shown) continue;
            const TColorLibraryEntry& e = lib->Page(p).entries[size_t(c)];
            // The same code text serves as the chip's tooltip and its label.
            const QString codeText = designText(lib->Code(e));
            chip->SetBrush(QBrush(toQColor(e.Color())));
            chip->setToolTip(codeText);
            code->setText(codeText);
        }
    }
}

void TColorLibraryForm::btFirstClick() {
    if (view_ == vwPrinter)
        setGuideRow(0);
    else
        setFirstPage(0);
}

void TColorLibraryForm::btCenterClick() {
    if (view_ == vwPrinter)
        setGuideRow(TPrinterColor::kRows / 2);
    else
        setFirstPage(std::max(0, pageScrollMax()) / 2);
}

void TColorLibraryForm::btEndClick() {
    if (view_ == vwPrinter)
        setGuideRow(TPrinterColor::kRows - 1);
    else
        setFirstPage(pageScrollMax());
}

void TColorLibraryForm::btBeforeClick() {
    if (view_ == vwPrinter)
        setGuideRow(guideRow_ - 1);
    else
        setFirstPage(firstPage_ - 1);
}

void TColorLibraryForm::btNextClick() {
    if (view_ == vwPrinter)
        setGuideRow(guideRow_ + 1);
    else
        setFirstPage(firstPage_ + 1);
}

void TColorLibraryForm::edPageEnter() {
    bool ok = false;
    // Text that is not a number restores the edit to the current position.
    const int v = edPage->text().trimmed().toInt(&ok);
    if (!ok) {
        updatePageEdit();
        return;
    }
    // In the printer view the number is a 1-based guide row. In the CV views it is a page key,
    // which the library's SearchPage turns into a page index.
    if (view_ == vwPrinter)
        setGuideRow(v - 1);
    else if (const TColorLibrary* lib = cvLibrary())
        setFirstPage(lib->SearchPage(v));
}

void TColorLibraryForm::chipClick(int line, int chip) {
    const TColorLibrary* lib = cvLibrary();
    if (!lib || !paletteGrid_) return;
    uint16_t key = 0;
    // Search receives the page index and the chip position and sets key. A null entry ends the
    // click without a choice.
    const TColorLibraryEntry* e = lib->Search(firstPage_ + line, chip, key);
    if (!e) return;
    TColorData d;
    // The data kind follows the library shown. Unlike a printer cell, a chip choice leaves the
    // dialog open.
    if (view_ == vwCvStandard)
        d.SetCvStandardColor(key, e->number, e->red, e->green, e->blue);
    else
        d.SetCvTextileColor(key, e->number, e->red, e->green, e->blue);
    emit entryChosen(d);
}

void TColorLibraryForm::sgPrinterDblClick(int step, int number) {
    if (!paletteGrid_ || step < 0 || number < 0) return;
    // Checked against the current guide row's counts, not only against the table's size.
    if (step >= TPrinterColor::StepCount(guideRow_) || number >= TPrinterColor::NumberCount(guideRow_))
        return;
    uint8_t r, g, b;
    TPrinterColor::PositionRGB(guideRow_, step, number, r, g, b);
    TColorData d;
    // The guide page, the number within it and the RGB together identify the printer colour. The
    // dialog then hides.
    d.SetPrinterColor(uint16_t(TPrinterColor::PageOf(guideRow_, step)), uint8_t(number), r, g, b);
    emit entryChosen(d);
    hide();
}

QImage TColorLibraryForm::viewPicture() {
    // Grabs whichever stacked page is current, so both CV views save the chip page as it is drawn.
    return views->currentWidget()->grab().toImage();
}

bool TColorLibraryForm::btSaveClick() {
    return savePictureAs(this, viewPicture(), QStringLiteral("ColorLibrary.bmp"));
}

bool TColorLibraryForm::btPrintClick() {
    if (view_ == vwPalette) {
        if (!paletteGrid_) return false;
        return printChipSheets(
            this, QStringLiteral("Color Chart Library"), QStringLiteral("<<   COLOR   CHART   GUIDE   >>"),
            paletteChartLines(*paletteGrid_->Palette(), libraries), kChartChipsPerLine, false);
    }
    if (view_ == vwPrinter) {
        // Only the current guide row is printed, and its title shows the row 1-based.
        return printChipSheets(this, QStringLiteral("Printer Color Library Page %1").arg(guideRow_ + 1),
                               QStringLiteral("<<   PRINTER    COLOR    GUIDE   >>"),
                               printerGuideLines(guideRow_, 1), kGuideChipsPerLine, false);
    }
    const TColorLibrary* lib = cvLibrary();
    if (!lib) return false;
    const bool standard = view_ == vwCvStandard;
    // Prints up to kPageLines pages starting from firstPage_, which are the pages on screen,
    // titled with the 1-based first page.
    return printChipSheets(this,
                           QStringLiteral("%1 Page %2")
                               .arg(standard ? QStringLiteral("CV Standard Color Library")
                                             : QStringLiteral("CV Textile Color Library"))
                               .arg(firstPage_ + 1),
                           standard ? QStringLiteral("<< CV  STANDARD  COLOR  LIBRARY >>")
                                    : QStringLiteral("<< CV  TEXTILE  COLOR  LIBRARY >>"),
                           libraryChipLines(*lib, firstPage_, kPageLines), kLibraryChipsPerLine, true);
}
