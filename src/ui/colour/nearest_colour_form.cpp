/*
 * Builds the nearest-colour tool window: a query line, a swatch, a library chooser and a
 * five-column result list. Choosing a library rebuilds the search index from that combobox item's
 * data string. Editing the query, or followColour, only arms a zero-interval single-shot timer, so
 * a burst of edits becomes one searchNow call when the event loop next runs. searchNow parses the
 * query into a Lab value and a display colour, paints the swatch, and lists the hits the index
 * returns for kTop with their delta E.
 */
#include "ui/colour/nearest_colour_form.h"

#include "core/colour/colour_library.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kentra;
using namespace kentra::ui;

namespace {
// Palette table entries of this window.
enum NearestText {
    txLibrary = 3,
    txCode = 22,
    txNearest = 36,
    txColour = 37,
    txQueryHint = 38,
    txName = 39,
    txDeltaE = 40,
    txAll = 41,
    txUserLibraries = 42,
};

// Colours the label through a stylesheet. QColor::name() supplies the #rrggbb value, and a thin
// dark border keeps light colours visible.
void paintSwatch(QLabel* box, TColor colour) {
    box->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(toQColor(colour).name()));
}

// Pads the value to six hex digits and upper-cases it, so 255 gives "#0000FF". followColour
// compares the edit's text against exactly this form.
QString hexText(TColor colour) {
    return QStringLiteral("#%1").arg(TColorToRGB(colour), 6, 16, QLatin1Char('0')).toUpper();
}
} // namespace

// Builds the widgets and connects the signals, then calls libraryChanged once so an index exists
// before the first search. With a null library set, the built-in library items are left out and
// the index stays empty.
TNearestColourForm::TNearestColourForm(const ColourLibraries* libraries, std::string programDir,
                                       const TStringTable& texts, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      libraries_(libraries), programDir_(std::move(programDir)), texts_(texts) {
    setObjectName(QStringLiteral("NearestColourForm"));
    setWindowTitle(text(txNearest));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(text(txColour), this));
    edColour = new QLineEdit(this);
    edColour->setObjectName(QStringLiteral("edColour"));
    edColour->setPlaceholderText(text(txQueryHint));
    top->addWidget(edColour, 1);
    lbSwatch = new QLabel(this);
    lbSwatch->setObjectName(QStringLiteral("lbSwatch"));
    lbSwatch->setFixedSize(40, 22);
    top->addWidget(lbSwatch);
    cbLibrary = new QComboBox(this);
    cbLibrary->setObjectName(QStringLiteral("cbLibrary"));
    // Item data: the library's name as the search and the command line know it.
    cbLibrary->addItem(text(txAll), QStringLiteral("all"));
    if (libraries_) {
        cbLibrary->addItem(QString::fromUtf8(kPrinterGuideCaption), QStringLiteral("printer"));
        cbLibrary->addItem(QString::fromUtf8(libraries_->cvStandard.Caption()), QStringLiteral("cvstandard"));
        cbLibrary->addItem(QString::fromUtf8(libraries_->cvTextile.Caption()), QStringLiteral("cvtextile"));
        cbLibrary->addItem(QString::fromUtf8(libraries_->pt1000.Caption()), QStringLiteral("pt1000"));
        cbLibrary->addItem(QString::fromUtf8(libraries_->ptTextile.Caption()), QStringLiteral("pttextile"));
    }
    // Each book item carries its displayed name as its data, so libraryChanged passes that name
    // straight on to addNearestLibrary.
    for (const std::string& book : nearestBookNames(programDir_))
        cbLibrary->addItem(QString::fromStdString(book), QString::fromStdString(book));
    // The user libraries of the colour folder: all together, then each by its place there.
    const std::vector<std::string> userLibraries = nearestUserLibraryNames(programDir_);
    // The combined "user" item is offered only when the colour folder holds at least one user
    // library.
    if (!userLibraries.empty()) cbLibrary->addItem(text(txUserLibraries), QStringLiteral("user"));
    for (const std::string& user : userLibraries)
        cbLibrary->addItem(QString::fromStdString(user), QString::fromStdString(user));
    top->addWidget(cbLibrary);

    lvNearest = new QTreeWidget(this);
    lvNearest->setObjectName(QStringLiteral("lvNearest"));
    lvNearest->setRootIsDecorated(false);
    lvNearest->setUniformRowHeights(true);
    // colCount, the enum's last value, gives five columns. The header labels follow the Column
    // order, with an empty heading over the swatch column.
    lvNearest->setColumnCount(colCount);
    lvNearest->setHeaderLabels({QString(), text(txCode), text(txName), text(txLibrary), text(txDeltaE)});
    lvNearest->setColumnWidth(colSwatch, 44);
    lvNearest->setColumnWidth(colCode, 90);
    lvNearest->setColumnWidth(colName, 130);
    lvNearest->setColumnWidth(colLibrary, 120);
    // The last column, delta E, takes whatever width the four fixed columns leave.
    lvNearest->header()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addWidget(lvNearest, 1);
    resize(540, 360);
    applyInterfaceFont(this, app().interfaceFontName);

    // With a zero interval, the single-shot timeout fires once control returns to the event loop.
    // Every textChanged raised before then shares that one search.
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, &TNearestColourForm::searchNow);
    connect(edColour, &QLineEdit::textChanged, this, &TNearestColourForm::queryChanged);
    connect(cbLibrary, &QComboBox::currentIndexChanged, this, &TNearestColourForm::libraryChanged);
    // The combobox's current item is still "all" here, so the first index covers every library the
    // set provides.
    libraryChanged();
}

TNearestColourForm::~TNearestColourForm() = default;

QString TNearestColourForm::text(int index) const {
    return tableText(texts_, index);
}

void TNearestColourForm::libraryChanged() {
    // A fresh index each time, so entries from the previous choice never mix in. The search is
    // then scheduled so the list matches the new library.
    index_ = std::make_unique<NearestColourIndex>();
    if (libraries_)
        addNearestLibrary(*index_, *libraries_, programDir_,
                          cbLibrary->currentData().toString().toStdString());
    queryChanged();
}

void TNearestColourForm::followColour(TColor colour) {
    const QString hex = hexText(colour);
    // setText raises textChanged, which schedules the search through queryChanged. An unchanged
    // text raises no search at all.
    if (edColour->text() != hex) edColour->setText(hex); // asks for a search
}

void TNearestColourForm::queryChanged() {
    // Only an idle timer is started, so any number of edits before the next turn of the loop leave
    // a single pending timeout.
    if (!pending_.isActive()) pending_.start();
}

void TNearestColourForm::searchNow() {
    // Stopping the timer means a direct call, such as from a caller that needs results at once, is
    // not followed by a second run from a queued timeout.
    pending_.stop();
    LabValue lab;
    TColor colour = 0;
    // Clearing first means an unparsable query leaves the list empty and the swatch shown only as
    // a dashed outline.
    lvNearest->clear();
    if (!parseColourQuery(edColour->text().toStdString(), lab, colour)) {
        lbSwatch->setStyleSheet(QStringLiteral("border: 1px dashed #808080;"));
        return;
    }
    paintSwatch(lbSwatch, colour);
    if (!index_) return;
    // Each hit points at a library entry: its colour fills the swatch cell, its hex form becomes
    // the tooltip, and the code, name and library fill the text columns.
    for (const NearestHit& hit : index_->nearest(lab, kTop)) {
        auto* item = new QTreeWidgetItem(lvNearest);
        item->setBackground(colSwatch, toQColor(hit.entry->colour));
        item->setToolTip(colSwatch, hexText(hit.entry->colour));
        item->setText(colCode, QString::fromStdString(hit.entry->code));
        item->setText(colName, QString::fromStdString(hit.entry->name));
        item->setText(colLibrary, QString::fromStdString(hit.entry->library));
        // Two decimals, right-aligned so that values of different widths line up in the column.
        item->setText(colDeltaE, QString::number(hit.deltaE, 'f', 2));
        item->setTextAlignment(colDeltaE, Qt::AlignRight | Qt::AlignVCenter);
    }
}
