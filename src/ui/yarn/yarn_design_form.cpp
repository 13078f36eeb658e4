/*
 * Runs the Yarn Maker window: the design state lives in `maker`, and this form turns clicks, typed
 * values and mouse strokes into calls on it. `buildControls` creates every widget and connection
 * once; after a change the handlers call `refreshControls`, which writes `maker` back into the
 * widgets with `refreshing_` set so their own signals are ignored, and `refreshView`, which
 * updates the picture, scroll ranges, ruler and overview strip. Mouse input on the picture is
 * routed by the current `tool_`. File actions arrive from the yarn table window through callbacks
 * and are carried out according to its current mode. Component, unit and name dialogs and trashing
 * go through replaceable static functions.
 */
#include "ui/yarn/yarn_design_form.h"

#include "core/settings/ini_file.h"
#include "core/yarn/yarn.h"
#include "core/yarn/yarn_table.h"
#include "platform/picture_qimage.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"
#include "ui/imaging/cv_select_image.h"
#include "ui/rulers/cv_ruler_2d.h"
#include "ui/settings/error_report_dialog.h"
#include "ui/yarn/base_yarn_design_form.h"
#include "ui/yarn/yarn_picture_view.h"
#include "ui/yarn/yarn_print_form.h"
#include "ui/yarn/yarn_repeat_form.h"
#include "ui/yarn/yarn_table_form.h"
#include "ui/yarn/yarn_unit_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

using namespace kentra;

TYarnDesignForm* YarnDesignForm = nullptr;

// Opens the component dialog with the Yarn Maker's length unit, or centimetres when no Yarn Maker
// window exists. `BaseYarnDesignForm` points at the dialog only while it runs; `c` is overwritten
// only on OK, and the return value says whether OK was pressed.
std::function<bool(QWidget*, TInfor&)> TYarnDesignForm::editComponent = [](QWidget* parent, TInfor& c) {
    TBaseYarnDesignForm dlg(parent, c,
                            YarnDesignForm ? YarnDesignForm->maker.lengthUnit : YarnLengthUnit::Cm);
    BaseYarnDesignForm = &dlg;
    const bool ok = dlg.exec() == QDialog::Accepted;
    BaseYarnDesignForm = nullptr;
    if (ok) c = dlg.result();
    return ok;
};
// Same pattern as `editComponent`: `code` goes in as the preselected unit and is replaced by the
// chosen one only on OK.
std::function<bool(QWidget*, const std::vector<uint8_t>&, uint8_t&)> TYarnDesignForm::chooseUnit =
    [](QWidget* parent, const std::vector<uint8_t>& offered, uint8_t& code) {
        TYarnUnitForm dlg(parent, offered, code);
        YarnUnitForm = &dlg;
        const bool ok = dlg.exec() == QDialog::Accepted;
        YarnUnitForm = nullptr;
        if (ok) code = dlg.chosen();
        return ok;
    };
// Returns an empty string on cancel, so callers treat an empty result as cancel, including an
// accepted empty entry.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)> TYarnDesignForm::askName =
    [](QWidget* parent, const QString& caption, const QString& prompt, const QString& text) {
        bool ok = false;
        const QString s = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        return ok ? s : QString();
    };
// Reports whether `QFile::moveToTrash` succeeded.
std::function<bool(const QString&)> TYarnDesignForm::moveToTrash = [](const QString& path) {
    return QFile::moveToTrash(path);
};

namespace {
// Holds the window's position: read in the constructor, written in the destructor.
constexpr char kIni[] = "YarnDesign.ini";
// The three type names handed to `componentRowText` for the component rows.
const char* const kTypeNames[3] = {"Normal", "Melange", "Rainbow"};
} // namespace

// Widgets are built before the default-button loop so that every push button is found, and the
// table callbacks, pen settings and random generator are set before the first refresh.
TYarnDesignForm::TYarnDesignForm(QWidget* parent, uint64_t seed)
    : QDialog(parent, Qt::Tool), YarnDesignTable(ui::loadTable("YarnDesign")), maker(seed) {
    setObjectName(QStringLiteral("YarnDesignForm"));
    // Closing this window does not delete it by default; `toggleYarnMaker` turns deletion on for
    // the window it creates.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMaximumSize(983, 826);
    buildControls();
    // Enter in a number field applies that field only: as a dialog the window would otherwise
    // press its first button (the length unit) as the default one.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    applyTexts();
    IniFile ini(ui::programFile(kIni));
    // Falls back to a 1024 x 768 area when there is no primary screen.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // As tall as the controls where the screen has room (less a title bar), else scrolling.
    resize(983, std::min(maximumHeight(), screen.height() - 40));
    // The default left edge centres the 983-pixel-wide window; the default top is 380 above the
    // screen centre but never above 0, so a centre at 540 gives 160.
    move(ini.readInteger("Form", "Left", screen.center().x() - 983 / 2),
         ini.readInteger("Form", "Top", std::max(0, screen.center().y() - 380)));
    // Calls `Crawl` on the picture view once a second for as long as the window exists.
    outlineTimer_ = new QTimer(this);
    outlineTimer_->setInterval(1000);
    connect(outlineTimer_, &QTimer::timeout, this, [this] { image->Crawl(); });
    outlineTimer_->start();
    registerWithTable();
    // The editor uses the maker's random generator, seeded from `seed`; pen width 2 matches the
    // Pen Width field's starting value.
    maker.editor.random = &maker.random;
    maker.editor.penWidth = 2;
    refreshControls();
    refreshView();
}

// Auto-save is off so the two positions are written in the one explicit `save`.
TYarnDesignForm::~TYarnDesignForm() {
    IniFile ini(ui::programFile(kIni));
    ini.setAutoSave(false);
    ini.writeInteger("Form", "Left", x());
    ini.writeInteger("Form", "Top", y());
    ini.save();
    // The yarn table no longer hands names to a window that is gone.
    if (YarnTableForm) {
        YarnTableForm->onChosenFile = nullptr;
        YarnTableForm->onChosenFolder = nullptr;
    }
    // The global pointer and the session's window note are cleared only when they refer to this
    // window.
    if (YarnDesignForm == this) {
        YarnDesignForm = nullptr;
        if (ui::DesignSession* s = ui::designSession())
            s->noteWindowShown(ui::DesignWindow::YarnMaker, false);
    }
}

// The table is hidden only while it is visible with its mode buttons shown.
void TYarnDesignForm::closeEvent(QCloseEvent* e) {
    if (YarnTableForm && YarnTableForm->isVisible() && YarnTableForm->modeButtonsShown())
        YarnTableForm->hide();
    QDialog::closeEvent(e);
}

// Uses the Latin-1 fallback wherever the loaded table has no text for `i`.
QString TYarnDesignForm::text(int i, const char* fallback) const {
    const QString s = ui::tableText(YarnDesignTable, i);
    return s.isEmpty() ? QString::fromLatin1(fallback) : s;
}

// Replaces any earlier callbacks, so file choices go to this window; does nothing while the table
// window does not exist, which is why the File button calls it again.
void TYarnDesignForm::registerWithTable() {
    if (!YarnTableForm) return;
    YarnTableForm->onChosenFile = [this](const std::string& name) { fileChosen(name); };
    YarnTableForm->onChosenFolder = [this](const std::string& path) { folderChosen(path); };
}

// Left: a fixed 240-pixel column of design fields. Right: the tool grid, the ruler, and the
// picture with its scroll bars. Below, across the width: the 800-pixel overview, its scroll bar
// and the repeat strip.
void TYarnDesignForm::buildControls() {
    // The controls are taller than a 1280 x 800 screen: there they scroll inside the window,
    // which then fits the screen with its title bar.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ControlsScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    frame->addWidget(scroller);
    auto* content = new QWidget;
    scroller->setWidget(content);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* root = new QHBoxLayout;
    outer->addLayout(root, 1);
    auto* leftPanel = new QWidget(this);
    leftPanel->setFixedWidth(240);
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    auto* right = new QVBoxLayout;
    root->addWidget(leftPanel, 0);
    root->addLayout(right, 1);

    auto* top = new QGridLayout;
    seLength = new QDoubleSpinBox(this);
    seLength->setObjectName(QStringLiteral("seLength"));
    seLength->setRange(0.1, 10000);
    seLength->setDecimals(2);
    seLength->setValue(1);
    seLength->setKeyboardTracking(false);
    sbLengthUnit = new QPushButton(this);
    top->addWidget(new QLabel(text(1, "Length "), this), 0, 0);
    top->addWidget(seLength, 0, 1);
    top->addWidget(sbLengthUnit, 0, 2);
    seYarnNumber = new QSpinBox(this);
    seYarnNumber->setRange(1, 4);
    top->addWidget(new QLabel(text(2, "Yarn Number"), this), 1, 0);
    top->addWidget(seYarnNumber, 1, 1);
    left->addLayout(top);

    auto* unitBox = new QGroupBox(text(3, "Yarn Unit"), this);
    auto* ub = new QHBoxLayout(unitBox);
    cbSameUnit = new QCheckBox(text(4, "Same"), unitBox);
    cbSameUnit->setChecked(true);
    sbSameUnit = new QPushButton(text(5, "Unit"), unitBox);
    ub->addWidget(cbSameUnit);
    ub->addWidget(sbSameUnit);
    left->addWidget(unitBox);

    auto* rows = new QGridLayout;
    // Each of the four components takes two grid rows, its name and edit button and then its unit;
    // `k` is captured by value so each button edits its own component.
    for (int k = 0; k < 4; ++k) {
        lbYarn[size_t(k)] = new QLabel(this);
        lbYarn[size_t(k)]->setMinimumWidth(130);
        lbYarnUnit[size_t(k)] = new QLabel(this);
        sbYarn[size_t(k)] = new QPushButton(QStringLiteral("..."), this);
        sbYarn[size_t(k)]->setFixedWidth(28);
        sbYarn[size_t(k)]->setObjectName(QStringLiteral("sbYarn%1").arg(k + 1));
        rows->addWidget(lbYarn[size_t(k)], 2 * k, 0);
        rows->addWidget(sbYarn[size_t(k)], 2 * k, 1);
        rows->addWidget(lbYarnUnit[size_t(k)], 2 * k + 1, 0);
        connect(sbYarn[size_t(k)], &QPushButton::clicked, this, [this, k] { componentButton(k); });
    }
    left->addLayout(rows);

    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(text(6, "Total Count "), this));
    seCount = new QSpinBox(this);
    seCount->setObjectName(QStringLiteral("seCount"));
    seCount->setRange(1, 3000);
    seCount->setKeyboardTracking(false);
    lbUnit = new QLabel(this);
    sbCountUnit = new QPushButton(QStringLiteral("C"), this);
    sbCountUnit->setFixedWidth(24);
    sbCountUnit->setToolTip(text(7, "Count Unit Select"));
    count->addWidget(seCount);
    count->addWidget(lbUnit);
    count->addWidget(sbCountUnit);
    left->addLayout(count);

    auto* twist = new QGroupBox(text(8, "Twist"), this);
    auto* tw = new QGridLayout(twist);
    stTwist = new QPushButton(twist);
    seTPI = new QSpinBox(twist);
    seTPI->setRange(0, 10000);
    seTPI->setKeyboardTracking(false);
    lbTPI = new QPushButton(twist);
    tw->addWidget(new QLabel(text(9, "Method "), twist), 0, 0);
    tw->addWidget(stTwist, 0, 1, 1, 2);
    tw->addWidget(seTPI, 1, 1);
    tw->addWidget(lbTPI, 1, 2);
    left->addWidget(twist);

    auto* hair = new QGroupBox(text(14, "Hair"), this);
    auto* hl = new QGridLayout(hair);
    cbHair = new QCheckBox(text(15, "HAIR EFFECT"), hair);
    seHairLength = new QSpinBox(hair);
    seHairLength->setRange(0, 100);
    seHairDensity = new QSpinBox(hair);
    seHairDensity->setRange(0, 100);
    hl->addWidget(cbHair, 0, 0, 1, 2);
    hl->addWidget(new QLabel(text(16, "Length (%) "), hair), 1, 0);
    hl->addWidget(seHairLength, 1, 1);
    hl->addWidget(new QLabel(text(17, "Density (%) "), hair), 2, 0);
    hl->addWidget(seHairDensity, 2, 1);
    left->addWidget(hair);

    sbMake = new QPushButton(text(18, "Make"), this);
    sbMake->setObjectName(QStringLiteral("sbMake"));
    sbDyed = new QPushButton(text(19, "Dyed Yarn"), this);
    sbDyed->setCheckable(true);
    auto* mk = new QHBoxLayout;
    mk->addWidget(sbMake);
    mk->addWidget(sbDyed);
    left->addLayout(mk);

    auto* draw = new QGroupBox(text(33, "Drawing"), this);
    auto* dl = new QGridLayout(draw);
    sbPenColor = new QPushButton(text(34, "Pen Color"), draw);
    sbEraser = new QPushButton(text(35, "Eraser"), draw);
    sbEraser->setCheckable(true);
    sePenWidth = new QSpinBox(draw);
    sePenWidth->setRange(1, 5);
    sePenWidth->setValue(2);
    dl->addWidget(sbPenColor, 0, 0);
    dl->addWidget(sbEraser, 0, 1);
    dl->addWidget(new QLabel(text(36, "Pen Width"), draw), 1, 0);
    dl->addWidget(sePenWidth, 1, 1);
    left->addWidget(draw);

    // Hidden until the Fancy Thick Measure button is checked. Buttons 1 and 2 pick the two heights
    // to measure between, and the lower 1 picks points along the yarn for the repeat length.
    gbMeasure = new QGroupBox(text(37, "Measure"), this);
    auto* ml = new QGridLayout(gbMeasure);
    auto* p1 = new QPushButton(QStringLiteral("1"), gbMeasure);
    auto* p2 = new QPushButton(QStringLiteral("2"), gbMeasure);
    auto* m1 = new QPushButton(text(37, "Measure"), gbMeasure);
    auto* r1 = new QPushButton(QStringLiteral("1"), gbMeasure);
    auto* m2 = new QPushButton(text(37, "Measure"), gbMeasure);
    lbThick = new QLabel(gbMeasure);
    lbOneRepeat = new QLabel(gbMeasure);
    ml->addWidget(p1, 0, 0);
    ml->addWidget(p2, 0, 1);
    ml->addWidget(m1, 0, 2);
    ml->addWidget(new QLabel(text(38, "Thick"), gbMeasure), 1, 0);
    ml->addWidget(lbThick, 1, 1, 1, 2);
    ml->addWidget(r1, 2, 0);
    ml->addWidget(m2, 2, 2);
    ml->addWidget(new QLabel(text(39, "One Repeat"), gbMeasure), 3, 0);
    ml->addWidget(lbOneRepeat, 3, 1, 1, 2);
    gbMeasure->setVisible(false);
    left->addWidget(gbMeasure);
    connect(p1, &QPushButton::clicked, this, [this] { setTool(Tool::MeasureThick1); });
    connect(p2, &QPushButton::clicked, this, [this] { setTool(Tool::MeasureThick2); });
    connect(r1, &QPushButton::clicked, this, [this] { setTool(Tool::MeasureRepeat); });
    // Measures between the two heights picked with tools 1 and 2, before or after this click, in
    // `imagePress`.
    connect(m1, &QPushButton::clicked, this, [this] {
        maker.measureThickness(measureY1_, measureY2_);
        lbThick->setText(QString::fromStdString(
            yarnMeasureText(maker.design.fancyThickness, maker.geometry.scale, maker.lengthUnit)));
    });
    // Only shows the repeat length; it is measured by the repeat tool's clicks in `imagePress`.
    connect(m2, &QPushButton::clicked, this, [this] {
        lbOneRepeat->setText(QString::fromStdString(
            yarnMeasureText(maker.design.fancyRepeat, maker.geometry.scale, maker.lengthUnit)));
    });
    sbFile = new QPushButton(text(40, "File"), this);
    sbFile->setObjectName(QStringLiteral("sbFile"));
    left->addWidget(sbFile);
    left->addStretch();

    auto* fn = new QGridLayout;
    fn->setSpacing(2);
    int fnAt = 0;
    // Fills a six-column grid row by row: item 7 goes to row 1, column 1.
    auto place = [&](QWidget* w) {
        fn->addWidget(w, fnAt / 6, fnAt % 6);
        ++fnAt;
    };
    auto tb = [&](const char* name, int index, const char* fallback, bool checkable = false) {
        auto* b = new QPushButton(text(index, fallback), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(checkable);
        place(b);
        return b;
    };
    sbGrid = tb("sbGrid", 21, "Grid", true);
    sbRepeat = tb("sbRepeat", 22, "Repeat");
    sbWindow = tb("sbWindow", 23, "Window", true);
    sbWindowOff = new QPushButton(QStringLiteral("Off"), this);
    place(sbWindowOff);
    sbUndo = tb("sbUndo", 24, "Undo");
    sbMove = tb("sbMove", 25, "Move", true);
    sbCopy = tb("sbCopy", 26, "Copy", true);
    sbMeasure = tb("sbMeasure", 27, "Fancy Thick Measure", true);
    sbPrint = tb("sbPrint", 28, "Print");
    cbSuper = new QCheckBox(text(29, "Super"), this);
    cbFancy = new QCheckBox(text(30, "Fancy"), this);
    cbLF = new QCheckBox(text(31, "LF"), this);
    auto* checks = new QHBoxLayout;
    checks->addWidget(cbSuper);
    checks->addWidget(cbFancy);
    checks->addWidget(cbLF);
    // Nine buttons are placed, so the checkboxes start at row 1, column 3 and span the remaining 3
    // columns.
    fn->addLayout(checks, fnAt / 6, fnAt % 6, 1, 6 - fnAt % 6);
    right->addLayout(fn);

    ruler = new TRuler(this);
    ruler->SetOrientations(soRHori);
    ruler->SetUnit(uCm);
    ruler->setFixedHeight(24);
    right->addWidget(ruler);
    auto* view = new QGridLayout;
    image = new TYarnPictureView(this);
    image->setObjectName(QStringLiteral("imgYarn"));
    image->setMinimumSize(560, 220);
    // The view draws the maker's three bitmaps directly; `refreshView` passes them again each
    // time.
    image->SetLayers(&maker.base, &maker.fancyLayer, &maker.mask);
    sbImageX = new QScrollBar(Qt::Horizontal, this);
    sbImageY = new QScrollBar(Qt::Vertical, this);
    view->addWidget(image, 0, 0);
    view->addWidget(sbImageY, 0, 1);
    view->addWidget(sbImageX, 1, 0);
    right->addLayout(view, 1);
    FullImage = new TCvSelectImage(this);
    FullImage->setObjectName(QStringLiteral("FullImage"));
    FullImage->setFixedSize(800, 100);
    FullImage->SetColor(0xFFFFFF);
    FullImage->SetColorEnable(true);
    outer->addWidget(FullImage, 0, Qt::AlignHCenter);
    sbFull = new QScrollBar(Qt::Horizontal, this);
    sbFull->setFixedWidth(800);
    outer->addWidget(sbFull, 0, Qt::AlignHCenter);
    RepeatImage = new TYarnRepeatStrip(this);
    RepeatImage->setObjectName(QStringLiteral("RepeatImage"));
    RepeatImage->setFixedSize(800, 40);
    // The strip reads the overview's scroll position so its anchor can follow scrolling.
    RepeatImage->scrollPosition = [this] { return sbFull->value(); };
    RepeatImage->OnClick = [this](int x) { repeatStripClick(x); };
    outer->addWidget(RepeatImage, 0, Qt::AlignHCenter);

    // --- connections ---
    connect(seLength, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // Writes from `refreshControls` are ignored here and in the other guarded handlers.
        if (refreshing_) return;
        maker.setLength(v);
    });
    connect(sbLengthUnit, &QPushButton::clicked, this, [this] {
        // `refreshControls` then shows the length and unit caption in the new unit.
        maker.setLengthUnit(maker.lengthUnit == YarnLengthUnit::Cm ? YarnLengthUnit::Inch
                                                                   : YarnLengthUnit::Cm);
        refreshControls();
    });
    connect(seYarnNumber, &QSpinBox::valueChanged, this, [this](int n) {
        if (!refreshing_) yarnNumberChanged(n);
    });
    connect(cbSameUnit, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        maker.sameCount = on;
        refreshControls();
    });
    connect(sbSameUnit, &QPushButton::clicked, this, [this] { unitButton(true); });
    connect(sbCountUnit, &QPushButton::clicked, this, [this] { unitButton(false); });
    connect(seCount, &QSpinBox::valueChanged, this, [this](int v) {
        if (!refreshing_) totalCountTyped(v);
    });
    connect(stTwist, &QPushButton::clicked, this, [this] {
        // Direction 1 shows as Z, anything else as S.
        maker.twistDirection = maker.twistDirection == 1 ? 0 : 1;
        refreshControls();
    });
    connect(lbTPI, &QPushButton::clicked, this, [this] {
        // The twist field is shown again from `twistFieldValue` in the newly chosen per-inch or
        // per-metre form.
        maker.twistPerInch = !maker.twistPerInch;
        refreshControls();
    });
    connect(seTPI, &QSpinBox::valueChanged, this, [this](int v) {
        if (!refreshing_) twistTyped(v);
    });
    connect(cbHair, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) maker.hairEffect = on;
    });
    // Either field hands both current values to the maker.
    auto hairChanged = [this] {
        if (!refreshing_) maker.setHair(seHairLength->value(), seHairDensity->value());
    };
    connect(seHairLength, &QSpinBox::valueChanged, this, hairChanged);
    connect(seHairDensity, &QSpinBox::valueChanged, this, hairChanged);
    connect(sbMake, &QPushButton::clicked, this, [this] { makeClick(); });
    connect(sbDyed, &QPushButton::clicked, this, [this](bool on) { setDyed(on); });
    connect(sbGrid, &QPushButton::toggled, this, [this](bool on) {
        image->SetGrid(on);
        image->SetGridColor(0x808080);
    });
    connect(sbRepeat, &QPushButton::clicked, this, [this] { repeatClick(); });
    connect(sbWindow, &QPushButton::clicked, this, [this] { setTool(Tool::Window); });
    // Drops the selection both in the editor and in the view, and goes back to the pen.
    connect(sbWindowOff, &QPushButton::clicked, this, [this] {
        maker.editor.selection.reset();
        image->SetSelection(std::nullopt);
        setTool(Tool::Pen);
        refreshControls();
    });
    connect(sbUndo, &QPushButton::clicked, this, [this] {
        maker.editor.Undo();
        setTool(Tool::Pen);
        refreshView();
    });
    connect(sbMove, &QPushButton::clicked, this, [this] { setTool(Tool::Move); });
    connect(sbCopy, &QPushButton::clicked, this, [this] { setTool(Tool::Copy); });
    connect(sbMeasure, &QPushButton::toggled, this, [this](bool on) { gbMeasure->setVisible(on); });
    connect(sbPrint, &QPushButton::clicked, this, [this] { printClick(); });
    connect(cbSuper, &QCheckBox::toggled, this, [this](bool on) { maker.superTiling = on; });
    connect(cbFancy, &QCheckBox::clicked, this, [this](bool on) { setFancy(on); });
    connect(cbLF, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) maker.setKeepFancy(on);
    });
    // The pen colour changes only when a palette window exists and the pick is confirmed; the top
    // byte is dropped.
    connect(sbPenColor, &QPushButton::clicked, this, [this] {
        uint32_t c = maker.editor.penColour;
        if (PaletteForm && PaletteForm->pickColour(this, c, true)) maker.editor.penColour = c & 0xFFFFFF;
        refreshControls();
    });
    // Pressing Eraser saves the pen colour and draws in white; releasing it restores the saved
    // colour only if the pen is still white. Example: red pen, Eraser on gives white, Eraser off
    // gives red again.
    connect(sbEraser, &QPushButton::toggled, this, [this](bool on) {
        eraserDown_ = on;
        if (on) {
            savedPen_ = maker.editor.penColour;
            maker.editor.penColour = 0xFFFFFF;
        } else if (maker.editor.penColour == 0xFFFFFF) {
            maker.editor.penColour = savedPen_;
        }
        refreshControls();
    });
    connect(sePenWidth, &QSpinBox::valueChanged, this, [this](int w) { maker.editor.penWidth = w; });
    // Re-registers first so the table's choices come back to this window.
    connect(sbFile, &QPushButton::clicked, this, [this] {
        if (!YarnTableForm) return;
        registerWithTable();
        YarnTableForm->showForMaker(maker.made);
    });
    auto scrolled = [this] { setPositionFromScroll(); };
    connect(sbImageX, &QScrollBar::valueChanged, this, scrolled);
    connect(sbImageY, &QScrollBar::valueChanged, this, scrolled);
    // The repeat strip is repainted so a pending anchor moves with the overview.
    connect(sbFull, &QScrollBar::valueChanged, this, [this](int v) {
        FullImage->SetPositionX(v);
        RepeatImage->update();
    });
    // Pen strokes use the view's own coordinates; the other tools convert them to picture pixels
    // in the handlers.
    image->OnMouseDown = [this](TCvImage*, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        imagePress(b, m, x, y);
    };
    image->OnMouseMove = [this](TCvImage*, Qt::MouseButtons b, Qt::KeyboardModifiers, int x, int y) {
        imageMove(b, x, y);
    };
    image->OnMouseUp = [this](TCvImage*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        imageRelease(x, y);
    };
    image->setMouseTracking(true);
}

void TYarnDesignForm::applyTexts() {
    setWindowTitle(text(0, "Yarn Design"));
}

// Keeps the ruler's start at the picture's first shown column.
void TYarnDesignForm::setPositionFromScroll() {
    image->SetPositionX(sbImageX->value());
    image->SetPositionY(sbImageY->value());
    ruler->SetStart(image->PositionX());
}

// `refreshing_` stays set from the first write to the last so guarded handlers do not feed widget
// values back into `maker`.
void TYarnDesignForm::refreshControls() {
    refreshing_ = true;
    const bool dyed = maker.dyed;
    seLength->setValue(maker.lengthValue());
    sbLengthUnit->setText(maker.lengthUnit == YarnLengthUnit::Cm ? text(48, "Cm") : text(49, "Inch"));
    seYarnNumber->setValue(maker.componentCount);
    cbSameUnit->setChecked(maker.sameCount);
    sbSameUnit->setVisible(maker.sameCount);
    const char* types[3] = {kTypeNames[0], kTypeNames[1], kTypeNames[2]};
    for (int k = 0; k < 4; ++k) {
        const bool used = k < maker.componentCount;
        lbYarn[size_t(k)]->setText(QString::fromStdString(
            componentRowText(k + 1, used ? &maker.components[size_t(k)] : nullptr, types)));
        // A row shows its own unit only when components may have different units.
        lbYarnUnit[size_t(k)]->setText(used && !maker.sameCount
                                           ? QStringLiteral("(Unit : %1 )")
                                                 .arg(QString::fromLatin1(countUnitName(
                                                     countUnitIndex(maker.components[size_t(k)].countUnit))))
                                           : QString());
        lbYarn[size_t(k)]->setEnabled(used && !dyed);
        sbYarn[size_t(k)]->setEnabled(used && !dyed);
    }
    seCount->setValue(maker.totalCount);
    lbUnit->setText(QString::fromLatin1(countUnitName(countUnitIndex(maker.totalUnit))));
    stTwist->setText(maker.twistDirection == 1 ? text(11, "Z Direction") : text(10, "S Direction"));
    lbTPI->setText(maker.twistPerInch ? text(12, "TPI") : text(13, "TPM"));
    seTPI->setValue(maker.twistFieldValue());
    cbHair->setChecked(maker.hairEffect);
    seHairLength->setValue(maker.hairLength);
    seHairDensity->setValue(maker.hairDensity);
    // A dyed design keeps its structure: every field that changes it is disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{seLength, seYarnNumber, cbSameUnit, sbSameUnit, seCount,
                                                      stTwist, seTPI, lbTPI, cbHair, seHairLength,
                                                      seHairDensity, sbMake, cbFancy, sbCountUnit})
        w->setEnabled(!dyed);
    sbDyed->setChecked(dyed);
    cbFancy->setChecked(maker.fancy);
    cbLF->setChecked(maker.keepFancy);
    // Super tiling needs a made, undyed yarn; Repeat needs a stretch chosen on the repeat strip;
    // Grid needs no zoom-out and at least 5x zoom-in.
    cbSuper->setEnabled(maker.made && !dyed);
    sbRepeat->setEnabled(maker.stretch.has_value());
    sbGrid->setEnabled(maker.geometry.zoomOut == 1 && maker.geometry.zoomIn >= 5);
    const bool selected = maker.editor.selection.has_value();
    sbMove->setEnabled(selected);
    sbCopy->setEnabled(selected);
    sbWindowOff->setEnabled(selected);
    sbMove->setChecked(tool_ == Tool::Move);
    sbCopy->setChecked(tool_ == Tool::Copy);
    sbWindow->setChecked(tool_ == Tool::Window);
    sbEraser->setChecked(eraserDown_);
    const QColor pen = toQColor(maker.editor.penColour);
    sbPenColor->setStyleSheet(QStringLiteral("border: 3px solid %1").arg(pen.name()));
    refreshing_ = false;
}

// Shown columns are the control width times zoom-out over zoom-in: a 560-wide control at zoom-in 4
// shows 140 columns, so a 1000-column picture scrolls from 0 to 860 in pages of 140.
void TYarnDesignForm::refreshView() {
    const YarnGeometry& g = maker.geometry;
    image->SetLayers(&maker.base, &maker.fancyLayer, &maker.mask);
    image->SetZoom(g.zoomIn, g.zoomOut);
    image->SetSelection(maker.editor.selection);
    const ViewGeometry v = image->view();
    const int shownW = v.controlWidth * g.zoomOut / std::max(1, g.zoomIn);
    const int shownH = v.controlHeight * g.zoomOut / std::max(1, g.zoomIn);
    sbImageX->setRange(0, std::max(0, maker.base.width() - shownW));
    sbImageX->setPageStep(std::max(1, shownW));
    // The picture's height is the fixed `kYarnPictureRows`.
    sbImageY->setRange(0, std::max(0, kYarnPictureRows - shownH));
    sbImageY->setPageStep(std::max(1, shownH));
    // The ruler counts lengths of yarn: 160 pixels per inch at the picture's scale and zoom.
    ruler->SetZoom(g.scale * g.zoomIn / g.zoomOut);
    ruler->SetUnit(maker.lengthUnit == YarnLengthUnit::Cm ? uCm : uInch);
    ruler->SetStart(image->PositionX());
    TCorvanBitmap composed;
    // An undyed design gets a scaled-down overview whose scroll range is the picture width divided
    // by `scale`, less 800: 16000 columns at scale 4 give 0 to 3200. A dyed one is shown unscaled.
    // With nothing composed the overview is blank white and cannot scroll.
    if (!maker.base.empty() && maker.composed(composed) && !maker.dyed) {
        makeOverview(composed, g.scale, g.diameterPixels, FullImage->Picture());
        sbFull->setRange(0, std::max(0, int(maker.base.width() / g.scale) - 800));
    } else if (!maker.base.empty() && maker.composed(composed)) {
        FullImage->Picture() = composed;
        sbFull->setRange(0, std::max(0, composed.width() - 800));
    } else {
        FullImage->Picture().Create(800, 100, nullptr, 24);
        FullImage->Picture().FillRect(0xFFFFFF, 0, 0, 800, 100);
        sbFull->setRange(0, 0);
    }
    FullImage->update();
    image->update();
    RepeatImage->update();
}

void TYarnDesignForm::report(ReadStatus r) {
    if (r == ReadStatus::Ok) return;
    // The code's own text is empty: a failed write says what happened.
    std::optional<QString> detail;
    // Only a write error adds a message of its own.
    if (r == ReadStatus::WriteError) detail = ui::messageText(69);
    ui::reportError(this, readStatusErrorCode(r), QMessageBox::Ok, detail);
}

// The tool and measuring state are reset before making; unchecking Measure also hides its group.
// `refreshControls` then unchecks Eraser, whose handler restores the saved pen colour if the pen
// is still white.
void TYarnDesignForm::makeClick() {
    if (eraserDown_) eraserDown_ = false;
    gbMeasure->setVisible(false);
    sbMeasure->setChecked(false);
    tool_ = Tool::Pen;
    const ReadStatus r = maker.Make();
    report(r);
    // A scroll bar already at 0 emits no change, so the picture position is also set directly.
    sbImageX->setValue(0);
    sbFull->setValue(0);
    setPositionFromScroll();
    refreshControls();
    refreshView();
}

// On failure the error is shown and the window keeps its current design and view.
ReadStatus TYarnDesignForm::readDesign(const std::string& path) {
    const ReadStatus r = maker.Read(path);
    if (r != ReadStatus::Ok) {
        report(r);
        return r;
    }
    tool_ = Tool::Pen;
    refreshControls();
    refreshView();
    // The picture and the overview start again at the beginning of the yarn.
    sbImageX->setValue(0);
    sbImageY->setValue(0);
    sbFull->setValue(0);
    setPositionFromScroll();
    return r;
}

void TYarnDesignForm::applyComponent(int k, const TInfor& c) {
    // Indexes outside the component array are ignored.
    if (k < 0 || k >= kMaxYarnComponents) return;
    maker.components[size_t(k)] = c;
    maker.componentEdited(k);
    if (maker.setupGeometry()) {
    }
    // Marks an edited row in navy; the mark stays until the label's style is changed again.
    lbYarn[size_t(k)]->setStyleSheet(QStringLiteral("color: navy"));
    refreshControls();
}

void TYarnDesignForm::componentButton(int k) {
    // The dialog edits a copy, so Cancel leaves the component unchanged.
    TInfor c = maker.components[size_t(k)];
    if (editComponent && editComponent(this, c)) applyComponent(k, c);
}

// With `all`, every count unit is offered and applied to all components; otherwise the units of
// the components in use are offered for the total count. The total count's unit is preselected,
// and cancelling changes nothing.
void TYarnDesignForm::unitButton(bool all) {
    std::vector<uint8_t> offered;
    if (all) {
        for (int i = 0; i < kCountUnitCount; ++i) offered.push_back(countUnitCode(i));
    } else {
        for (int k = 0; k < maker.componentCount; ++k)
            offered.push_back(maker.components[size_t(k)].countUnit);
    }
    uint8_t code = maker.totalUnit;
    if (!chooseUnit || !chooseUnit(this, offered, code)) return;
    if (all)
        maker.setAllUnits(code);
    else
        maker.setTotalUnit(code);
    maker.setupGeometry();
    refreshControls();
}

void TYarnDesignForm::yarnNumberChanged(int n) {
    maker.setComponentCount(n);
    refreshControls();
}

void TYarnDesignForm::totalCountTyped(int value) {
    const int previous = maker.totalCount;
    maker.setTotalCount(value);
    // A typed jump keeps the typed total; single steps show what the components add up to.
    if (std::abs(value - previous) > 1) maker.totalCount = std::clamp(value, 1, 3000);
    maker.setupGeometry();
    refreshControls();
}

void TYarnDesignForm::twistTyped(int value) {
    maker.setTwist(value);
    refreshControls();
}

// Switching dyed on or off returns to the pen tool and drops the eraser flag.
void TYarnDesignForm::setDyed(bool on) {
    maker.setDyed(on);
    tool_ = Tool::Pen;
    eraserDown_ = false;
    refreshControls();
    refreshView();
}

// The box is connected through `clicked`, so the `setChecked` calls in `refreshControls` do not
// run this again. Clearing asks first; Cancel leaves fancy on and the box checked.
void TYarnDesignForm::setFancy(bool on) {
    if (on) {
        maker.fancy = true;
        // With LF on, the fancy layer is kept again as soon as fancy is turned back on.
        if (maker.keepFancy) maker.setKeepFancy(true);
        refreshControls();
        return;
    }
    ui::Question q;
    q.icon = QMessageBox::Warning;
    q.title = QStringLiteral("Warning");
    q.text = text(32, "The fancy layer will be cleared.");
    q.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (ui::ask(this, q) != QMessageBox::Ok) {
        maker.fancy = true;
        refreshControls();
        return;
    }
    maker.clearFancy();
    image->SetSelection(std::nullopt);
    refreshControls();
    refreshView();
}

// The table window's current folder, or the program folder while it does not exist.
std::string TYarnDesignForm::folder() const {
    return YarnTableForm ? YarnTableForm->currentFolder() : ui::app().programDir;
}

// Acts on the name according to the table's current mode; the path is the current folder joined
// with the name, and the table is always put back into Read mode afterwards.
void TYarnDesignForm::fileChosen(const std::string& fileName) {
    const YarnTableMode mode = YarnTableForm ? YarnTableForm->mode() : YarnTableMode::Read;
    const std::string path = (std::filesystem::path(folder()) / fileName).string();
    switch (mode) {
    case YarnTableMode::Read:
        if (readDesign(path) == ReadStatus::Ok && YarnTableForm) YarnTableForm->hide();
        break;
    case YarnTableMode::Save:
        // Save only overwrites a design that already exists; new names go through Save As.
        if (std::filesystem::exists(path)) {
            report(maker.Save(path));
            if (YarnTableForm) YarnTableForm->refreshFolder();
        }
        break;
    case YarnTableMode::SaveAs:
        saveDesignAs();
        break;
    case YarnTableMode::Rename:
        renameDesign(fileName);
        break;
    case YarnTableMode::Delete: {
        ui::Question q;
        q.icon = QMessageBox::Question;
        q.text = ui::messageText(2) + ui::pathText(fileName);
        q.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        if (ui::ask(this, q) == QMessageBox::Ok) {
            std::error_code ec;
            // A failed removal is ignored; the folder list is refreshed either way.
            std::filesystem::remove(path, ec);
            if (YarnTableForm) YarnTableForm->refreshFolder();
        }
        break;
    }
    default:
        break;
    }
    if (YarnTableForm) YarnTableForm->setMode(YarnTableMode::Read);
}

// Asks until a design is saved or the prompt is cancelled. A rejected name or an existing file
// asks again, with the last typed name offered; the design extension is added to the typed name.
void TYarnDesignForm::saveDesignAs() {
    if (!maker.made) return;
    QString name = QString::fromLatin1(kDefaultYarnDesignName);
    for (;;) {
        name = askName(this, ui::commonText(21), ui::commonText(75) + QStringLiteral("      "), name);
        if (name.isEmpty()) return;
        if (!ui::typedNameAccepted(this, ui::pathBytes(name))) continue;
        const std::string file = withYarnDesignExtension(ui::pathBytes(name));
        const std::string path = (std::filesystem::path(folder()) / file).string();
        if (std::filesystem::exists(path)) {
            ui::showMessage(this, ui::messageText(4), QMessageBox::Warning);
            continue;
        }
        report(maker.Save(path));
        if (YarnTableForm) YarnTableForm->refreshFolder();
        return;
    }
}

// `yarnRenameTarget` checks the typed name against the files listed in the table; an empty result
// shows the same warning as an existing file. A failed rename is ignored.
void TYarnDesignForm::renameDesign(const std::string& fileName) {
    const QString typed = askName(this, ui::commonText(23), ui::commonText(75), ui::pathText(fileName));
    if (typed.isEmpty() || !ui::typedNameAccepted(this, ui::pathBytes(typed))) return;
    const std::string target = yarnRenameTarget(
        ui::pathBytes(typed), YarnTableForm ? YarnTableForm->fileNames() : std::vector<std::string>{});
    if (target.empty()) {
        ui::showMessage(this, ui::messageText(4), QMessageBox::Warning);
        return;
    }
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(folder()) / fileName,
                            std::filesystem::path(folder()) / target, ec);
    if (YarnTableForm) YarnTableForm->refreshFolder();
}

// Acts only in folder-delete mode; the trash result is not checked.
void TYarnDesignForm::folderChosen(const std::string& path) {
    if (!YarnTableForm || YarnTableForm->mode() != YarnTableMode::DelFolder) return;
    moveToTrash(ui::pathText(path));
    YarnTableForm->setMode(YarnTableMode::Read);
}

// The first click sets an anchor and the second gives both ends to `chooseStretch`. Each click is
// stored with the overview's scroll position, so the two ends may be picked at different scroll
// positions.
void TYarnDesignForm::repeatStripClick(int x) {
    if (!maker.made) return;
    const int scroll = sbFull->value();
    if (!stripFirst_) {
        stripFirst_ = std::make_pair(x, scroll);
        RepeatImage->setAnchor(stripFirst_);
        return;
    }
    const auto [x1, p1] = *stripFirst_;
    stripFirst_.reset();
    RepeatImage->setAnchor(std::nullopt);
    image->SetSelection(std::nullopt);
    maker.chooseStretch(x1, p1, x, scroll);
    refreshControls();
    refreshView();
}

// Any floating piece is put down and the selection dropped before the repeat unit is cut out.
// `setUp` failing is reported as a too-large picture; on OK the edited unit is read back into `f`
// and `m` and applied after `BeginEdit`, as pen strokes are.
void TYarnDesignForm::repeatClick() {
    if (!maker.stretch) return;
    maker.editor.EndFloat();
    maker.editor.selection.reset();
    TCorvanBitmap f, m, b;
    if (!maker.repeatUnit(maker.stretch->first, maker.stretch->second, f, m, b)) return;
    TYarnRepeatForm form(this);
    YarnRepeatForm = &form;
    form.setPalette(maker.colours());
    if (!form.setUp(f, m, maker.geometry.scale, maker.dyed, b)) {
        YarnRepeatForm = nullptr;
        ui::reportError(this, readStatusErrorCode(ReadStatus::TooLarge), QMessageBox::Ok);
        return;
    }
    const bool ok = form.exec() == QDialog::Accepted;
    YarnRepeatForm = nullptr;
    if (!ok) return;
    form.takeUnit(f, m);
    maker.editor.BeginEdit();
    maker.applyRepeatUnit(f, m);
    refreshControls();
    refreshView();
}

void TYarnDesignForm::printClick() {
    TCorvanBitmap pic;
    if (!maker.composed(pic)) return;
    // Dyed designs print at 160 pixels per inch; others at 160 times `scale`, so scale 4 gives
    // 640.
    TYarnPrintForm form(this, pic, maker.dyed ? 160.0 : 160.0 * maker.geometry.scale);
    YarnPrintForm = &form;
    form.exec();
    YarnPrintForm = nullptr;
}

// Leaving Move or Copy puts the floating piece down; any change drops a pending window corner. If
// a float cannot be started, the pen is used instead.
void TYarnDesignForm::setTool(Tool t) {
    if (tool_ == Tool::Move || tool_ == Tool::Copy) maker.editor.EndFloat();
    tool_ = t;
    windowCorner_.reset();
    image->SetRubberBand(std::nullopt);
    if (t == Tool::Move || t == Tool::Copy) {
        if (!maker.editor.StartFloat(t == Tool::Move ? FancyEditor::FloatMode::Move
                                                     : FancyEditor::FloatMode::Copy))
            tool_ = Tool::Pen;
    }
    refreshControls();
    image->update();
}

// Middle click or Shift+left click picks a colour with any tool, ending the eraser and restoring
// the saved pen first. Other clicks act by tool; the pen draws a one-point line in view
// coordinates.
void TYarnDesignForm::imagePress(Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    if (maker.base.empty()) return;
    const QPoint p = image->pictureAt(x, y);
    if (b == Qt::MiddleButton || (b == Qt::LeftButton && (m & Qt::ShiftModifier))) {
        if (eraserDown_) {
            eraserDown_ = false;
            maker.editor.penColour = savedPen_;
        }
        maker.pickColour(p.x(), p.y());
        refreshControls();
        return;
    }
    switch (tool_) {
    case Tool::Pen:
        if (b != Qt::LeftButton) return;
        maker.editor.BeginEdit();
        drawing_ = true;
        last_ = QPoint(x, y);
        maker.editor.PenLine(x, y, x, y, maker.geometry.zoomIn, maker.geometry.zoomOut, image->PositionX(),
                             image->PositionY());
        image->update();
        break;
    case Tool::Window:
        // The first click stores a corner; the second selects between the two corners.
        if (!windowCorner_) {
            windowCorner_ = p;
        } else {
            maker.editor.SelectRect(windowCorner_->x(), windowCorner_->y(), p.x(), p.y());
            windowCorner_.reset();
            image->SetRubberBand(std::nullopt);
            image->SetSelection(maker.editor.selection);
            refreshControls();
        }
        break;
    case Tool::Move:
    case Tool::Copy:
        maker.editor.DropFloat(p.x(), p.y());
        // When the drop ends the float, the tool falls back to the pen.
        if (maker.editor.floatMode() == FancyEditor::FloatMode::None) tool_ = Tool::Pen;
        image->SetSelection(maker.editor.selection);
        refreshControls();
        image->update();
        break;
    case Tool::MeasureThick1:
        measureY1_ = p.y();
        break;
    case Tool::MeasureThick2:
        measureY2_ = p.y();
        break;
    case Tool::MeasureRepeat:
        // Each click measures from the previous click to this one, which then becomes the start of
        // the next measurement.
        maker.measureRepeat(measureX1_, p.x());
        measureX1_ = p.x();
        break;
    }
}

void TYarnDesignForm::imageMove(Qt::MouseButtons b, int x, int y) {
    const QPoint p = image->pictureAt(x, y);
    if (tool_ == Tool::Pen && drawing_ && (b & Qt::LeftButton)) {
        maker.editor.PenLine(last_.x(), last_.y(), x, y, maker.geometry.zoomIn, maker.geometry.zoomOut,
                             image->PositionX(), image->PositionY());
        last_ = QPoint(x, y);
        image->update();
    } else if (tool_ == Tool::Window && windowCorner_) {
        // The band includes both corner pixels: corner (10, 5) and pointer (4, 8) give left 4, top
        // 5, right 11, bottom 9.
        image->SetRubberBand(
            PixelRect{std::min(windowCorner_->x(), p.x()), std::min(windowCorner_->y(), p.y()),
                      std::max(windowCorner_->x(), p.x()) + 1, std::max(windowCorner_->y(), p.y()) + 1});
    } else if (tool_ == Tool::Move || tool_ == Tool::Copy) {
        maker.editor.FloatTo(p.x(), p.y());
        image->update();
    }
}

// Ends the pen stroke so later moves do not draw.
void TYarnDesignForm::imageRelease(int, int) {
    drawing_ = false;
}

// Returns false after closing an open window; its destructor clears the global pointer. Otherwise
// a window seeded from `std::rand` is created, deleted on close, and true is returned.
bool toggleYarnMaker(QWidget* owner) {
    if (YarnDesignForm) {
        YarnDesignForm->close();
        return false;
    }
    auto* form = new TYarnDesignForm(owner, uint64_t(std::rand()));
    form->setAttribute(Qt::WA_DeleteOnClose, true);
    YarnDesignForm = form;
    form->show();
    return true;
}

TYarnRepeatStrip::TYarnRepeatStrip(QWidget* parent) : QWidget(parent) {
    // Tracking reports moves without a button pressed, so the band follows the pointer between the
    // two clicks.
    setMouseTracking(true);
}

void TYarnRepeatStrip::setAnchor(std::optional<std::pair<int, int>> a) {
    anchor_ = a;
    update();
}

void TYarnRepeatStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!anchor_) return;
    // The anchor moves by the scroll difference: x 300 stored at scroll 100 is drawn at 250 when
    // the scroll is 150. The band spans from there to the pointer, inset 4 pixels top and bottom.
    const int shift = anchor_->second - (scrollPosition ? scrollPosition() : 0);
    const int a = anchor_->first + shift;
    QRect r(QPoint(std::min(a, pointer_), 4), QPoint(std::max(a, pointer_), height() - 5));
    p.fillRect(r, Qt::blue);
    p.setPen(Qt::yellow);
    p.drawRect(r);
}

void TYarnRepeatStrip::mousePressEvent(QMouseEvent* e) {
    if (OnClick) OnClick(int(e->position().x()));
}

void TYarnRepeatStrip::mouseMoveEvent(QMouseEvent* e) {
    pointer_ = int(e->position().x());
    // Repaints only while an anchor is set, since only then is a band drawn.
    if (anchor_) update();
}
