// The desktop program.
//   kentra [DESIGN.trc]                      starts and opens the design
//   kentra --screenshot FILE.png [WINDOW]    starts, saves a picture of the main window (or of
//                                            WINDOW: about, environment, chooser) and quits
#include "ui/app/about_box.h"
#include "ui/app/main_form.h"
#include "ui/app/splash.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"
#include "ui/files/design_file_chooser.h"
#include "ui/settings/environment.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <exception>

namespace {

// Pictures for the documentation and for checking the layout by eye.
void scheduleScreenshot(const QString& file, const QString& window) {
    QTimer::singleShot(2500, Main, [file, window] {
        QWidget* target = Main;
        TDesignFileChooser* chooser = nullptr;
        if (window == QLatin1String("about")) {
            target = AboutBox;
        } else if (window == QLatin1String("environment")) {
            target = Environment;
        } else if (window == QLatin1String("chooser")) {
            chooser = new TDesignFileChooser(Main->fileManagerCallbacks(), Main);
            target = chooser;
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
    QApplication application(argc, argv);
    try {
        kentra::ui::initProgram(kentra::ui::pathBytes(QCoreApplication::applicationDirPath()));
        splash = new Tsplash(kentra::ui::pathText(kentra::ui::programFile("splash.bmp")));
        splash->show();
        QCoreApplication::processEvents();

        QCoreApplication::setApplicationName(QStringLiteral("Kentra"));
        kentra::ui::createWindows();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Kentra CAD System 3.2.1"));
        QApplication::setFont(kentra::ui::interfaceFont(kentra::ui::app().interfaceFontName));
        Main->show();
        if (splash) splash->raise();

        const QStringList args = QCoreApplication::arguments();
        if (args.size() > 2 && args.at(1) == QLatin1String("--screenshot")) {
            scheduleScreenshot(args.at(2), args.size() > 3 ? args.at(3) : QString());
        } else if (args.size() > 1) {
            const std::string design = kentra::ui::pathBytes(args.at(1));
            QTimer::singleShot(0, Main, [design] { Main->openDesign(design); });
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Kentra"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
    const int rc = QApplication::exec();
    kentra::ui::destroyWindows();
    return rc;
}
