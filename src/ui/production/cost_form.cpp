/*
 * Builds the cost window: line edits bound to fields of the open design's cost record, a panel of
 * four computed sheet figures, and Load, Save and Print buttons. numberField maps each numeric
 * edit to its double in the record. RefreshControls copies the record into the edits, and
 * editEnter and storeAll copy edits back into it. Enter in any edit reaches editEnter through
 * eventFilter. RefreshResults recomputes a CostSheet from the record and a copy of the design's
 * layer; it runs after RefreshControls, on each accepted Enter and whenever the window is shown.
 * The design session's reset and open signals re-run RefreshControls.
 */
#include "ui/production/cost_form.h"

#include "core/document/document.h"
#include "core/io/codepage.h"
#include "core/production/composition.h"
#include "core/production/cost_sheet.h"
#include "core/production/property_sheet.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"
#include "ui/printing/hidden_print_data_form.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <algorithm>

// Set by the constructor; the destructor clears it only while it still points at that window.
TCost_F* Cost_F = nullptr;
// Empty by default, so Load and Save open a QFileDialog unless something assigns a chooser.
std::function<QString(bool)> TCost_F::costFileChooser;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Both the main Return key and the keypad Enter count as Enter.
bool isEnterKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Only the alignment depends on the currency flag; how a value is formatted and parsed is decided
// later by isCurrencyEdit.
QLineEdit* makeEdit(QWidget* parent, const QString& name, bool currency) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (currency) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// editEnter compares the edit's text with this same conversion to tell whether a name was left
// unchanged.
QString nameText(const CodePageText& name) {
    return QString::fromStdString(name.utf8());
}

} // namespace

TCost_F::TCost_F(QWidget* parent) : QDialog(parent, Qt::Dialog) {
    Cost_F = this;
    setObjectName(QStringLiteral("Cost_F"));
    CostTable = loadTable("Cost");
    // t fetches a caption from the "Cost" string table by index.
    auto t = [this](int i) { return tableText(CostTable, i); };
    setWindowTitle(t(0));

    cedExchangeRate = makeEdit(this, QStringLiteral("cedExchangeRate"), true);
    edWorkDay = makeEdit(this, QStringLiteral("edWorkDay"), false);
    // Seven rows of item name and monthly amount. The 127-character limit is only on what can be
    // typed; editEnter enforces the byte limit.
    for (int i = 0; i < 7; ++i) {
        ed[size_t(i)] = makeEdit(this, QStringLiteral("ed%1").arg(i + 1), false);
        ed[size_t(i)]->setMaxLength(127);
        ced[size_t(i)] = makeEdit(this, QStringLiteral("ced%1").arg(i + 1), true);
    }
    edPolyLoss = makeEdit(this, QStringLiteral("edPolyLoss"), false);
    edSpanLoss = makeEdit(this, QStringLiteral("edSpanLoss"), false);
    edNylonLoss = makeEdit(this, QStringLiteral("edNylonLoss"), false);
    edPolyTreatLoss = makeEdit(this, QStringLiteral("edPolyTreatLoss"), false);
    edSpanTreatLoss = makeEdit(this, QStringLiteral("edSpanTreatLoss"), false);
    edNylonTreatLoss = makeEdit(this, QStringLiteral("edNylonTreatLoss"), false);
    edCAPA = makeEdit(this, QStringLiteral("edCAPA"), false);
    edMachineCount = makeEdit(this, QStringLiteral("edMachineCount"), false);
    cedCMT_Machine = makeEdit(this, QStringLiteral("cedCMT_Machine"), true);
    edRawLoss = makeEdit(this, QStringLiteral("edRawLoss"), false);
    edRawMargin = makeEdit(this, QStringLiteral("edRawMargin"), false);
    cedTreatCost = makeEdit(this, QStringLiteral("cedTreatCost"), true);
    edTreatLoss = makeEdit(this, QStringLiteral("edTreatLoss"), false);
    edTreatMargin = makeEdit(this, QStringLiteral("edTreatMargin"), false);

    // rows appends label/edit pairs starting at the grid's current rowCount(), so successive calls
    // stack their pairs under what is already there.
    auto rows = [&](QGridLayout* g, std::initializer_list<std::pair<int, QLineEdit*>> items) {
        int r = g->rowCount();
        for (const auto& [label, edit] : items) {
            g->addWidget(new QLabel(t(label), this), r, 0);
            g->addWidget(edit, r, 1);
            ++r;
        }
    };

    // Left: the rate, the month and its cost items.
    auto* left = new QGridLayout;
    rows(left, {{1, cedExchangeRate}, {17, edWorkDay}});
    auto* items = new QGroupBox(this);
    items->setObjectName(QStringLiteral("gbCostItems"));
    auto* itemGrid = new QGridLayout(items);
    for (int i = 0; i < 7; ++i) {
        itemGrid->addWidget(new QLabel(QStringLiteral("(%1)").arg(i + 1), items), i, 0);
        itemGrid->addWidget(ed[size_t(i)], i, 1);
        itemGrid->addWidget(ced[size_t(i)], i, 2);
    }
    itemGrid->setColumnStretch(1, 3);
    itemGrid->setColumnStretch(2, 2);
    // The cost item group spans both the label and edit columns of the left grid.
    left->addWidget(items, left->rowCount(), 0, 1, 2);
    rows(left, {{5, edCAPA}, {6, edMachineCount}, {7, cedCMT_Machine}});
    left->setColumnStretch(1, 1);

    // Right: losses and margins of the greige and the finished fabric.
    auto* right = new QGridLayout;
    rows(right, {{2, edPolyLoss},
                 {3, edNylonLoss},
                 {4, edSpanLoss},
                 {13, edPolyTreatLoss},
                 {14, edNylonTreatLoss},
                 {15, edSpanTreatLoss},
                 {16, edRawLoss},
                 {8, edRawMargin},
                 {18, cedTreatCost},
                 {9, edTreatLoss},
                 {10, edTreatMargin}});
    right->setColumnStretch(1, 1);

    btLoad = new QPushButton(t(11), this);
    btLoad->setObjectName(QStringLiteral("btLoad"));
    btSave = new QPushButton(t(12), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btLoad->setAutoDefault(false);
    btSave->setAutoDefault(false);
    connect(btLoad, &QPushButton::clicked, this, [this] { btLoadClick(); });
    connect(btSave, &QPushButton::clicked, this, [this] { btSaveClick(); });
    // The printed cost sheet, in the preview window (printing from there).
    btPrint = new QPushButton(tableText(loadTable("Print"), 0), this);
    btPrint->setObjectName(QStringLiteral("btPrint"));
    btPrint->setAutoDefault(false);
    connect(btPrint, &QPushButton::clicked, this, [this] {
        if (storeAll()) kentra::ui::printCostSheet(this);
    });

    // Results: the sheet's figures as the inputs stand.
    PrintCostTable = loadTable("Print_cost");
    auto* results = new QGroupBox(tableText(PrintCostTable, 0), this);
    results->setObjectName(QStringLiteral("gbResults"));
    auto* resultGrid = new QGridLayout(results);
    resultGrid->addWidget(new QLabel(tableText(PrintCostTable, 45), results), 0, 1, Qt::AlignRight);
    resultGrid->addWidget(new QLabel(QStringLiteral("U$"), results), 0, 2, Qt::AlignRight);
    resultGrid->addWidget(new QLabel(tableText(PrintCostTable, 44), results), 0, 3, Qt::AlignRight);
    // The four rows follow the order of figures in RefreshResults: yarn cost, knitting fee, greige
    // price, finished price.
    const int resultLabels[4] = {23, 24, 37, 43};
    for (int i = 0; i < 4; ++i) {
        auto* name = new QLabel(tableText(PrintCostTable, resultLabels[i]), results);
        lbResultAmount[size_t(i)] = new QLabel(results);
        lbResultDollars[size_t(i)] = new QLabel(results);
        lbResultShare[size_t(i)] = new QLabel(results);
        // Only the amount and share labels get object names; the U$ labels stay unnamed.
        lbResultAmount[size_t(i)]->setObjectName(QStringLiteral("lbResultAmount%1").arg(i));
        lbResultShare[size_t(i)]->setObjectName(QStringLiteral("lbResultShare%1").arg(i));
        resultGrid->addWidget(name, i + 1, 0);
        for (int col = 1; col <= 3; ++col) {
            QLabel* l = col == 1   ? lbResultAmount[size_t(i)]
                        : col == 2 ? lbResultDollars[size_t(i)]
                                   : lbResultShare[size_t(i)];
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            resultGrid->addWidget(l, i + 1, col);
        }
    }
    resultGrid->setColumnStretch(0, 1);
    right->addWidget(results, right->rowCount(), 0, 1, 2);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(18);
    // Each column keeps its rows together at the top.
    for (QGridLayout* g : {left, right}) {
        g->setVerticalSpacing(6);
        auto* column = new QVBoxLayout;
        column->addLayout(g);
        column->addStretch(1);
        columns->addLayout(column, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btLoad);
    buttons->addWidget(btSave);
    buttons->addWidget(btPrint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(12);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // Every line edit, including the item names, sends its key presses to eventFilter.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->installEventFilter(this);
    // The font is applied before the widths below are measured, because they use each edit's
    // fontMetrics.
    applyInterfaceFont(this, app().interfaceFontName);
    // A right-aligned edit narrower than its figure hides the figure's first digits: every number
    // edit is wide enough for the largest figure of its kind, in the font it shows.
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        // Name edits hold free text and are skipped.
        if (std::find(ed.begin(), ed.end(), e) != ed.end()) continue;
        const QString widest =
            isCurrencyEdit(e) ? QStringLiteral("999,999,999,999.99") : QStringLiteral("99,999.999");
        QStyleOptionFrame option;
        option.initFrom(e);
        option.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e);
        const QMargins m = e->textMargins();
        // The pixel width of the widest sample string, plus the edit's text margins and a fixed
        // padding; sizeFromContents then adds the style's frame.
        const int text = e->fontMetrics().horizontalAdvance(widest) + m.left() + m.right() + 2 * 2 + 2;
        e->setMinimumWidth(
            e->style()
                ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, e->fontMetrics().height()), e)
                .width());
    }
    // At least 640 pixels wide, or wider if the layout needs more.
    resize(std::max(640, sizeHint().width()), sizeHint().height());

    // Without a design session the edits map to no field: numberField returns null and editEnter
    // returns false.
    if (DesignSession* s = designSession()) {
        // Registers this window with the session as its TotalCost window, passing callbacks to
        // toggle it and to report whether it is visible.
        s->offerWindow(
            DesignWindow::TotalCost, this, [this] { toggleWindow(); }, [this] { return isVisible(); });
        connect(s, &DesignSession::designReset, this, [this] { RefreshControls(); });
        connect(s, &DesignSession::designOpened, this, [this] { RefreshControls(); });
    }
    RefreshControls();
}

TCost_F::~TCost_F() {
    if (Cost_F == this) Cost_F = nullptr;
}

// Ten edits count as currency: the exchange rate, CMT per machine, the finishing cost and the
// seven item amounts.
bool TCost_F::isCurrencyEdit(const QLineEdit* edit) const {
    if (edit == cedExchangeRate || edit == cedCMT_Machine || edit == cedTreatCost) return true;
    for (const QLineEdit* c : ced)
        if (edit == c) return true;
    return false;
}

// The table is rebuilt on each call because the pointers lead into the current document's cost
// record. Example: ced[2] yields &c.costValues[2]. Name edits and any other widget give null.
double* TCost_F::numberField(QLineEdit* edit) const {
    if (!designSession()) return nullptr;
    CostData& c = designSession()->doc.cost;
    const std::pair<QLineEdit*, double*> fields[] = {
        {cedExchangeRate, &c.exchangeRate},
        {edWorkDay, &c.workDays},
        {edPolyLoss, &c.polyLoss},
        {edSpanLoss, &c.spanLoss},
        {edNylonLoss, &c.nylonLoss},
        {edPolyTreatLoss, &c.polyTreatLoss},
        {edSpanTreatLoss, &c.spanTreatLoss},
        {edNylonTreatLoss, &c.nylonTreatLoss},
        {edCAPA, &c.capa},
        {edMachineCount, &c.machineCount},
        {cedCMT_Machine, &c.cmtPerMachine},
        {edRawLoss, &c.rawLoss},
        {edRawMargin, &c.rawMargin},
        {cedTreatCost, &c.treatCost},
        {edTreatLoss, &c.treatLoss},
        {edTreatMargin, &c.treatMargin},
    };
    for (const auto& [e, field] : fields)
        if (e == edit) return field;
    for (size_t i = 0; i < ced.size(); ++i)
        if (ced[i] == edit) return &c.costValues[i];
    return nullptr;
}

// Numeric edits are filled first, then the seven names, then the results. Edits that numberField
// does not map are left as they are.
void TCost_F::RefreshControls() {
    if (!designSession()) return;
    const CostData& c = designSession()->doc.cost;
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        // Currency fields are shown grouped with two decimals; all other numbers use their
        // shortest text.
        if (const double* v = numberField(e))
            e->setText(QString::fromStdString(isCurrencyEdit(e) ? groupedNumberText(*v, 2)
                                                                : shortestNumberText(*v)));
    }
    for (int i = 0; i < 7; ++i) ed[size_t(i)]->setText(nameText(c.costName(i)));
    RefreshResults();
}

// Name edits are checked first and return true without touching the record if their text still
// matches the stored name.
bool TCost_F::editEnter(QLineEdit* edit) {
    if (!designSession()) return false;
    CostData& c = designSession()->doc.cost;
    for (int i = 0; i < 7; ++i) {
        if (edit != ed[size_t(i)]) continue;
        const QString text = edit->text();
        // An unchanged name keeps its exact bytes.
        if (text == nameText(c.costName(i))) return true;
        // The field keeps 127 bytes: drop whole characters rather than split a double-byte one.
        QString kept = text;
        // Each pass re-encodes the whole remaining text to CP949 and removes its last character
        // until the bytes fit within kNameField - 1. Whole characters are removed, so a
        // double-byte character is never split.
        std::string bytes;
        for (;;) {
            const QByteArray utf8 = kept.toUtf8();
            bytes = utf8ToCodepage(std::string_view(utf8.constData(), size_t(utf8.size())), "CP949");
            // The empty-text check ends the loop even if an empty string would not fit.
            if (bytes.size() <= CostData::kNameField - 1 || kept.isEmpty()) break;
            kept.chop(1);
        }
        c.setCostName(i, CodePageText::fromBytes(bytes));
        return true;
    }
    // A widget with no field returns false, and storeAll treats that as a failure.
    double* field = numberField(edit);
    if (!field) return false;
    const QString text = edit->text().trimmed();
    // Blank text leaves the record's value as it is and still counts as success.
    if (text.isEmpty()) return true;
    double value = 0;
    const bool currency = isCurrencyEdit(edit);
    // Currency edits accept the currency entry form; other edits accept plain floating point text.
    const bool ok =
        currency ? parseCurrencyEntry(text.toStdString(), value) : parseFloatEntry(text.toStdString(), value);
    // On a bad number a warning is shown, focus goes back to the edit, and the record keeps its
    // old value.
    if (!ok) {
        showMessage(this, QStringLiteral("'%1' is not a valid floating point value").arg(edit->text()),
                    QMessageBox::Warning);
        edit->setFocus();
        return false;
    }
    *field = value;
    // A currency edit shows its value in its own format once it is taken.
    if (currency) edit->setText(QString::fromStdString(groupedNumberText(value, 2)));
    return true;
}

// Edits are taken in findChildren order. The first failure stops the loop, so edits handled before
// it have already written to the record.
bool TCost_F::storeAll() {
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (!editEnter(e)) return false;
    return true;
}

// Creates the "cost" folder under the program's files if it is missing, on every call.
QString TCost_F::costFolder() const {
    const QString folder = pathText(programFile("cost"));
    QDir().mkpath(folder);
    return folder;
}

// storeAll runs first so the file holds what the edits show; a bad number cancels the save before
// any file is chosen.
void TCost_F::btSaveClick() {
    if (!designSession() || !storeAll()) return;
    QString path;
    if (costFileChooser) {
        path = costFileChooser(true);
    } else {
        QFileDialog dialog(this, QString(), costFolder(), QStringLiteral("Cost Files(*.cst)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("cst"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    // An empty path means the user cancelled.
    if (path.isEmpty()) return;
    if (saveCostFile(pathBytes(path), designSession()->doc.cost) != ReadStatus::Ok)
        showMessage(this, messageText(69), QMessageBox::Warning);
}

// Load does not call storeAll, so values typed but not yet entered are overwritten by the file's
// contents.
void TCost_F::btLoadClick() {
    if (!designSession()) return;
    QString path;
    if (costFileChooser) {
        path = costFileChooser(false);
    } else {
        QFileDialog dialog(this, QString(), costFolder(), QStringLiteral("Cost Files(*.cst)"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("cst"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    }
    if (path.isEmpty()) return;
    // RefreshControls runs whatever the load returned, so the edits always show the record as it
    // now stands.
    const ReadStatus r = loadCostFile(pathBytes(path), designSession()->doc.cost);
    RefreshControls();
    if (r != ReadStatus::Ok) showMessage(this, messageText(71), QMessageBox::Warning);
}

void TCost_F::showEvent(QShowEvent* event) {
    // The yarns, the composition and the densities may have changed while the window was hidden.
    RefreshResults();
    QDialog::showEvent(event);
}

// Results come from the cost record plus the design's yarns, densities and widths. The greige
// figures come from mainData and the finished figures from simulationData.
void TCost_F::RefreshResults() {
    if (!designSession()) return;
    const Document& d = designSession()->doc;
    // The yarn uses follow the design; worked out on a copy, the open design stays as it is.
    VelLayer layer = *d.velLayer;
    // refreshYarnUses recomputes the copy's yarn uses from the guide bar and main data before the
    // sheet reads them.
    refreshYarnUses(layer, d.guideBarData, d.mainData);
    const CostSheet sheet = computeCostSheet(
        d.cost, layer.yarns, layer.yarnUses, d.mainData.cpc, d.simulationData.fabricCpc, d.mainData.width,
        d.simulationData.fabricWidth, d.mainData.gauge, d.simulationData.fabricWpi);
    // The order matches the result rows built in the constructor.
    const double figures[4] = {sheet.yarnCost, sheet.knittingFee, sheet.greigePrice, sheet.finishedPrice};
    for (size_t i = 0; i < 4; ++i) {
        // The amount is shown with three decimals, the U$ column divides by the exchange rate and
        // shows four decimals, and the share comes from sheet.shareOf. Example: a figure of 1200
        // at a rate of 1200 gives 1 in the U$ column.
        lbResultAmount[i]->setText(QString::fromStdString(groupedNumberText(figures[i], 3)));
        lbResultDollars[i]->setText(
            QString::fromStdString(groupedNumberText(figures[i] / d.cost.exchangeRate, 4)));
        lbResultShare[i]->setText(QString::fromStdString(percentText(sheet.shareOf(figures[i]))));
    }
}

void TCost_F::toggleWindow() {
    toggleToolWindow(this);
}

// Enter in a line edit is always consumed, even when the value is rejected; results are recomputed
// only after editEnter accepts. All other events go to QDialog.
bool TCost_F::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(event))) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            if (editEnter(e)) RefreshResults();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
