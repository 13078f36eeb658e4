/*
 * Brings the program up and down: program-wide settings first, then every window, then their
 * removal. initProgram must run before the windows exist: it sets aside damaged settings files,
 * opens the registry, resolves the program directory and prepares images and fonts, keeping the
 * set-aside notes in g_settingsNotes. programDataNotes joins those notes with a fresh check of the
 * program data, and reportProgramData turns them into one warning. createWindows builds the main
 * window first and most others with it as parent; destroyWindows deletes them one by one, the main
 * window last.
 */
#include "ui/app/startup.h"

#include "core/imaging/image_files.h"
#include "core/recovery/recovery.h"
#include "core/settings/environment_settings.h"
#include "core/settings/program_data_check.h"
#include "core/settings/program_directory.h"
#include "ui/app/about_box.h"
#include "ui/app/help_window.h"
#include "ui/app/main_form.h"
#include "ui/app/progress_form.h"
#include "ui/app/splash.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/bar_setup/treatment_form.h"
#include "ui/capture/capture_form.h"
#include "ui/colour/color_chart_form.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/palette_form.h"
#include "ui/colour/user_color_lib_form.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/fabric3d/fabric3d_form.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/design_view_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/lapping/floating_window.h"
#include "ui/production/cost_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/recovery/autosave.h"
#include "ui/settings/environment.h"
#include "ui/simulation/simulation_adv_set_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/simulation/viewer_form.h"
#include "ui/yarn/yarn_design_form.h"
#include "ui/yarn/yarn_list_form.h"
#include "ui/yarn/yarn_table_form.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace kentra::ui {

namespace {
// Damaged settings files set aside before anything read them.
std::vector<ProgramDataNote> g_settingsNotes;
} // namespace

std::string initProgram(const std::string& exeDir) {
    AppContext& ctx = app();
    const EnvLookup env = systemEnvironment();
    // Only the registry's default file is checked here, before openDefault reads it; the program
    // directory is not known yet, so its own files are checked once it is resolved.
    g_settingsNotes = setAsideDamagedSettings({}, {Registry::defaultPath(env)});
    ctx.registry.openDefault(env);
    ctx.programDir = resolveProgramDirectory(exeDir, ctx.registry, env).path;
    for (ProgramDataNote& n : setAsideDamagedSettings(ctx.programDir))
        g_settingsNotes.push_back(std::move(n));
    initImageLibrary(ctx.programDir);
    installFontSubstitutions();
    return ctx.programDir;
}

std::vector<ProgramDataNote> programDataNotes() {
    // Copies the stored notes so repeated calls do not pile up the check's results;
    // checkProgramData runs again on every call.
    std::vector<ProgramDataNote> notes = g_settingsNotes;
    for (ProgramDataNote& n : checkProgramData(app().programDir, app().language))
        notes.push_back(std::move(n));
    return notes;
}

bool reportProgramData(QWidget* parent) {
    const std::vector<ProgramDataNote> notes = programDataNotes();
    if (notes.empty()) return false;
    QString heading = messageText(kProgramDataHeadingMessage);
    // Falls back to the built-in heading when the message table has no text for it.
    if (heading.isEmpty()) heading = QString::fromUtf8(kProgramDataHeadingText);
    QStringList lines{heading, QString()};
    for (const ProgramDataNote& n : notes)
        lines << QString::fromUtf8(
            programDataNoteText(n, messageText(programDataMessageIndex(n.issue)).toStdString()));
    closeSplash();
    showMessage(parent, lines.join(u'\n'), QMessageBox::Warning);
    // Told once: the next start reports afresh what is still missing.
    g_settingsNotes.clear();
    return true;
}

void createWindows() {
    new TMain;
    new TAutosave(Main->session(), RecoveryLock::acquire(recoveryFolder(systemEnvironment())),
                  readAutosaveMinutes(app().programDir));
    AboutBox = new TAboutBox(Main);
    // The connection has Main as context, so it ends when the main window is deleted.
    QObject::connect(AboutBox, &TAboutBox::userGuideRequested, Main, [] { showUserGuide(Main); });
    new TGuideBar_F(Main);
    new TTreatment_F(Main);
    new TViewer_F(Main);
    new TPaletteForm(Main->colourLibraries.get(), Main);
    new TColorLibraryForm(Main->colourLibraries.get(), Main);
    new TColorChartForm(Main->colourLibraries.get(), Main);
    new TUserColorLibForm(Main->colourLibraries.get(), Main);
    // Runs after all four colour-library windows exist, each built on Main's colourLibraries.
    PaletteForm->connectLibraryWindows();
    new TYarnCompositionData_F(Main);
    Environment = new TEnvironment(Main);
    // From here on ProgressPercentage has a window to drive; before this, every call on it returns
    // at once.
    Progress_F = new TProgress_F(Main);
    FloatingWindow = new TFloatingWindow(Main);
    new TDesignView_F(Main);
    new TCaptureForm;
    new TSimulationForm;
    new TDesignForm;
    new TEditorForm(Main);
    new TMetaDataForm(Main);
    new TYarnListForm(Main);
    YarnTableForm = new TYarnTableForm(Main);
    new TSimulationAdvSetForm(Main);
    new TCost_F(Main);
    new TFabric3DForm(Main);
}

void destroyWindows() {
    delete Fabric3DForm;
    delete Cost_F;
    delete YarnDesignForm;
    delete YarnTableForm;
    delete YarnListForm;
    delete MetaDataForm;
    delete YarnCompositionData_F;
    delete SimulationAdvSetForm;
    delete EditorForm;
    if (DesignForm) {
        // A form shown inside an MDI frame is deleted by deleting the frame, which deletes it as a
        // Qt child; a form with no frame is deleted directly.
        QWidget* frame = DesignForm->subWindow();
        if (frame)
            delete frame;
        else
            delete DesignForm;
    }
    if (SimulationForm) {
        QWidget* frame = SimulationForm->subWindow();
        if (frame)
            delete frame;
        else
            delete SimulationForm;
    }
    if (CaptureForm) {
        QWidget* frame = CaptureForm->subWindow();
        if (frame)
            delete frame;
        else
            delete CaptureForm;
    }
    delete DesignView_F;
    delete FloatingWindow;
    // Globals assigned in createWindows are reset to null right after their delete.
    FloatingWindow = nullptr;
    delete Progress_F;
    Progress_F = nullptr;
    delete Environment;
    Environment = nullptr;
    delete UserColorLibForm;
    delete ColorChartForm;
    ColorChartForm = nullptr;
    delete ColorLibraryForm;
    ColorLibraryForm = nullptr;
    delete PaletteForm;
    PaletteForm = nullptr;
    delete Viewer_F;
    delete Treatment_F;
    delete GuideBar_F;
    delete AboutBox;
    AboutBox = nullptr;
    // Main goes last, after every window created as its child has been deleted on its own.
    delete Main;
}

} // namespace kentra::ui
