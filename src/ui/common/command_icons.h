#pragma once
// Pictograms of the main window's command buttons, painted in code so they scale cleanly.
#include <QIcon>

namespace kentra::ui {

enum class CommandIcon { Design, GuideBar, Simulation, Treatment, Capture, FileManager, Print, Fabric3D };

QIcon commandIcon(CommandIcon which, int size = 32);

} // namespace kentra::ui
