#include "ui/app/startup.h"

#include "core/imaging/image_files.h"
#include "core/settings/program_directory.h"
#include "ui/app/about_box.h"
#include "ui/app/main_form.h"
#include "ui/app/progress_form.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/settings/environment.h"

#include <QApplication>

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
    Environment = new TEnvironment(Main);
    Progress_F = new TProgress_F(Main);
}

void destroyWindows() {
    delete Progress_F;
    Progress_F = nullptr;
    delete Environment;
    Environment = nullptr;
    delete AboutBox;
    AboutBox = nullptr;
    delete Main;
}

} // namespace kentra::ui
