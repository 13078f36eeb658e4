// The desktop program.
//   kentra [--] [DESIGN.trc | file:///...]   starts and opens the design
//   kentra --screenshot FILE.png [WINDOW [DESIGN.trc]]
//                                            starts, saves a picture of the main window (or of
//                                            WINDOW: about, environment, filemanager, design,
//                                            design-gb, design-repeat, design-z1, design-z2,
//                                            design-view, editor1, editor2, editor3, input,
//                                            simulation, simulation-zoom, simulation-adv, viewer,
//                                            treatment, guidebar, guidebar-course, yarnlist,
//                                            yarnmaker, composition, property, cost, palette,
//                                            nearest, colorlibrary, capture, print, check, help,
//                                            fabric3d, fabric3d-back, fabric3d-close)
//                                            and quits (tools/make-screenshots.sh takes them all)
#include "core/production/composition.h"
#include "kentra/program_version.h"
#include "ui/app/about_box.h"
#include "ui/app/desktop_integration.h"
#include "ui/app/help_window.h"
#include "ui/app/main_form.h"
#include "ui/app/splash.h"
#include "ui/app/startup.h"
#include "ui/bar_setup/guide_bar_form.h"
#include "ui/bar_setup/treatment_form.h"
#include "ui/capture/capture_form.h"
#include "ui/colour/color_library_form.h"
#include "ui/colour/nearest_colour_form.h"
#include "ui/colour/palette_form.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"
#include "ui/common/widget_map.h"
#include "ui/design_check/design_check_form.h"
#include "ui/fabric3d/fabric3d_form.h"
#include "ui/files/file_manager_form.h"
#include "ui/lapping/design_form.h"
#include "ui/lapping/design_view_form.h"
#include "ui/lapping/editor_form.h"
#include "ui/printing/hidden_print_data_form.h"
#include "ui/printing/print_form.h"
#include "ui/production/cost_form.h"
#include "ui/production/meta_data_form.h"
#include "ui/production/yarn_composition_data_form.h"
#include "ui/recovery/recovery_form.h"
#include "ui/settings/environment.h"
#include "ui/simulation/simulation_adv_set_form.h"
#include "ui/simulation/simulation_form.h"
#include "ui/simulation/viewer_form.h"
#include "ui/yarn/yarn_design_form.h"
#include "ui/yarn/yarn_list_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// The chart in a named state: design, design-gb (GB naming), design-repeat (every bar in repeat
// view), design-z1 / design-z2 (zoom 1/4, 1/2), design-view (the design view).
QWidget* designScreenshot(const QString& window) {
    Main->resize(1400, 880);
    if (window == QLatin1String("design-gb")) Main->doc.layerMode = kentra::BarNaming::GuideBar;
    Main->barRefresh();
    DesignForm->showChart();
    if (window == QLatin1String("design-repeat")) {
        const bool gb = Main->doc.layerMode == kentra::BarNaming::GuideBar;
        for (int k = 0; k < Main->doc.mainData.barCount && k < 6; ++k)
            (gb ? DesignForm->cbRepeatBar : DesignForm->cbRepeatLayer)[size_t(k)]->click();
    } else if (window == QLatin1String("design-z1")) {
        DesignForm->SetZoom(1);
    } else if (window == QLatin1String("design-z2")) {
        DesignForm->SetZoom(2);
    } else if (window == QLatin1String("design-view")) {
        DesignForm->sbEnlargeClick();
        return DesignView_F;
    }
    return DesignForm->subWindow() ? static_cast<QWidget*>(DesignForm->subWindow()) : DesignForm;
}

// The text editor's pages: editor1, editor2, editor3, and input (Mode 3 with its input window).
QWidget* editorScreenshot(const QString& window) {
    EditorForm->ShowLappingText();
    EditorForm->showEditor();
    if (window == QLatin1String("editor1")) EditorForm->pcEditor->setCurrentWidget(EditorForm->tsVert);
    if (window == QLatin1String("editor2")) EditorForm->pcEditor->setCurrentWidget(EditorForm->tsHorz);
    if (window == QLatin1String("editor3") || window == QLatin1String("input")) {
        EditorForm->pcEditor->setCurrentWidget(EditorForm->tsEL);
        if (!EditorForm->cbELmode->isChecked()) EditorForm->cbELmode->click();
        int page = 0;
        while (page < 6 && EditorForm->ELMemo[size_t(page)]->toPlainText().isEmpty()) ++page;
        if (page == 6) {
            page = 0;
            EditorForm->ELMemo[0]->setPlainText(QStringLiteral("(10 12) * 6 + (23 21) * 2"));
        }
        EditorForm->pcLayer->setCurrentIndex(page);
        if (window == QLatin1String("input") && InputMode3DataForm) {
            InputMode3DataForm->RzEditData->setText(QStringLiteral("10 12,3"));
            return InputMode3DataForm;
        }
    }
    return EditorForm;
}

// The simulation windows: simulation (the picture of the open design at zoom 4), simulation-zoom
// (zoom 8, scrolled), simulation-adv (advanced settings), viewer (the whole-picture viewer).
QWidget* simulationScreenshot(const QString& window) {
    Main->resize(1400, 880);
    SimulationForm->subWindow()->showNormal();
    SimulationForm->PlaceWindow();
    QCoreApplication::processEvents();
    if (window == QLatin1String("simulation-zoom")) SimulationForm->edSZoom->setText(QStringLiteral("8.0"));
    SimulationForm->sbSimulationClick();
    if (window == QLatin1String("simulation-zoom")) {
        SimulationForm->HorzScrollBar->setValue(SimulationForm->HorzScrollBar->maximum() / 2);
        SimulationForm->VertScrollBar->setValue(SimulationForm->VertScrollBar->maximum() / 2);
    }
    if (window == QLatin1String("simulation-adv")) {
        SimulationForm->sbAdvancedClick();
        return SimulationAdvSetForm;
    }
    if (window == QLatin1String("viewer")) {
        Viewer_F->ShowPicture(Main->doc.simulationImage);
        return Viewer_F;
    }
    return Main;
}

// The yarn, production, colour, capture, print, check and help windows as the menus show them.
// owned: a window made only for the picture, deleted after it.
QWidget* otherScreenshot(const QString& window, QWidget*& owned) {
    if (window == QLatin1String("yarnlist") && YarnListForm) return YarnListForm;
    if (window == QLatin1String("yarnmaker")) {
        if (!YarnDesignForm) toggleYarnMaker(Main);
        YarnDesignForm->readDesign(kentra::ui::programFile("tricot/melange.yan"));
        return YarnDesignForm;
    }
    if (window == QLatin1String("composition") || window == QLatin1String("property") ||
        window == QLatin1String("cost")) {
        // The figures of the guide's first design: every guide threaded across 105 inches at
        // 28 gauge, a machine at 1800 rpm.
        if (YarnCompositionData_F) YarnCompositionData_F->refresh(); // the uses follow the threading
        for (kentra::YarnUse& use : Main->doc.velLayer->yarnUses)
            kentra::enterUseEnds(use, kentra::kColTotalEnds, 2940);
        kentra::MetaData& meta = Main->doc.metaData;
        meta.rpm = 1800;
        meta.updateDailyYards();
        if (YarnCompositionData_F) YarnCompositionData_F->refresh();
        if (MetaDataForm) MetaDataForm->Load();
        if (Cost_F) Cost_F->RefreshControls();
        if (window == QLatin1String("composition")) return YarnCompositionData_F;
        if (window == QLatin1String("property")) return MetaDataForm;
        return Cost_F;
    }
    if (window == QLatin1String("palette") && PaletteForm) return PaletteForm;
    if (window == QLatin1String("nearest") && PaletteForm) {
        // The colours nearest to a customer's swatch, as measured and typed in.
        PaletteForm->btNearestClick();
        PaletteForm->NearestColourForm->edColour->setText(QStringLiteral("#7A9CC6"));
        PaletteForm->NearestColourForm->searchNow();
        return PaletteForm->NearestColourForm;
    }
    if (window == QLatin1String("colorlibrary") && ColorLibraryForm) return ColorLibraryForm;
    if (window == QLatin1String("capture") && CaptureForm) {
        Main->resize(1400, 880);
        CaptureForm->showWindow();
        return Main;
    }
    if (window == QLatin1String("print")) {
        if (!HiddenPrintDataForm) new THiddenPrintDataForm(qApp);
        return owned = new TPrintForm(Main);
    }
    if (window == QLatin1String("check")) {
        kentra::ui::DesignCheck1Click(Main, Main->session());
        return DesignCheckForm;
    }
    if (window == QLatin1String("help")) {
        kentra::ui::showUserGuide(Main);
        // A page with a picture, as the reader meets it in the first chapter.
        if (THelpWindow* help = kentra::ui::helpWindow()) {
            help->resize(980, 760);
            help->tbGuide->scrollToHeading(QStringLiteral("step-2-the-back-bar-as-text"));
        }
        return kentra::ui::helpWindow();
    }
    return nullptr;
}

// The 3D view of a piece of about twelve by twelve needles: fabric3d (as it first opens, the face
// turned a little), fabric3d-back (the technical back) and fabric3d-close (loops and underlaps
// close by, seen from behind). Taken once the model the view asks for is shown.
void fabric3dScreenshot(const QString& file, const QString& window) {
    TFabric3DForm* form = Fabric3DForm;
    const kentra::Document& doc = Main->doc;
    const int wales = std::max(1, doc.velLayer->repeatWidth());
    const int courses = std::max(1, doc.mainData.courseCount);
    form->seTilesAcross->setValue(std::clamp((12 + wales - 1) / wales, 1, 20));
    form->seTilesDown->setValue(std::clamp((12 + courses - 1) / courses, 1, 20));
    Main->session().showWindow(kentra::ui::DesignWindow::Fabric3D);
    auto* poll = new QTimer(form);
    poll->setInterval(250);
    // 0: waiting for the first model, 1: view set, waiting for its model, 2 and on: settling.
    auto stage = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, form, [=] {
        if (!form->shownModel() || form->rebuildPending()) return;
        if (*stage == 0) {
            kentra::OrbitCamera c = form->camera();
            if (window == QLatin1String("fabric3d-back")) {
                form->btBack->click();
                c = form->camera();
                c.orbit(0.35, 0.45);
            } else if (window == QLatin1String("fabric3d-close")) {
                c.orbit(2.7, -0.15);
                c.zoom(2.5);
            }
            form->setCamera(c);
        }
        if (++*stage < 4) return;
        poll->stop();
        const bool saved = form->grab().save(file);
        QCoreApplication::exit(saved ? 0 : 1);
    });
    poll->start();
}

// Pictures for the documentation and for checking the layout by eye.
void scheduleScreenshot(const QString& file, const QString& window) {
    QTimer::singleShot(2500, Main, [file, window] {
        QWidget* target = Main;
        QWidget* chooser = nullptr;
        if (window == QLatin1String("about")) {
            target = AboutBox;
        } else if (window == QLatin1String("environment")) {
            target = Environment;
        } else if (window == QLatin1String("filemanager")) {
            auto* form = new TFileManagerForm(Main);
            form->setFilter(QStringLiteral("Tricot Files(*.trc)|*.trc"));
            form->setCallbacks(Main->fileManagerCallbacks());
            target = chooser = form;
        } else if (window.startsWith(QLatin1String("design")) && DesignForm) {
            target = designScreenshot(window);
        } else if (window.startsWith(QLatin1String("guidebar")) && GuideBar_F) {
            GuideBar_F->RefreshBarControls();
            if (window == QLatin1String("guidebar-course")) GuideBar_F->pcGuideBar->setCurrentIndex(1);
            target = GuideBar_F;
        } else if (window == QLatin1String("treatment") && Treatment_F) {
            Treatment_F->sgCourseClick(1, 1);
            Treatment_F->sgCourseClick(2, 1);
            target = Treatment_F;
        } else if ((window.startsWith(QLatin1String("simulation")) || window == QLatin1String("viewer")) &&
                   SimulationForm) {
            target = simulationScreenshot(window);
        } else if ((window.startsWith(QLatin1String("editor")) || window == QLatin1String("input")) &&
                   EditorForm) {
            target = editorScreenshot(window);
        } else if (window.startsWith(QLatin1String("fabric3d")) && Fabric3DForm) {
            fabric3dScreenshot(file, window);
            return;
        } else if (QWidget* other = otherScreenshot(window, chooser)) {
            target = other;
        }
        target->show();
        QTimer::singleShot(300, Main, [file, target, chooser] {
            const bool saved = target->grab().save(file);
            delete chooser;
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed, as package tools and scripts ask it.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kentra %s\n", kentra::kProgramVersion);
        return 0;
    }
    QApplication application(argc, argv);
    // The desktop ties the windows to the program's entry (name, icon) by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kentra::ui::kDesktopId));
    QIcon windowIcon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        windowIcon.addFile(QStringLiteral(":/icons/com.brisel.Kentra-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(windowIcon);
    try {
        kentra::ui::initProgram(kentra::ui::pathBytes(QCoreApplication::applicationDirPath()));
        splash = new Tsplash(kentra::ui::pathText(kentra::ui::programFile("splash.bmp")));
        splash->show();
        QCoreApplication::processEvents();

        QCoreApplication::setApplicationName(QStringLiteral("Kentra"));
        kentra::ui::createWindows();
        kentra::ui::startWidgetMapIfAsked(Main);
        // No display name: the desktop would append it to every window title ("Palette — Kentra
        // CAD System" and the version), cutting the titles of small dialogs; the main window's own
        // title already names the program.
        // Inner windows draw their own title bars, with the style's icon unless given the program's.
        for (QMdiSubWindow* inner : Main->MdiArea->subWindowList()) inner->setWindowIcon(windowIcon);
        QApplication::setFont(kentra::ui::interfaceFont(kentra::ui::app().interfaceFontName));
        Main->show();
        // The lapping chart is the designer's first window, open beside the simulation.
        if (DesignForm) QTimer::singleShot(0, DesignForm, [] { DesignForm->showChart(); });
        if (splash) splash->raise();

        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 2 && args.at(1) == QLatin1String("--screenshot")) {
            if (args.size() > 4) {
                const std::string design = kentra::ui::pathBytes(args.at(4));
                QTimer::singleShot(0, Main, [design] { Main->openDesign(design); });
            }
            scheduleScreenshot(args.at(2), args.size() > 3 ? args.at(3) : QString());
        } else {
            // What is missing is told once the window is up; the program goes on with what it has.
            QTimer::singleShot(0, Main, [] { kentra::ui::reportProgramData(Main); });
            // Designs a crashed program left unsaved, before a design named here replaces the
            // empty one.
            QTimer::singleShot(0, Main, [] { kentra::ui::offerRecovery(Main); });
            if (const QString named = kentra::ui::designArgument(args.mid(1)); !named.isEmpty()) {
                const std::string design = kentra::ui::pathBytes(named);
                QTimer::singleShot(0, Main, [design] { Main->openDesign(design); });
            }
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Kentra"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    const int rc = QApplication::exec();
    kentra::ui::destroyWindows();
    return rc;
}
