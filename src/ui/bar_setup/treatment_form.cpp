/*
 * Keeps the design's finishing method and, for each course, whether the current bar is treated;
 * the flags live in the document's treatment records, indexed by course and then by bar. The
 * constructor builds a fixed-size dialog, offers it to the design session and reloads on bar,
 * reset and open signals. Every edit (Enter in the input, a click, Check all) first calls
 * fitToCourses, then changes records, then calls LoadData to redraw the grid. The loading_ flag
 * stops LoadData's own radio update from being written back as a user choice.
 */
#include "ui/bar_setup/treatment_form.h"

#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/tool_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

TTreatment_F* Treatment_F = nullptr;

using namespace kentra;
using namespace kentra::ui;

TTreatment_F::TTreatment_F(QWidget* parent) : QDialog(parent, Qt::Dialog) {
    Treatment_F = this;
    setObjectName(QStringLiteral("Treatment_F"));
    TreatmentTable = loadTable("Treatment");
    // Captions come from the "Treatment" table: 0 is the title, 1 the group, 2 to 4 the three
    // methods, 5 and 6 the column heads and 7 the Check all button.
    auto t = [this](int i) { return tableText(TreatmentTable, i); };
    setWindowTitle(t(0));
    setFixedSize(250, 520);

    rgMethod = new QGroupBox(t(1), this);
    rgMethod->setGeometry(8, 6, 234, 104);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(t(2 + i), rgMethod);
        r->setObjectName(QStringLiteral("rbMethod%1").arg(i));
        r->setGeometry(12, 22 + i * 26, 200, 22);
        group->addButton(r, i);
        rbMethod[size_t(i)] = r;
    }
    // idToggled fires for the button that turns off as well as the one that turns on, so only the
    // "on" call writes. loading_ keeps LoadData's setChecked from writing the method it has just
    // read.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!loading_ && on && designSession()) designSession()->doc.treatment.method = TreatmentSettings::methodOf(id);
    });

    lbLayer = new QLabel(this);
    lbLayer->setObjectName(QStringLiteral("lbLayer"));
    lbLayer->setGeometry(12, 116, 120, 20);

    sgCourse = new QTableWidget(this);
    sgCourse->setObjectName(QStringLiteral("sgCourse"));
    sgCourse->setColumnCount(2);
    sgCourse->setHorizontalHeaderLabels({t(5), t(6)});
    sgCourse->verticalHeader()->hide();
    sgCourse->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCourse->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sgCourse->setColumnWidth(0, 90);
    sgCourse->setColumnWidth(1, 90);
    sgCourse->verticalHeader()->setDefaultSectionSize(20);
    sgCourse->setGeometry(8, 140, 234, 300);
    connect(sgCourse, &QTableWidget::cellClicked, this, [this](int r, int c) { sgCourseClick(r, c); });

    edInput = new QLineEdit(this);
    edInput->setObjectName(QStringLiteral("edInput"));
    edInput->setGeometry(8, 448, 234, 24);
    // Enter and the arrow keys typed here are taken by eventFilter, so the input edits the grid
    // and moves its current cell.
    edInput->installEventFilter(this);

    btCheckAll = new QPushButton(t(7), this);
    btCheckAll->setObjectName(QStringLiteral("btCheckAll"));
    btCheckAll->setGeometry(8, 482, 234, 28);
    connect(btCheckAll, &QPushButton::clicked, this, [this] { btCheckAllClick(); });
    applyInterfaceFont(this, app().interfaceFontName);

    // Without a design session the window is neither offered nor connected, and each handler
    // returns early.
    if (DesignSession* s = designSession()) {
        s->offerWindow(
            DesignWindow::Treatment, this, [this] { toggleWindow(); }, [this] { return isVisible(); });
        connect(s, &DesignSession::barRefreshed, this, [this] {
            if (isVisible()) LoadData();
        });
        connect(s, &DesignSession::designReset, this, [this] {
            designSession()->doc.treatment.reset();
            LoadData();
        });
        connect(s, &DesignSession::designOpened, this, [this] { LoadData(); });
    }
    LoadData();
}

TTreatment_F::~TTreatment_F() {
    if (Treatment_F == this) Treatment_F = nullptr;
}

int TTreatment_F::bar() const {
    // Bar index clamped to 0..5, which is the second index of every record.
    return designSession() ? std::clamp(designSession()->doc.currentBar, 0, 5) : 0;
}

int TTreatment_F::courses() const {
    // At least one course, so a course count of zero or below still gives one row of flags.
    return designSession() ? std::max(1, designSession()->doc.mainData.courseCount) : 1;
}

void TTreatment_F::LoadData() {
    if (!designSession()) return;
    TreatmentSettings& tr = designSession()->doc.treatment;
    const int n = courses();
    // fitToCourses runs before any records[r] access. The grid code relies on records holding at
    // least n entries.
    tr.fitToCourses(n);
    loading_ = true;
    const int method = int(TreatmentSettings::methodOf(int32_t(tr.method)));
    rbMethod[size_t(method)]->setChecked(true);
    loading_ = false;
    lbLayer->setText(barName(bar() + 1, BarNaming::Layer));

    // Always at least 30 rows, and above 20 courses ten spare rows: 12 courses give 30 rows, 21
    // give 31, 40 give 50. Rows from n onward stay blank.
    const int rows = n > 20 ? std::max(30, n + 10) : 30;
    sgCourse->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const bool used = r < n;
        // Existing items are reused and only missing cells get a new centred item, so reloading
        // does not rebuild the grid.
        auto set = [&](int c, const QString& text) {
            QTableWidgetItem* item = sgCourse->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                sgCourse->setItem(r, c, item);
            }
            item->setText(text);
        };
        set(0, used ? QString::number(r + 1) : QString());
        set(1, used ? (tr.records[size_t(r)][size_t(bar())] ? QStringLiteral("O") : QStringLiteral("X"))
                    : QString());
    }
}

void TTreatment_F::edInputEnter() {
    // Only the flag column (1) takes input, and empty text does nothing.
    if (!designSession() || sgCourse->currentColumn() != 1) return;
    const QString text = edInput->text();
    if (text.isEmpty()) return;
    TreatmentSettings& tr = designSession()->doc.treatment;
    const int n = courses();
    tr.fitToCourses(n);
    // "0", "O" and "o" mark the course as treated; any other non-empty text, such as "X", clears
    // it.
    const uint8_t flag =
        (text == QLatin1String("0") || text == QLatin1String("O") || text == QLatin1String("o")) ? 1 : 0;
    // Every selected row below the course count is set, and blank spare rows are skipped.
    for (const QTableWidgetSelectionRange& range : sgCourse->selectedRanges())
        for (int r = range.topRow(); r <= range.bottomRow(); ++r)
            if (r < n) tr.records[size_t(r)][size_t(bar())] = flag;
    // With no selection, the current cell alone is set, if it is a real course.
    if (sgCourse->selectedRanges().isEmpty() && sgCourse->currentRow() >= 0 && sgCourse->currentRow() < n)
        tr.records[size_t(sgCourse->currentRow())][size_t(bar())] = flag;
    edInput->clear();
    LoadData();
}

void TTreatment_F::sgCourseClick(int row, int column) {
    if (!designSession() || column != 1) return;
    TreatmentSettings& tr = designSession()->doc.treatment;
    const int n = courses();
    tr.fitToCourses(n);
    if (row < 0 || row >= n) return;
    uint8_t& f = tr.records[size_t(row)][size_t(bar())];
    // A click on a flag flips it: 1 becomes 0 and 0 becomes 1.
    f = f ? 0 : 1;
    LoadData();
}

void TTreatment_F::btCheckAllClick() {
    if (!designSession()) return;
    TreatmentSettings& tr = designSession()->doc.treatment;
    tr.fitToCourses(courses());
    // The first course decides the result. If it is treated, every course is cleared; otherwise
    // every course is set. With no records the flag is 0.
    const uint8_t flag = tr.records.empty() || tr.records[0][size_t(bar())] ? 0 : 1;
    for (auto& rec : tr.records) rec[size_t(bar())] = flag;
    LoadData();
}

void TTreatment_F::toggleWindow() {
    toggleToolWindow(this);
}

void TTreatment_F::showEvent(QShowEvent* event) {
    // barRefreshed reloads only while the window is visible, so showing it reloads whatever
    // changed while it was hidden.
    LoadData();
    QDialog::showEvent(event);
}

bool TTreatment_F::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edInput && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        int dr = 0, dc = 0;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            edInputEnter();
            return true;
        case Qt::Key_Left:
            dc = -1;
            break;
        case Qt::Key_Right:
            dc = 1;
            break;
        case Qt::Key_Up:
            dr = -1;
            break;
        case Qt::Key_Down:
            dr = 1;
            break;
        default:
            return false;
        }
        // A current row of -1 (no current cell) counts as row 0 before the step, and the result
        // stays inside the grid.
        const int r = std::clamp(std::max(0, sgCourse->currentRow()) + dr, 0, sgCourse->rowCount() - 1);
        // The course numbers are a fixed column.
        const int c = std::clamp(std::max(0, sgCourse->currentColumn()) + dc, 1, 1);
        sgCourse->setCurrentCell(r, c);
        return true;
    }
    // Other widgets and keys go through normal handling.
    return QDialog::eventFilter(watched, event);
}
