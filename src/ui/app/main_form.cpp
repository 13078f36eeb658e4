/*
 * Builds the main window, which owns the design session and its document and routes menu, panel
 * and file commands to them. The basic-settings edits take effect when Enter is pressed in them
 * (the event filter catches it) and write into doc.mainData. The bar selectors set doc.currentBar,
 * and barRefresh then asks the session to update the design windows. Every operation that replaces
 * the design first passes askToSaveChanges. Open, save, new, import and recovery each end with
 * markUnmodified, whose fingerprint of the document is the reference for the "[*]" title mark;
 * incomplete_ and recovered_ force that mark on regardless.
 */
#include "ui/app/main_form.h"

#include "core/document/design_file.h"
#include "core/production/composition.h"
#include "core/settings/environment_settings.h"
#include "core/settings/ini_file.h"
#include "core/settings/interface_font.h"
#include "core/settings/number_format.h"
#include "core/settings/recent_files.h"
#include "kentra/program_version.h"
#include "ui/app/about_box.h"
#include "ui/app/desktop_integration.h"
#include "ui/app/help_window.h"
#include "ui/app/splash.h"
#include "ui/common/app_context.h"
#include "ui/common/command_icons.h"
#include "ui/common/fonts.h"
#include "ui/common/input_settled.h"
#include "ui/common/questions.h"
#include "ui/common/shared_messages.h"
#include "ui/common/ui_text.h"
#include "ui/common/window_keeper.h"
#include "ui/design_check/design_check_form.h"
#include "ui/design_check/design_text_command.h"
#include "ui/files/file_manager_form.h"
#include "ui/lapping/design_view_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/printing/print_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/settings/environment.h"
#include "ui/simulation/simulation_form.h"
#include "ui/upload/upload_command.h"
#include "ui/yarn/yarn_design_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

// Points at the live main window; only that same window's destructor clears it.
TMain* Main = nullptr;
// An optional replacement for the file-manager dialog. When it is set, runFileManager hands it the
// callbacks and shows no dialog.
TMain::FileManagerRunner TMain::fileManagerRunner;
// An optional Save As hook: when it is set, the path it returns is saved directly, and an empty
// path cancels the save.
std::function<std::string(TMain&)> TMain::saveAsChooser;

using namespace kentra;
using namespace kentra::ui;

namespace {

// Integer edits take the digits 0-9 only; a value past the int range saturates.
std::optional<int> parseInteger(const QString& text) {
    // Empty text is not a number, and signs, spaces and separators are rejected too. For example,
    // "99999999999" clamps at INT_MAX; taking the minimum after each digit keeps v well inside
    // long long.
    if (text.isEmpty()) return std::nullopt;
    long long v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = std::min<long long>(v * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    return int(v);
}

// Decimal edits take digits with at most one ".".
std::optional<double> parseDecimal(const QString& text) {
    int dots = 0, digits = 0;
    for (QChar c : text) {
        if (c == u'.')
            ++dots;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return std::nullopt;
    }
    // For example, "12.5" has one dot and three digits and passes, while "." alone or "1.2.3" is
    // rejected.
    if (dots > 1 || digits == 0) return std::nullopt;
    const std::string s = text.toStdString();
    double v = 0;
    // from_chars must consume the whole text; otherwise strtod parses it again.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) {
        // from_chars refuses "5." on some libraries; strtod takes it.
        v = std::strtod(s.c_str(), nullptr);
    }
    return v;
}

QString numberString(double value, int decimals) {
    return QString::fromStdString(numberText(value, decimals));
}

// "name.trc: cut off at byte 26012" under the general text, so the user knows which file and what
// is wrong with it. The reason comes from the language file, in English when it lacks the entry.
QString openFailureText(const QString& general, const std::string& path, const ReadFailure& failure) {
    // A translated reason may carry a %1 placeholder, which is filled with the byte offset of the
    // problem.
    QString reason = messageText(readProblemMessage(failure.problem));
    reason = reason.isEmpty() ? QString::fromStdString(readProblemText(failure))
                              : reason.arg(QString::number(failure.offset));
    // When neither the translated nor the English reason exists, only the general text is shown.
    if (reason.isEmpty()) return general;
    return general + QStringLiteral("\n\n") + fileNamePart(path) + QStringLiteral(": ") + reason;
}

} // namespace

// doc and undo are references bound to members of session_, so the session must be created before
// them.
TMain::TMain(QWidget* parent)
    : QMainWindow(parent), session_(std::make_unique<DesignSession>()), doc(session_->doc),
      undo(session_->undo) {
    Main = this;
    // The session is made the current one first, before any window or menu is built.
    setDesignSession(session_.get());
    setObjectName(QStringLiteral("Main"));
    AppContext& ctx = app();

    // Machine settings and texts first: windows created later read them.
    // The desktop's own interface font: the Windows default names mean nothing on Linux.
    ctx.defaultFontName = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // If the desktop reports no font family, the program's own default interface font name is
    // used.
    if (ctx.defaultFontName.isEmpty())
        ctx.defaultFontName = QString::fromStdString(defaultInterfaceFontName());
    const EnvironmentSettings env =
        readEnvironmentSettings(ctx.programDir, ctx.defaultFontName.toStdString());
    // Machine values from the environment file seed the main data before the document starts up.
    doc.mainData.init(env.machine);

    // "[*]" is where the title shows that the design has changed.
    setWindowTitle(QStringLiteral("Kentra CAD System ") + QLatin1String(kentra::kProgramVersion) +
                   QStringLiteral("[*]"));

    ctx.language = env.language;
    // The Chinese interface always uses SimSun; a font change made then must not carry the
    // Chinese face into the other languages, where its Latin letters and digits look foreign.
    auto ownFace = [&ctx](std::string name) {
        const bool chineseFace = name == "SimSun" || name == "NSimSun" || name == "SimHei" || name == "\xe5\xae\x8b\xe4\xbd\x93";
        // For example, a Chinese face saved while Chinese was active is passed on as an empty name
        // once the language is English.
        return chineseFace && foldCase(ctx.language) != "chinese" ? std::string() : name;
    };
    // The environment file's font and the registry's saved default go through the same filter.
    const InterfaceFont font =
        interfaceFont(ctx.defaultFontName.toStdString(), ownFace(env.fontName),
                      ownFace(ctx.registry.readString(kRegCommon, kRegDefaultFontName)), ctx.language);
    ctx.interfaceFontName = QString::fromStdString(font.controlName);
    doc.mainData.velMaxWidth = env.velMaxWidth;
    doc.layerMode = env.layerMode;

    // The text tables load before buildMenus and applyCaptions, which read them by index.
    ctx.common.load(ctx.programDir, ctx.language, "Common");
    ctx.message.load(ctx.programDir, ctx.language, "Message");
    MainTable.load(ctx.programDir, ctx.language, "Main");

    MdiArea = new QMdiArea;
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(QColor(128, 128, 128));
    session_->mdiArea = MdiArea;
    // The MDI area and the command panel share a plain client widget, placed by hand in
    // placeCommandPanel; the filter on it catches the first Show and every Resize.
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    MdiArea->setParent(client);
    setCentralWidget(client);
    client->installEventFilter(this);

    buildMenus();
    buildCommandPanel();
    applyInterfaceFont(pnCommand, ctx.interfaceFontName);
    applyInterfaceFont(menuBar(), ctx.interfaceFontName);
    applyInterfaceFont(statusBar(), ctx.interfaceFontName);
    applyCaptions();

    colourLibraries = std::make_unique<ColourLibraries>(ctx.programDir);
    // The Reopen menu exists only after buildMenus, so the recent files load afterwards.
    loadRecentFiles();
    setAcceptDrops(true);
    // The random generator is seeded from the steady clock, so each run gets a different sequence.
    std::srand(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));

    // The document starts up only after its main data holds the machine values.
    doc.startUp(env.machine);

    settingsRefresh();
    placeCommandPanel();
    // Only one bar selector is visible: guide-bar names or layer names, according to the layer
    // mode.
    gbGB->setVisible(doc.layerMode == BarNaming::GuideBar);
    gbLayer->setVisible(doc.layerMode == BarNaming::Layer);
    barSelectorRefresh();
    resize(1180, 820);

    SplashTimer = new QTimer(this);
    // The splash closes two seconds after construction; the timer stops itself, so it fires only
    // once.
    SplashTimer->setInterval(2000);
    connect(SplashTimer, &QTimer::timeout, this, [this] {
        SplashTimer->stop();
        if (splash) splash->close();
    });
    SplashTimer->start();

    // This first reference fingerprint is taken again by eventFilter when the window first shows.
    markUnmodified();
    // Each time input settles, the title mark is updated and the session checks for edits.
    new InputSettledWatcher(this, [this] {
        updateModifiedMark();
        session_->checkForEdits();
    });
    // The session reads the modified state, the path and the recovery opener through these
    // callbacks.
    session_->designModified = [this] { return isModified(); };
    session_->designPath = [this] { return currentPath_; };
    session_->openRecovered = [this](const std::string& copy, const std::string& original) {
        return openRecovered(copy, original);
    };
    connect(session_.get(), &DesignSession::statusNoteRequested, this,
            [this](const QString& text) { statusBar()->showMessage(text, 15000); });
    windowKeeper_ = new WindowKeeper(this);
    // The guide's steps press the panel's buttons while other windows are open.
    windowKeeper_->setKeepClear(
        [this] { return QRect(pnCommand->mapToGlobal(QPoint(0, 0)), pnCommand->size()); });
    // Bar refreshes and machine setting changes can alter the fingerprint, so the title mark is
    // updated after each.
    for (auto signal : {&DesignSession::barRefreshed, &DesignSession::machineSettingsChanged})
        connect(session_.get(), signal, this, [this] { updateModifiedMark(); });
    connect(session_.get(), &DesignSession::barSelectionRequested, this, [this](int bar) { selectBar(bar); });
    connect(session_.get(), &DesignSession::barSelectorRefreshRequested, this,
            [this] { barSelectorRefresh(); });
    connect(session_.get(), &DesignSession::barCountSyncRequested, this, [this] { syncBarCountToLayer(); });
    connect(session_.get(), &DesignSession::barNamingChanged, this, [this] { barNamingChanged(); });
    wireWindowCommands();
}

TMain::~TMain() {
    // Runs at most once; see the settingsWritten_ guard in writeMachineSettings.
    writeMachineSettings();
    // Each global is cleared only if it still points at this window or its session.
    if (Main == this) Main = nullptr;
    // The windows destroyed with this one find no design any more.
    if (designSession() == session_.get()) setDesignSession(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Building

void TMain::buildMenus() {
    QMenuBar* bar = menuBar();
    mnFile = bar->addMenu(QStringLiteral("File"));
    mnFile->setObjectName(QStringLiteral("mnFile"));
    New1 = mnFile->addAction(QStringLiteral("New"), this, [this] { New1Click(); });
    OpenSave1 = mnFile->addAction(QStringLiteral("Open/Save"), this, [this] { OpenSave1Click(); });
    Save1 = mnFile->addAction(QStringLiteral("Save"), this, [this] { Save1Click(); });
    SaveAs1 = mnFile->addAction(QStringLiteral("Save As..."), this, [this] { SaveAs1Click(); });
    // Filled from recentPaths_ by rebuildReopenMenu.
    mnReopen = mnFile->addMenu(QStringLiteral("Reopen"));
    mnReopen->setObjectName(QStringLiteral("mnReopen"));
    // The upload and print windows come with their own modules.
    Upload1 =
        mnFile->addAction(QStringLiteral("Upload"), this, [this] { kentra::ui::Upload1Click(this, doc); });
    ExportText1 = mnFile->addAction(QStringLiteral("Export Design Text..."), this,
                                    [this] { kentra::ui::ExportText1Click(this, doc); });
    ImportText1 =
        mnFile->addAction(QStringLiteral("Import Design Text..."), this, [this] { ImportText1Click(); });
    ExportText1->setObjectName(QStringLiteral("ExportText1"));
    ImportText1->setObjectName(QStringLiteral("ImportText1"));
    mnFile->addSeparator();
    // Enabled without a printer too: a PDF file is always a valid target.
    Print1 = mnFile->addAction(QStringLiteral("Print"), this, [this] { kentra::ui::Print1Click(this); });
    mnFile->addSeparator();
    Exit1 = mnFile->addAction(QStringLiteral("Exit"), this, [this] { close(); });

    mnWindow = bar->addMenu(QStringLiteral("Window"));
    mnWindow->setObjectName(QStringLiteral("mnWindow"));
    Simulation1 = mnWindow->addAction(QStringLiteral("Simulation"));
    Design1 = mnWindow->addAction(QStringLiteral("Design"));
    InOut1 = mnWindow->addAction(QStringLiteral("In/Out"));
    Yarn1 = mnWindow->addAction(QStringLiteral("Yarn"));
    YarnMaker1 = mnWindow->addAction(QStringLiteral("Yarn Maker"));
    Treatment1 = mnWindow->addAction(QStringLiteral("Treatment"));
    Capture1 = mnWindow->addAction(QStringLiteral("Capture"));
    Fabric3D1 = mnWindow->addAction(QStringLiteral("3D View"));
    Fabric3D1->setObjectName(QStringLiteral("Fabric3D1"));
    // Window entries show a tick and stay disabled until the session reports their window
    // available.
    for (QAction* a : {Simulation1, Design1, InOut1, Yarn1, YarnMaker1, Treatment1, Capture1, Fabric3D1}) {
        a->setCheckable(true);
        a->setEnabled(false);
    }
    mnWindow->addSeparator();
    ResetLayout1 = mnWindow->addAction(QStringLiteral("Reset Window Layout"), this, [this] { ResetLayout1Click(); });
    ResetLayout1->setObjectName(QStringLiteral("ResetLayout1"));
    // Yarn Maker is enabled at once and toggled directly, and its tick follows the result of
    // toggleYarnMaker.
    YarnMaker1->setEnabled(true);
    connect(YarnMaker1, &QAction::triggered, this, [this] { YarnMaker1->setChecked(toggleYarnMaker(this)); });

    mnProduction = bar->addMenu(QStringLiteral("Production"));
    mnProduction->setObjectName(QStringLiteral("mnProduction"));
    Property1 = mnProduction->addAction(QStringLiteral("Property"));
    Composition1 = mnProduction->addAction(QStringLiteral("Composition"));
    TotalCost1 = mnProduction->addAction(QStringLiteral("Total Cost"));
    for (QAction* a : {Property1, Composition1, TotalCost1}) a->setEnabled(false);

    mnTools = bar->addMenu(QStringLiteral("Tools"));
    mnTools->setObjectName(QStringLiteral("mnTools"));
    Testing1 = mnTools->addAction(QStringLiteral("Testing"));
    Transfering1 = mnTools->addAction(QStringLiteral("Transfering"));
    // The menu shows for the design check; the two older entries have no window.
    Testing1->setVisible(false);
    Transfering1->setVisible(false);
    DesignCheck1 = mnTools->addAction(QStringLiteral("Design Check"), this,
                                      [this] { kentra::ui::DesignCheck1Click(this, *session_); });
    DesignCheck1->setObjectName(QStringLiteral("DesignCheck1"));

    Environment1 = bar->addAction(QStringLiteral("Environment"), this, [this] { Environment1Click(); });
    About1 = bar->addAction(QStringLiteral("About"), this, [this] { About1Click(); });
    // The user guide, after About (F1 here rather than on About: F1 is help everywhere else).
    QAction* Help1 =
        bar->addAction(QStringLiteral("Help"), this, [this] { kentra::ui::showUserGuide(this); });

    New1->setShortcut(QKeySequence::New);
    OpenSave1->setShortcut(QKeySequence::Open);
    Save1->setShortcut(QKeySequence::Save);
    SaveAs1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Print1->setShortcut(QKeySequence::Print);
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Help1->setShortcut(QKeySequence(Qt::Key_F1));
    // The application-wide context makes these shortcuts work while another top-level window, such
    // as the help window, has focus.
    for (QAction* a : {New1, OpenSave1, Save1, SaveAs1, Print1, Exit1, Help1})
        a->setShortcutContext(Qt::ApplicationShortcut);
    New1->setObjectName(QStringLiteral("New1"));
    Save1->setObjectName(QStringLiteral("Save1"));
    SaveAs1->setObjectName(QStringLiteral("SaveAs1"));
    OpenSave1->setObjectName(QStringLiteral("OpenSave1"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Environment1->setObjectName(QStringLiteral("Environment1"));
    About1->setObjectName(QStringLiteral("About1"));
    Help1->setObjectName(QStringLiteral("Help1"));
}

void TMain::wireWindowCommands() {
    struct Command {
        DesignWindow window;
        QAction* action;
        QToolButton* button;
        QMenu* menu;
    };
    // One row per window command: the design window, its menu action, an optional panel button and
    // the menu it sits in.
    const std::vector<Command> commands = {
        {DesignWindow::Design, Design1, sbDesign, mnWindow},
        {DesignWindow::GuideBar, InOut1, sbGuideBar, mnWindow},
        {DesignWindow::Simulation, Simulation1, sbSimulation, mnWindow},
        {DesignWindow::Treatment, Treatment1, sbTreatment, mnWindow},
        {DesignWindow::Capture, Capture1, sbCapture, mnWindow},
        {DesignWindow::Fabric3D, Fabric3D1, sbFabric3D, mnWindow},
        {DesignWindow::YarnList, Yarn1, nullptr, mnWindow},
        {DesignWindow::Property, Property1, nullptr, mnProduction},
        {DesignWindow::Composition, Composition1, nullptr, mnProduction},
        {DesignWindow::TotalCost, TotalCost1, nullptr, mnProduction},
    };
    DesignSession* s = session_.get();
    for (const Command& c : commands) {
        const DesignWindow w = c.window;
        // The menu entry and the panel button both toggle the same window in the session.
        connect(c.action, &QAction::triggered, this, [s, w] { s->toggleWindow(w); });
        if (c.button) connect(c.button, &QToolButton::clicked, this, [s, w] { s->toggleWindow(w); });
        // The entry's tick says whether the window is in sight when the menu opens.
        connect(c.menu, &QMenu::aboutToShow, this, [s, w, a = c.action] {
            // Only windows the session offers update their tick; the others keep their current
            // state.
            if (s->windowOffered(w)) a->setChecked(s->windowShown(w));
        });
    }
    // Until its window exists a command stays off.
    connect(s, &DesignSession::windowAvailable, this, [commands](DesignWindow w) {
        for (const Command& c : commands) {
            if (c.window != w) continue;
            c.action->setEnabled(true);
            if (c.button) c.button->setEnabled(true);
        }
    });
    // commands is captured by copy here and in the windowAvailable handler, because the local
    // vector ends with this function while the connections live on.
    connect(s, &DesignSession::windowShownChanged, this, [this, commands](DesignWindow w, bool shown) {
        // Yarn Maker has no row in the table, so its tick is set here separately.
        if (w == DesignWindow::YarnMaker) YarnMaker1->setChecked(shown);
        for (const Command& c : commands)
            if (c.window == w) c.action->setChecked(shown);
    });
}

void TMain::buildCommandPanel() {
    auto* panel = new QFrame(centralWidget());
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnCommand = panel;
    pnCommand->setObjectName(QStringLiteral("pnCommand"));
    // The panel has a fixed size; placeCommandPanel keeps it at the top right of the client area.
    pnCommand->setFixedSize(kPanelWidth, kPanelHeight);
    pnCommand->setAutoFillBackground(true);

    gbMainMenu = new QGroupBox(QStringLiteral("메인 메뉴"), pnCommand);
    gbMainMenu->setObjectName(QStringLiteral("gbMainMenu"));
    gbMainMenu->setGeometry(5, 2, 199, 100);
    auto commandButton = [this](const char* name, CommandIcon icon, int col, int row) {
        auto* b = new QToolButton(gbMainMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(commandIcon(icon));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(false);
        // A four-column grid of 44 by 36 buttons; for example, column 2, row 1 lands at x 100, y
        // 58.
        b->setGeometry(8 + col * 46, 20 + row * 38, 44, 36);
        return b;
    };
    sbDesign = commandButton("sbDesign", CommandIcon::Design, 0, 0);
    sbGuideBar = commandButton("sbGuideBar", CommandIcon::GuideBar, 1, 0);
    sbSimulation = commandButton("sbSimulation", CommandIcon::Simulation, 2, 0);
    sbTreatment = commandButton("sbTreatment", CommandIcon::Treatment, 3, 0);
    sbCapture = commandButton("sbCapture", CommandIcon::Capture, 0, 1);
    sbFileManager = commandButton("sbFileManager", CommandIcon::FileManager, 1, 1);
    sbPrint = commandButton("sbPrint", CommandIcon::Print, 2, 1);
    sbFabric3D = commandButton("sbFabric3D", CommandIcon::Fabric3D, 3, 1);
    sbFabric3D->setToolTip(QStringLiteral("3D View"));
    // Their windows come with their own modules; until then the buttons stay off.
    for (QToolButton* b : {sbDesign, sbGuideBar, sbSimulation, sbTreatment, sbCapture, sbFabric3D})
        b->setEnabled(false);
    // Print and the file manager need no design window, so they are enabled from the start.
    connect(sbPrint, &QToolButton::clicked, this, [this] { kentra::ui::Print1Click(this); });
    connect(sbFileManager, &QToolButton::clicked, this, [this] { OpenSave1Click(); });

    gbBasic = new QGroupBox(QStringLiteral("기본 설정 메뉴"), pnCommand);
    gbBasic->setObjectName(QStringLiteral("gbBasic"));
    gbBasic->setGeometry(5, 105, 199, 156);
    auto settingRow = [this](QLabel*& label, QLineEdit*& edit, const char* labelName, const char* editName,
                             const QString& caption, const QString& text, int row) {
        label = new QLabel(caption, gbBasic);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(10, 22 + row * 26, 96, 22);
        edit = new QLineEdit(text, gbBasic);
        edit->setObjectName(QString::fromLatin1(editName));
        // Rows step 26 pixels, so row 4 sits at y 126, inside the 156-pixel-high group.
        edit->setGeometry(108, 22 + row * 26, 80, 22);
        edit->setAlignment(Qt::AlignRight);
        // The filter turns Return or Enter in each edit into that field's commit handler.
        edit->installEventFilter(this);
        label->setBuddy(edit);
    };
    settingRow(lbBar, edBar, "lbBar", "edBar", QStringLiteral("바"), QStringLiteral("2"), 0);
    settingRow(lbCourse, edCourse, "lbCourse", "edCourse", QStringLiteral("코스"), QStringLiteral("16"), 1);
    settingRow(lbMGauge, edMGauge, "lbMGauge", "edMGauge", QStringLiteral("웨일 밀도"), QStringLiteral("28"),
               2);
    settingRow(lbMCPC, edMCPC, "lbMCPC", "edMCPC", QStringLiteral("코스 밀도"), QStringLiteral("20"), 3);
    settingRow(lbMWidth, edMWidth, "lbMWidth", "edMWidth", QStringLiteral("폭"), QStringLiteral("42"), 4);
    edMGauge->setToolTip(QStringLiteral("wales / inch"));
    edMCPC->setToolTip(QStringLiteral("courses / cm"));
    edMWidth->setToolTip(QStringLiteral("inch"));

    auto selector = [this](const char* name, const char* prefix, bool topIsSix,
                           std::array<QPushButton*, 6>& out) {
        auto* box = new QGroupBox(QStringLiteral("바 선택 메뉴"), pnCommand);
        box->setObjectName(QString::fromLatin1(name));
        // The selected bar must stand out at a glance.
        box->setStyleSheet(
            QStringLiteral("QPushButton:checked { background-color: #2f6596; color: white;"
                           " font-weight: bold; border: 1px solid #1d4468; border-radius: 3px; }"));
        box->setGeometry(5, 264, 199, 240);
        for (int row = 0; row < kMaxBars; ++row) {
            // Layer buttons count down from the top, so the top row has the highest number, while
            // guide-bar buttons count up. Either way, the button for number k is stored at index k
            // - 1.
            const int k = topIsSix ? kMaxBars - row : row + 1;
            auto* b = new QPushButton(QString::fromLatin1(prefix) + QString::number(k), box);
            // These names are replaced by "sbL" and "sbGB" names right after both selectors are
            // built.
            b->setObjectName(QString::fromLatin1(prefix).trimmed().replace(u' ', u'_') + QString::number(k));
            b->setCheckable(true);
            b->setGeometry(10, 20 + row * 36, 179, 32);
            out[size_t(k - 1)] = b;
        }
        return box;
    };
    gbLayer = selector("gbLayer", "Layer ", true, sbL);
    gbGB = selector("gbGB", "GB ", false, sbGB);
    for (int k = 1; k <= kMaxBars; ++k) {
        sbL[size_t(k - 1)]->setObjectName(QStringLiteral("sbL%1").arg(k));
        sbGB[size_t(k - 1)]->setObjectName(QStringLiteral("sbGB%1").arg(k));
        // A layer button's number maps straight to bar k - 1; a guide-bar number is counted from
        // the far end (see sbGBClick).
        connect(sbL[size_t(k - 1)], &QPushButton::clicked, this, [this, k] { sbLClick(k); });
        connect(sbGB[size_t(k - 1)], &QPushButton::clicked, this, [this, k] { sbGBClick(k); });
    }

    // The status label shows the name of the file the design belongs to; settingsRefresh fills it.
    stFileName = new QLabel;
    stFileName->setObjectName(QStringLiteral("stFileName"));
    stFileName->setAlignment(Qt::AlignCenter);
    stFileName->setMinimumWidth(50);
    stFileName->setContentsMargins(6, 0, 6, 0);
    stFileName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addWidget(stFileName);
    statusBar()->setSizeGripEnabled(true);
}

void TMain::applyCaptions() {
    // Captions come from the Main table by index. Entries tested for emptiness replace the
    // built-in caption only when the language file has them.
    auto t = [this](int i) { return tableText(MainTable, i); };
    // Layer button texts come from barName rather than from the table.
    for (int k = 1; k <= kMaxBars; ++k) sbL[size_t(k - 1)]->setText(barName(k, BarNaming::Layer));
    gbLayer->setTitle(t(0));
    gbGB->setTitle(t(0));
    gbMainMenu->setTitle(t(1));
    gbBasic->setTitle(t(2));
    sbSimulation->setToolTip(t(3));
    sbFileManager->setToolTip(t(4));
    sbGuideBar->setToolTip(t(5));
    sbTreatment->setToolTip(t(6));
    sbCapture->setToolTip(t(7));
    sbDesign->setToolTip(t(9));
    sbPrint->setToolTip(commonText(27));
    if (!t(72).isEmpty()) {
        Fabric3D1->setText(t(72));
        sbFabric3D->setToolTip(t(72));
    }
    lbBar->setText(t(10));
    lbCourse->setText(t(11));
    lbMGauge->setText(t(12));
    lbMCPC->setText(t(13));
    lbMWidth->setText(t(14));
    mnFile->setTitle(t(15));
    New1->setText(t(16));
    OpenSave1->setText(t(17));
    Print1->setText(t(18));
    Exit1->setText(t(19));
    Composition1->setText(t(20));
    About1->setText(t(21));
    Environment1->setText(t(22));
    mnReopen->setTitle(t(23));
    mnWindow->setTitle(t(24));
    Design1->setText(t(25));
    Treatment1->setText(t(26));
    Simulation1->setText(t(27));
    Capture1->setText(t(28));
    InOut1->setText(t(29));
    Property1->setText(t(30));
    Yarn1->setText(t(31));
    mnProduction->setTitle(t(35));
    TotalCost1->setText(t(36));
    YarnMaker1->setText(t(37));
    if (!t(40).isEmpty()) Save1->setText(t(40));
    if (!t(41).isEmpty()) SaveAs1->setText(t(41));
    if (!t(42).isEmpty()) ResetLayout1->setText(t(42));
    // Upload and Tools keep their own captions unless the language file names them.
    if (!t(32).isEmpty()) Upload1->setText(t(32));
    if (!t(33).isEmpty()) mnTools->setTitle(t(33));
    if (!t(65).isEmpty()) ExportText1->setText(t(65));
    if (!t(66).isEmpty()) ImportText1->setText(t(66));
    if (!t(67).isEmpty()) DesignCheck1->setText(t(67));
    // The Help action is a local of buildMenus, not a member, so it is found by its object name.
    if (QAction* help = findChild<QAction*>(QStringLiteral("Help1")); help && !t(71).isEmpty())
        help->setText(t(71));
}

// ---------------------------------------------------------------------------------------------
// Layout

void TMain::placeCommandPanel() {
    QWidget* client = centralWidget();
    const int w = client->width(), h = client->height();
    pnCommand->move(w - kPanelWidth, 0);
    // The design windows live left of the panel, so the panel never covers them.
    MdiArea->setGeometry(0, 0, std::max(0, w - kPanelWidth), h);
    // Raised so the panel stays above the MDI area it borders.
    pnCommand->raise();
}

void TMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeCommandPanel();
}

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    // The other windows set their records up after this one was created; when the main window
    // first shows, that is the design as it started.
    if (watched == centralWidget() && event->type() == QEvent::Show && !watched->property("shownOnce").toBool()) {
        watched->setProperty("shownOnce", true);
        markUnmodified();
    }
    // After the panel is placed, the Resize event is passed on unhandled (false).
    if (watched == centralWidget() && event->type() == QEvent::Resize) {
        placeCommandPanel();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return on a settings edit commits that field and consumes the key; on any other widget
        // the key goes on as usual.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edBar)
                edBarEnter();
            else if (watched == edCourse)
                edCourseEnter();
            else if (watched == edMGauge)
                edMGaugeEnter();
            else if (watched == edMCPC)
                edMCPCEnter();
            else if (watched == edMWidth)
                edMWidthEnter();
            else
                return QMainWindow::eventFilter(watched, event);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Basic settings

void TMain::clearUndo() {
    // undo may be null, in which case nothing happens.
    if (undo) undo->clear();
}

// An entry that is ignored does not stay in the field: it shows the value in force again.
void TMain::restoreSettingText(QLineEdit* edit) {
    const MainData& m = doc.mainData;
    if (edit == edBar) edit->setText(QString::number(m.barCount));
    if (edit == edCourse) edit->setText(QString::number(m.courseCount));
    if (edit == edMGauge) edit->setText(QString::number(m.gauge));
    if (edit == edMCPC) edit->setText(numberString(m.cpc, 2));
    if (edit == edMWidth) edit->setText(numberString(m.width, 2));
    // The text is selected so the next key replaces it.
    edit->selectAll();
}

void TMain::edBarEnter() {
    const auto v = parseInteger(edBar->text());
    if (!v) return restoreSettingText(edBar);
    // For example, "0" becomes 1, and a number above kMaxBars becomes kMaxBars; the edit shows the
    // clamped value.
    const int bars = std::clamp(*v, 1, kMaxBars);
    edBar->setText(QString::number(bars));
    edCourse->setFocus();
    // An unchanged count only moves the focus and keeps the undo history.
    if (bars == doc.mainData.barCount) return;
    clearUndo();
    // Fewer bars delete the lapping of the bars removed: one undo step brings them back.
    if (bars < doc.mainData.barCount && undo) undo->storeStep(*doc.velLayer);
    doc.setBarCount(bars); // currentBar becomes the last bar
    barSelectorRefresh();
    barRefresh();
}

void TMain::edCourseEnter() {
    const auto v = parseInteger(edCourse->text());
    if (!v) return restoreSettingText(edCourse);
    // Any valid entry clears undo, even when the count stays the same.
    clearUndo();
    // A design needs at least one course: every window reads course 0.
    const int courses = std::clamp(*v, 1, kMaxCourses);
    // The edit is rewritten only when the value was clamped.
    if (courses != *v) edCourse->setText(QString::number(courses));
    doc.setCourseCount(courses);
    edMGauge->setFocus();
    barRefresh();
}

// A value outside its range becomes the nearest limit, the edit shows it and a message names the
// field: a gauge of 0 or a width of millions would make every figure of the design meaningless.
double TMain::limitSetting(QLabel* label, QLineEdit* edit, double value, const FigureRange& range) {
    if (range.contains(value)) return value;
    const double kept = range.clamp(value);
    edit->setText(numberString(kept, 2));
    // The label's "&" accelerator mark is removed before it goes into message 171 with the range
    // limits and the value kept.
    showMessage(this,
                messageText(171).arg(label->text().remove(u'&'), numberString(range.min, 2),
                                     numberString(range.max, 2), numberString(kept, 2)),
                QMessageBox::Warning);
    return kept;
}

void TMain::edMGaugeEnter() {
    // Gauge and course density are stored together, so both edits must parse before either is
    // written; a bad one is reset and nothing changes.
    const auto gauge = parseInteger(edMGauge->text());
    const auto cpc = parseDecimal(edMCPC->text());
    if (!gauge) return restoreSettingText(edMGauge);
    if (!cpc) return restoreSettingText(edMCPC);
    doc.mainData.gauge = int32_t(limitSetting(lbMGauge, edMGauge, *gauge, kGaugeRange));
    doc.mainData.cpc = limitSetting(lbMCPC, edMCPC, *cpc, kCpcRange);
    // With no simulationGeometry callback, or when it returns true, the change is announced and
    // the focus moves on. A false result leaves the change unannounced and the focus where it was.
    if (!session_->simulationGeometry || session_->simulationGeometry()) {
        emit session_->machineSettingsChanged();
        edMCPC->setFocus();
    }
}

void TMain::edMCPCEnter() {
    const auto gauge = parseInteger(edMGauge->text());
    const auto cpc = parseDecimal(edMCPC->text());
    if (!cpc) return restoreSettingText(edMCPC);
    if (!gauge) return restoreSettingText(edMGauge);
    doc.mainData.gauge = int32_t(limitSetting(lbMGauge, edMGauge, *gauge, kGaugeRange));
    doc.mainData.cpc = limitSetting(lbMCPC, edMCPC, *cpc, kCpcRange);
    // Here the change is announced without consulting simulationGeometry.
    emit session_->machineSettingsChanged();
    edMWidth->setFocus();
}

void TMain::edMWidthEnter() {
    const auto v = parseDecimal(edMWidth->text());
    if (!v) return restoreSettingText(edMWidth);
    doc.mainData.width = limitSetting(lbMWidth, edMWidth, *v, kWidthRange);
    // Same rule as for the gauge: a false result from simulationGeometry leaves the change
    // unannounced.
    if (!session_->simulationGeometry || session_->simulationGeometry())
        emit session_->machineSettingsChanged();
}

// ---------------------------------------------------------------------------------------------
// Bars

void TMain::sbLClick(int k) {
    selectBar(k - 1);
}

void TMain::sbGBClick(int k) {
    // Guide bars are numbered from the far end: with 4 bars, GB 1 selects bar 3 and GB 4 selects
    // bar 0.
    selectBar(doc.mainData.barCount - k);
}

void TMain::selectBar(int bar) {
    // A bar outside the count changes nothing; the refresh only resets the checked state the click
    // toggled.
    if (bar < 0 || bar >= doc.mainData.barCount) {
        barSelectorRefresh();
        return;
    }
    doc.currentBar = bar;
    barSelectorRefresh();
    barRefresh();
}

void TMain::barRefresh() {
    session_->barRefresh();
}

void TMain::syncBarCountToLayer() {
    // For example, a layer with no bars gives 1, and one with more than kMaxBars gives kMaxBars.
    const int bars = std::clamp(int(doc.velLayer->bars.size()), 1, kMaxBars);
    // Returns early only when the main data and the layer already agree on an in-range count.
    if (bars == doc.mainData.barCount && int(doc.velLayer->bars.size()) == bars) return;
    doc.setBarCount(bars);
    edBar->setText(QString::number(bars));
    barSelectorRefresh();
    barRefresh();
}

void TMain::barNamingChanged() {
    gbGB->setVisible(doc.layerMode == BarNaming::GuideBar);
    gbLayer->setVisible(doc.layerMode == BarNaming::Layer);
    barSelectorRefresh();
    // The editor's pages follow the naming: their texts are those of other bars now.
    session_->editorReloadPending = 1;
    barRefresh();
}

void TMain::barSelectorRefresh() {
    const int bars = doc.mainData.barCount;
    // currentBar is kept within 0 to bars - 1, and at 0 when there are no bars.
    doc.currentBar = std::clamp(doc.currentBar, 0, std::max(0, bars - 1));
    const bool gb = doc.layerMode == BarNaming::GuideBar;
    for (int k = 1; k <= kMaxBars; ++k) {
        QPushButton* layer = sbL[size_t(k - 1)];
        QPushButton* named = sbGB[size_t(k - 1)];
        layer->setEnabled(k <= bars);
        named->setEnabled(k <= bars);
        layer->setChecked(!gb && k - 1 == doc.currentBar);
        // The checked state follows the mapping of sbGBClick: GB k is bar bars - k.
        named->setChecked(gb && bars - k == doc.currentBar);
    }
}

// ---------------------------------------------------------------------------------------------
// Settings edits and recent files

void TMain::settingsRefresh() {
    const MainData& m = doc.mainData;
    edBar->setText(QString::number(m.barCount));
    edCourse->setText(QString::number(m.courseCount));
    edMGauge->setText(QString::number(m.gauge));
    edMCPC->setText(numberString(m.cpc, 2));
    edMWidth->setText(numberString(m.width, 2));
    // The file the design was opened from or saved to: the name stored inside may be that of the
    // original a copy was made from, and an imported or new design has no file yet.
    stFileName->setText(fileNamePart(currentPath_));
    // Also records currentPath_ in the recent list and saves that list.
    updateRecentFiles();
}

void TMain::loadRecentFiles() {
    recentPaths_ = readRecentFiles(app().registry);
    // Bare names (stored names of designs from elsewhere) can never be reopened.
    std::erase_if(recentPaths_, [](const std::string& p) { return p.empty() || p.front() != '/'; });
    rebuildReopenMenu();
}

void TMain::updateRecentFiles() {
    // The list holds where the design really is: a file's stored name may be a bare name or a
    // path of another machine.
    pushRecentFile(recentPaths_, currentPath_);
    // The list is written back on every refresh, not only at exit.
    writeRecentFiles(app().registry, recentPaths_);
    rebuildReopenMenu();
}

QStringList TMain::recentFiles() const {
    QStringList list;
    for (const std::string& p : recentPaths_) list << pathText(p);
    return list;
}

void TMain::rebuildReopenMenu() {
    mnReopen->clear();
    for (const std::string& path : recentPaths_) {
        QAction* item = mnReopen->addAction(pathText(path));
        // Each entry captures its path by value and asks to save changes before opening it.
        connect(item, &QAction::triggered, this, [this, path] { openDesignAsking(path); });
    }
    // An empty list disables the Reopen menu.
    mnReopen->setEnabled(!recentPaths_.empty());
}

void TMain::ReopenItemClick(const QString& path) {
    openDesignAsking(pathBytes(path));
}

void TMain::openDesignAsking(const std::string& path) {
    if (askToSaveChanges()) openDesign(path);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMain::runFileManager(bool saveAs) {
    const FileManagerCallbacks callbacks = fileManagerCallbacks();
    // With the hook set, the dialog is not shown and the windows below are not hidden.
    if (fileManagerRunner) {
        fileManagerRunner(*this, callbacks);
        return;
    }
    // The design view and the editor are hidden before the modal file manager opens.
    if (DesignView_F && DesignView_F->isVisible()) DesignView_F->hide();
    if (EditorForm && EditorForm->isVisible()) EditorForm->hide();
    TFileManagerForm form(this);
    const QString filter = messageText(kTricotFilterMessage);
    // Without a filter in the language file, the built-in pattern for .trc files is used.
    form.setFilter(filter.isEmpty() ? QStringLiteral("Tricot Files(*.trc)|*.trc") : filter);
    form.setCallbacks(callbacks);
    // Save As starts from the name of the current file, or, when the design has no file, from the
    // name stored in the design.
    if (saveAs) form.startSaveAs(fileNamePart(currentPath_.empty() ? doc.mainData.fileName : currentPath_));
    form.exec();
    // Whatever the dialog did, the title mark is brought up to date.
    updateModifiedMark();
}

bool TMain::isModified() const {
    // Modified when the last read was incomplete, when the design came from recovery, or when its
    // fingerprint differs from the one taken at the last open, save, new or import.
    return incomplete_ || recovered_ || designFingerprint(doc) != savedFingerprint_;
}

void TMain::markUnmodified() {
    savedFingerprint_ = designFingerprint(doc);
    // Clears recovered_ but not incomplete_; a caller that needs recovered_ set must set it after
    // this call.
    recovered_ = false;
    updateModifiedMark();
}

void TMain::updateModifiedMark() {
    setWindowModified(isModified());
}

bool TMain::askToSaveChanges() {
    // Returns true when the caller may replace the design: there is nothing to save, the user
    // answered No, or the save succeeded.
    if (!isModified()) return true;
    // The question is entry 34 of the Main table.
    const auto answer = askYesNoCancel(this, tableText(MainTable, 34));
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    runFileManager();
    // Yes, then the file manager closed without saving: the changes are kept, not dropped.
    return !isModified();
}

int TMain::savedCompression() const {
    // Returns 2 when the file manager's compression box was last left ticked in Main.ini, and 0
    // otherwise.
    return IniFile(programFile("Main.ini")).readBool("FileManager", "CompressCheck", false) ? 2 : 0;
}

void TMain::Save1Click() {
    // A design with no file yet, or one read incompletely, goes through Save As so that no file is
    // silently overwritten.
    if (currentPath_.empty() || incomplete_) {
        SaveAs1Click();
        return;
    }
    saveDesign(currentPath_, savedCompression());
}

void TMain::SaveAs1Click() {
    if (saveAsChooser) {
        // Only a non-empty path from the hook is saved.
        const std::string path = saveAsChooser(*this);
        if (!path.empty()) saveDesign(path, savedCompression());
        return;
    }
    runFileManager(true);
}

void TMain::New1Click() {
    if (!askToSaveChanges()) return;

    // The new design takes the session's machine defaults.
    doc.newDesign(machineDefaults());
    session_->editorReloadPending = 1;
    doc.currentBar = doc.mainData.barCount - 1;
    barSelectorRefresh();
    emit session_->designReset();
    currentPath_.clear();
    incomplete_ = false;
    settingsRefresh();
    clearUndo();
    // Selecting layer 1 makes bar 0 current and refreshes the windows before the fingerprint is
    // taken.
    sbLClick(1);
    // Taken last, so every refresh above counts as part of the unmodified state.
    markUnmodified();
}

void TMain::ImportText1Click() {
    if (!askToSaveChanges()) return;
    // A cancelled or failed import leaves the design, its path and its undo history as they were.
    if (!kentra::ui::ImportText1Click(this, doc, machineDefaults())) return;
    // The design came from a text, not from a design file: Save must ask for a name rather than
    // write over the file that was open before.
    currentPath_.clear();
    incomplete_ = false;
    clearUndo();
    fileRefresh();
    markUnmodified();
}

void TMain::OpenSave1Click() {
    runFileManager();
}

void TMain::Environment1Click() {
    // While the settings window does not exist, the command does nothing.
    if (Environment) {
        Environment->show();
        Environment->raise();
        Environment->activateWindow();
    }
}

void TMain::ResetLayout1Click() {
    if (windowKeeper_) windowKeeper_->resetLayout(this);
    // The keeper resets the main window's layout, and the session tells the other windows to reset
    // theirs.
    emit session_->windowLayoutReset();
}

void TMain::About1Click() {
    if (AboutBox) AboutBox->exec();
}

void TMain::closeEvent(QCloseEvent* event) {
    // Cancel in the save question keeps the program running.
    if (!askToSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main window ends the program even while other windows are open.
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------------------------
// Design file

FileManagerCallbacks TMain::fileManagerCallbacks() {
    FileManagerCallbacks c;
    // Opening from the file manager also asks to save the current changes first.
    c.openDesign = [this](const std::string& path) { openDesignAsking(path); };
    c.completeFileName = [](const std::string& name, int kind) { return completeFileName(name, kind); };
    c.saveDesign = [this](const std::string& path, int compression) { saveDesign(path, compression); };
    return c;
}

std::string TMain::completeFileName(const std::string& name, int kind) {
    return kentra::completeFileName(name, kind);
}

void TMain::openDesign(const std::string& path) {
    const DesignFileResult result = kentra::openDesign(path, doc, machineDefaults());
    switch (result.status) {
    case ReadStatus::VersionError:
        // A version error has a fixed English heading, and the file's reason still follows it.
        showMessage(this, openFailureText(QStringLiteral("version error"), path, result.failure),
                    QMessageBox::Warning);
        return;
    // When the file cannot be opened nothing was read, so the open design stays.
    case ReadStatus::CannotOpen:
        showMessage(this,
                    openFailureText(messageText(readStatusMessage(result.status)), path, result.failure),
                    QMessageBox::Warning);
        return;
    case ReadStatus::Ok:
        break;
    // Any other failure reports the status; whether to go on depends on whether the document was
    // replaced.
    default:
        showMessage(this,
                    openFailureText(messageText(readStatusMessage(result.status)), path, result.failure),
                    QMessageBox::Warning);
        // Nothing of the file could be used: the open design stays as it was.
        if (!result.replaced) return;
        break;
    }
    clearUndo();
    currentPath_ = path;
    fileRefresh();
    markUnmodified();
    // What was read is a design of its own now: it may not silently replace the damaged file.
    incomplete_ = !result.ok();
    // Needed again because markUnmodified ran before incomplete_ was set.
    updateModifiedMark();
    // Only a clean read enters the desktop's recent list.
    if (result.status == ReadStatus::Ok) noteRecentDesign(path);
}

void TMain::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry an existing .trc file are accepted.
    if (!droppedDesign(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMain::dropEvent(QDropEvent* event) {
    const QString path = droppedDesign(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Opened once the drag has ended, so that the drag source is not kept waiting.
    const std::string bytes = pathBytes(path);
    // The path is copied into the lambda because the drop event is gone by the time it runs.
    QTimer::singleShot(0, this, [this, bytes] { openDesign(bytes); });
}

void TMain::saveDesign(const std::string& path, int compression) {
    // Saving an incomplete design over the file it came from asks first with message 90, with
    // Cancel as the default answer.
    if (incomplete_ && path == currentPath_) {
        const auto answer = ask(this, {QMessageBox::Warning, QString(), messageText(90),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
        if (answer != QMessageBox::Ok) return;
    }
    // Kept so a failed save can restore the design's stored name.
    const std::string previousName = doc.mainData.fileName;
    // The question whether to simulate again, so the file keeps a current picture.
    if (SimulationForm) SimulationForm->askBeforeSave();
    // The property sheet's edits and the yarn uses go into the file as they stand now.
    if (MetaDataForm) MetaDataForm->Store();
    if (YarnCompositionData_F)
        YarnCompositionData_F->refresh();
    else
        kentra::refreshYarnUses(doc);
    const bool saved = kentra::saveDesign(path, doc, compression);
    if (!saved) {
        // Nothing was written under the new name: the design keeps the name it had.
        doc.mainData.fileName = previousName;
        showMessage(this, messageText(69), QMessageBox::Warning);
    } else {
        currentPath_ = path;
        incomplete_ = false;
        noteRecentDesign(path);
    }
    // After success or failure alike, the simulation picture is shown again, the settings and
    // recent list are refreshed and undo is cleared.
    if (SimulationForm) SimulationForm->ShowPicture();
    settingsRefresh();
    clearUndo();
    // Only a successful save becomes the new reference fingerprint and is announced to the
    // session.
    if (saved) {
        markUnmodified();
        emit session_->designSaved();
    } else {
        updateModifiedMark();
    }
}

bool TMain::openRecovered(const std::string& copyPath, const std::string& originalPath) {
    if (!askToSaveChanges()) return false;
    // The recovery copy is what gets read, but below the design is tied to the original path.
    const DesignFileResult result = kentra::openDesign(copyPath, doc, machineDefaults());
    if (!result.ok()) {
        showMessage(this, messageText(readStatusMessage(result.status)), QMessageBox::Warning);
        // A failed read that still replaced the design carries on, as in openDesign.
        if (!result.replaced) return false;
    }
    clearUndo();
    // Saved where the design came from, never into the recovery folder.
    currentPath_ = originalPath;
    incomplete_ = false;
    fileRefresh();
    // markUnmodified clears recovered_, so the flag is set only after this call.
    markUnmodified();
    // Nothing of it is in its own file yet.
    recovered_ = true;
    updateModifiedMark();
    return true;
}

MachineDefaults TMain::machineDefaults() const {
    // The defaults come from the session, not from the edits on the panel.
    return session_->machineDefaults();
}

void TMain::fileRefresh() {
    settingsRefresh();
    // Settings and the file label go first, then the session tells the windows a design was
    // opened, then the bar selection and the windows are redrawn.
    emit session_->designOpened();
    barSelectorRefresh();
    barRefresh();
}

void TMain::writeMachineSettings() {
    // The flag makes this run at most once, even if it is called again after the destructor's
    // call.
    if (settingsWritten_) return;
    settingsWritten_ = true;
    const MainData& m = doc.mainData;
    MachineDefaults machine;
    machine.bar = m.barCount;
    machine.course = m.courseCount;
    machine.gauge = m.gauge;
    machine.cpc = m.cpc;
    machine.width = m.width;
    machine.velMaxWidth = m.velMaxWidth;
    // Writes the values now in force, including any the user changed in the edits, as the machine
    // settings for the next run.
    kentra::writeMachineSettings(app().programDir, machine);
}
