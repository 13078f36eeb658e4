#include "ui/app/startup.h"

#include "core/imaging/image_files.h"
#include "core/settings/program_directory.h"
#include "ui/app/about_box.h"
#include "ui/app/help_window.h"
#include "ui/app/main_form.h"
#include "ui/app/progress_form.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/bar_setup/treatment_form.h"
#include "ui/capture/capture_form.h"
#include "ui/colour/color_chart_form.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/palette_form.h"
#include "ui/colour/user_color_lib_form.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/design_view_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/lapping/floating_window.h"
#include "ui/production/cost_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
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

std::string initProgram(const std::string& exeDir) {
    AppContext& ctx = app();
    const EnvLookup env = systemEnvironment();
    ctx.registry.openDefault(env);
    ctx.programDir = resolveProgramDirectory(exeDir, ctx.registry, env).path;
    initImageLibrary(ctx.programDir);
    installFontSubstitutions();
    return ctx.programDir;
}

void createWindows() {
    new TMain;
    AboutBox = new TAboutBox(Main);
    QObject::connect(AboutBox, &TAboutBox::userGuideRequested, Main, [] { showUserGuide(Main); });
    new TGuideBar_F(Main);
    new TTreatment_F(Main);
    new TViewer_F(Main);
    new TPaletteForm(Main->colourLibraries.get(), Main);
    new TColorLibraryForm(Main->colourLibraries.get(), Main);
    new TColorChartForm(Main->colourLibraries.get(), Main);
    new TUserColorLibForm(Main->colourLibraries.get(), Main);
    PaletteForm->connectLibraryWindows();
    new TYarnCompositionData_F(Main);
    Environment = new TEnvironment(Main);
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
}

void destroyWindows() {
    delete Cost_F;
    delete YarnDesignForm;
    delete YarnTableForm;
    delete YarnListForm;
    delete MetaDataForm;
    delete YarnCompositionData_F;
    delete SimulationAdvSetForm;
    delete EditorForm;
    if (DesignForm) {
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
    delete Main;
}

} // namespace kentra::ui
