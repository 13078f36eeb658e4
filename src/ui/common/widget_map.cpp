/*
 * Builds a text map of every visible top-level window, named control, tab and visible item-view
 * cell with its global rectangle. When the environment asks for it, the map is written to a file
 * again and again. widgetMapText walks the live widget tree on each call and keeps no state.
 * startWidgetMapIfAsked owns only a repeating timer, and each tick replaces the whole file through
 * QSaveFile so a reader never sees a partial map.
 */
#include "ui/common/widget_map.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace kentra::ui {

namespace {

// Every entry ends in a newline, so the map is one entry per line; the enabled flag is written as
// 1 or 0.
QString line(const QString& name, const QRect& r, bool enabled = true) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6\n")
        .arg(name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(enabled ? 1 : 0);
}

void cells(QString& out, const QString& prefix, const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const QRect port = view->viewport()->rect();
    // At most 64 rows by 64 columns are walked, so one view adds at most 4096 cell lines per map;
    // visible cells beyond that limit are not listed.
    const int rows = std::min(model->rowCount(), 64), columns = std::min(model->columnCount(), 64);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Clipping to the viewport gives scrolled-out cells an empty rectangle, which is
            // skipped. Partly visible cells report only their visible part, mapped from viewport
            // to global coordinates.
            const QRect cell = view->visualRect(model->index(r, c)).intersected(port);
            if (cell.isEmpty()) continue;
            out += line(prefix + QStringLiteral("/%1,%2").arg(r).arg(c),
                        QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
        }
}

} // namespace

QString widgetMapText() {
    QString out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        // A window without an object name is listed under its class name.
        const QString window = top->objectName().isEmpty()
                                   ? QString::fromLatin1(top->metaObject()->className())
                                   : top->objectName();
        out += line(window + QStringLiteral("/@client"), top->geometry());
        out += line(window + QStringLiteral("/@frame"), top->frameGeometry());
        for (QWidget* w : top->findChildren<QWidget*>()) {
            // Tabs by their tab widget's name: "window/pages/tab2".
            if (auto* bar = qobject_cast<QTabBar*>(w); bar && bar->isVisible() && bar->parentWidget())
                for (int i = 0; i < bar->count(); ++i)
                    out += line(window + u'/' + bar->parentWidget()->objectName() +
                                    QStringLiteral("/tab%1").arg(i),
                                QRect(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size()),
                                bar->isTabEnabled(i));
            // Unnamed controls, Qt's internal "qt_" children and hidden controls get no line of
            // their own. Tab bars were already listed above whatever their name.
            if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) ||
                !w->isVisible())
                continue;
            // Inside the main window, the design windows' own name tells their controls apart.
            QString owner = window;
            // The walk stops at the first QMdiSubWindow with a content widget, so a control inside
            // nested sub-windows takes the innermost one's name.
            for (QWidget* up = w->parentWidget(); up && up != top; up = up->parentWidget())
                if (auto* frame = qobject_cast<QMdiSubWindow*>(up); frame && frame->widget()) {
                    owner = frame->widget()->objectName();
                    break;
                }
            const QString name = owner + u'/' + w->objectName();
            out += line(name, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()), w->isEnabled());
            // Item views also list their visible cells under the view's full name, for example
            // "window/view/2,0".
            if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) cells(out, name, view);
        }
    }
    return out;
}

void startWidgetMapIfAsked(QObject* owner) {
    const QString path = qEnvironmentVariable("KENTRA_WIDGET_MAP");
    if (path.isEmpty()) return;
    auto* timer = new QTimer(owner);
    // The path is captured by value, so the lambda does not depend on the local string after this
    // function returns.
    QObject::connect(timer, &QTimer::timeout, owner, [path] {
        QSaveFile f(path);
        // A file that cannot be opened skips only this tick; the timer tries again 150 ms later.
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(widgetMapText().toUtf8());
        // commit puts the new content in place in one step, so a test that reads the file
        // meanwhile sees the previous complete map.
        f.commit();
    });
    // The timer is a child of owner, so the rewriting stops when owner is destroyed.
    timer->start(150);
}

} // namespace kentra::ui
