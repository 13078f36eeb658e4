// The desktop program: kentra [DESIGN.trc]
#include "ui/app/main_form.h"
#include "ui/app/splash.h"
#include "ui/app/startup.h"
#include "ui/common/app_context.h"
#include "ui/common/fonts.h"
#include "ui/common/ui_text.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <exception>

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
        if (args.size() > 1) {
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
