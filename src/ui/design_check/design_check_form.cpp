/*
 * Lists the findings of checkDesign over the session's document and lets a double click jump to
 * one in the lapping chart. The three spin boxes form the DesignCheckSettings each run uses. A run
 * happens on every show, on the Check button, and when a design is opened or reset while the
 * window is visible. findings_ keeps the last run's results in the list's row order, which
 * selectFinding indexes. The global DesignCheckForm points at the live window, and
 * DesignCheck1Click creates it on demand.
 */
#include "ui/design_check/design_check_form.h"

#include "core/lapping/chart_edit.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"
#include "ui/lapping/design_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace kentra;
using namespace kentra::ui;
namespace dt = kentra::design_check_text;

// Set by the constructor and cleared by the destructor only while it still points at that window.
TDesignCheckForm* DesignCheckForm = nullptr;

TDesignCheckForm::TDesignCheckForm(QWidget* parent, DesignSession& session)
    : QWidget(parent, Qt::Tool), session_(session) {
    DesignCheckForm = this;
    setObjectName(QStringLiteral("DesignCheckForm"));
    CheckTable = loadTable("DesignCheck");

    auto* limits = new QHBoxLayout;
    // Each call adds a label, its spin box and a 12-pixel gap to the limits row. The label is made
    // the box's buddy so its mnemonic focuses the box.
    auto spin = [&](int index, int lo, int hi, int value, const char* name) {
        auto* label = new QLabel(text(index));
        auto* box = new QSpinBox;
        box->setObjectName(QLatin1String(name));
        box->setRange(lo, hi);
        box->setValue(value);
        label->setBuddy(box);
        limits->addWidget(label);
        limits->addWidget(box);
        limits->addSpacing(12);
        return box;
    };
    const DesignCheckSettings defaults;
    seShogRange = spin(dt::ShogRange, 1, 999, defaults.shogRange, "seShogRange");
    seRunInTolerance =
        spin(dt::RunInTolerance, 1, 999, int(defaults.runInTolerancePercent), "seRunInTolerance");
    seCoarseYarn =
        spin(dt::CoarseYarnRatio, 1, 100, int(defaults.coarseYarnRatio * 100 + 0.5), "seCoarseYarn");
    limits->addStretch(1);
    btCheck = new QPushButton(text(dt::Run));
    btCheck->setObjectName(QStringLiteral("btCheck"));
    limits->addWidget(btCheck);

    lvFindings = new QTreeWidget;
    lvFindings->setObjectName(QStringLiteral("lvFindings"));
    lvFindings->setRootIsDecorated(false);
    lvFindings->setUniformRowHeights(true);
    lvFindings->setAlternatingRowColors(true);
    lvFindings->setHeaderLabels({text(dt::ColumnSeverity), text(dt::ColumnRule), text(dt::ColumnBar),
                                 text(dt::ColumnCourse), text(dt::ColumnNeedle), text(dt::ColumnMessage)});
    // Messages are read whole: the list scrolls sideways rather than cutting them off.
    lvFindings->header()->setStretchLastSection(false);

    auto* bottom = new QHBoxLayout;
    lbSummary = new QLabel;
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    bottom->addWidget(lbSummary, 1);
    btClose = new QPushButton(text(dt::Close));
    btClose->setObjectName(QStringLiteral("btClose"));
    bottom->addWidget(btClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(limits);
    layout->addWidget(lvFindings, 1);
    layout->addLayout(bottom);

    setWindowTitle(text(dt::Caption));
    applyInterfaceFont(this, app().interfaceFontName);
    resize(1100, 380);

    connect(btCheck, &QPushButton::clicked, this, [this] { btCheckClick(); });
    // Close only hides the window; it and its last findings remain for the next show.
    connect(btClose, &QPushButton::clicked, this, [this] { hide(); });
    // The item's row is its index in findings_, because the list is rebuilt from findings_ in the
    // same order on every run.
    connect(lvFindings, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { selectFinding(lvFindings->indexOfTopLevelItem(item)); });
    // A design opened or started anew is checked again when the window is up.
    auto recheck = [this] {
        // A hidden window skips the run; showEvent reruns the checks when it is next shown.
        if (isVisible()) btCheckClick();
    };
    connect(&session_, &DesignSession::designOpened, this, recheck);
    connect(&session_, &DesignSession::designReset, this, recheck);
}

TDesignCheckForm::~TDesignCheckForm() {
    // Clears the global only when it still names this window, so a pointer to another window is
    // not lost.
    if (DesignCheckForm == this) DesignCheckForm = nullptr;
}

QString TDesignCheckForm::text(int index) const {
    return languageText(designCheckText(CheckTable, index), app().language);
}

DesignCheckSettings TDesignCheckForm::settings() const {
    DesignCheckSettings s;
    s.shogRange = seShogRange->value();
    s.runInTolerancePercent = seRunInTolerance->value();
    // Percent back to a ratio: 35 becomes 0.35.
    s.coarseYarnRatio = seCoarseYarn->value() / 100.0;
    return s;
}

void TDesignCheckForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Every show, the first included, runs the checks against the design as it is now.
    btCheckClick();
}

void TDesignCheckForm::btCheckClick() {
    const Document& d = session_.doc;
    findings_ = checkDesign(d, settings());
    lvFindings->clear();
    const QColor errorColour(176, 0, 0), warningColour(150, 100, 0);
    for (const CheckFinding& f : findings_) {
        const bool error = f.severity == CheckSeverity::Error;
        QString bar;
        // The bar column stays empty when the finding has no bar (negative) or its index lies
        // beyond the design's bar count.
        if (f.bar >= 0 && f.bar < d.mainData.barCount)
            bar = QString::fromStdString(
                barCaption(boxOfBar(f.bar, d.layerMode, d.mainData.barCount), d.layerMode));
        // The needle is shown counted from 1, so index 0 reads "1"; a negative needle leaves that
        // column empty.
        auto* item = new QTreeWidgetItem({text(error ? dt::Error : dt::Warning),
                                          languageText(ruleTitle(f.rule, CheckTable), app().language), bar,
                                          QString::fromStdString(findingCourseText(f)),
                                          f.needle >= 0 ? QString::number(f.needle + 1) : QString(),
                                          languageText(findingMessage(f, CheckTable), app().language)});
        item->setForeground(0, error ? errorColour : warningColour);
        // The message column's full text is also its tooltip.
        item->setToolTip(5, item->text(5));
        lvFindings->addTopLevelItem(item);
    }
    // Each of the six columns is sized to its widest entry. Because the last section does not
    // stretch, long messages widen the list instead of being cut.
    for (int c = 0; c < 6; ++c) lvFindings->resizeColumnToContents(c);
    const int errors = countFindings(findings_, CheckSeverity::Error);
    const int warnings = countFindings(findings_, CheckSeverity::Warning);
    // An empty run shows the no-findings text; otherwise the summary gets the counts of errors and
    // of warnings.
    lbSummary->setText(findings_.empty()
                           ? text(dt::NoFindings)
                           : languageText(findingSummary(CheckTable, errors, warnings), app().language));
}

void TDesignCheckForm::selectFinding(int row) {
    // Rows outside findings_, such as -1 for an item not in the list, do nothing.
    if (row < 0 || row >= int(findings_.size())) return;
    const CheckFinding& f = findings_[size_t(row)];
    Document& d = session_.doc;
    // The bar is selected whenever it is valid, even if the course part below returns early.
    if (f.bar >= 0 && f.bar < d.mainData.barCount) session_.selectBar(f.bar);
    // Without a valid course or a design window, only the bar selection happens.
    if (f.course < 0 || f.course >= d.mainData.courseCount || !DesignForm) return;
    // The course's row across the whole chart, as a drag over it would select it.
    VelLayer& layer = *d.velLayer;
    DesignForm->showChart();
    DesignForm->RedrawChart(true, true);
    const int cell = DesignForm->cellSize();
    // Column count is grid width over cell size, with both held at least 1 so a zero cell size
    // cannot divide by zero. A 600-pixel grid with 12-pixel cells gives 50 columns.
    const int columns = std::max(1, DesignForm->renderer.grid().width() / std::max(1, cell));
    layer.cursorMode = 0;
    layer.selectionAnchor = {0, f.course};
    // The selection ends at lastCourse when that is later than course, so a finding spanning
    // courses 4 to 7 selects rows 4 through 7.
    layer.selectionEnd = {columns - 1, std::max(f.course, f.lastCourse)};
    // Scroll so the course sits in the middle of the visible band (row 0 is at the bottom).
    QScrollBar* v = DesignForm->ChartVScrollBar;
    const int chartHeight = DesignForm->renderer.chartHeight();
    // Rows count from the bottom of the chart. With chartHeight 1200, cell 12 and course 4, the
    // row's top is at 1200 - 5 * 12 = 1140.
    const int rowTop = chartHeight - (f.course + 1) * cell;
    // The row's top is put half an image height below the scroll value, kept inside the scroll
    // bar's range near the chart's ends.
    v->setValue(std::clamp(rowTop - DesignForm->ChartImage->height() / 2, v->minimum(), v->maximum()));
    // Redrawn after scrolling so the new selection appears at its scrolled place.
    DesignForm->RedrawChart(false, true);
}

namespace kentra::ui {

void DesignCheck1Click(QWidget* parent, DesignSession& session) {
    // The constructor stores itself in DesignCheckForm, so the result of new need not be kept; the
    // parent widget owns it.
    if (!DesignCheckForm) new TDesignCheckForm(parent, session);
    // On a visible window show() would not send another show event, so the checks are rerun
    // directly.
    if (DesignCheckForm->isVisible()) {
        DesignCheckForm->btCheckClick();
    } else {
        DesignCheckForm->show();
    }
    DesignCheckForm->raise();
    DesignCheckForm->activateWindow();
}

} // namespace kentra::ui
