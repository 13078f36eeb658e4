/*
 * Shows one picture tiled across a fixed-size black canvas in a dialog and lets the user pan over
 * it. ShowPicture builds canvas_, sizes the dialog to the primary screen and resets both scroll
 * bars. layoutBars places the view, the bars and the corner, and enables a bar only when the
 * canvas overflows in that direction. The scroll bars hold the pan position as a percent and
 * offset() turns it into pixels; painting, dragging and the arrow keys in eventFilter all go
 * through those two values. A hidden line edit keeps the keyboard focus so the arrow keys reach
 * the filter, and the context menu copies or saves the canvas.
 */
#include "ui/simulation/viewer_form.h"

#include "platform/picture_output.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/picture_save.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

// Global handle to the live viewer, set by the constructor and reset to null by the destructor.
TViewer_F* Viewer_F = nullptr;

using namespace kentra;
using namespace kentra::ui;

TViewer_F::TViewer_F(QWidget* parent) : QDialog(parent, Qt::Dialog) {
    Viewer_F = this;
    setObjectName(QStringLiteral("Viewer_F"));
    ViewerTable = loadTable("Viewer");
    setWindowTitle(tableText(ViewerTable, 0));

    edFocus = new QLineEdit(this);
    edFocus->setObjectName(QStringLiteral("edFocus"));
    // Placed above the dialog's top edge so it is never visible; it only receives key presses,
    // which the event filter reads.
    edFocus->setGeometry(0, -40, 10, 10);
    edFocus->installEventFilter(this);

    pbView = new QWidget(this);
    pbView->setObjectName(QStringLiteral("pbView"));
    pbView->installEventFilter(this);
    pbView->setContextMenuPolicy(Qt::DefaultContextMenu);

    HorzScrollBar = new QScrollBar(Qt::Horizontal, this);
    HorzScrollBar->setObjectName(QStringLiteral("HorzScrollBar"));
    VertScrollBar = new QScrollBar(Qt::Vertical, this);
    VertScrollBar->setObjectName(QStringLiteral("VertScrollBar"));
    for (QScrollBar* s : {HorzScrollBar, VertScrollBar}) {
        s->setRange(0, 100);
        s->setFocusPolicy(Qt::NoFocus);
        // Any bar change repaints the view and hands focus back to the hidden edit, so the arrow
        // keys keep working after a bar was clicked.
        connect(s, &QScrollBar::valueChanged, this, [this] {
            pbView->update();
            edFocus->setFocus();
        });
    }
    pnCorner = new QWidget(this);
    pnCorner->setObjectName(QStringLiteral("pnCorner"));

    ViewerPopupMenu = new QMenu(this);
    pmCopy = ViewerPopupMenu->addAction(tableText(ViewerTable, 1), this, [this] { copyCanvas(); });
    pmSave = ViewerPopupMenu->addAction(tableText(ViewerTable, 2), this, [this] { saveCanvas(); });
}

TViewer_F::~TViewer_F() {
    // Clears the global only if no later viewer has replaced it.
    if (Viewer_F == this) Viewer_F = nullptr;
}

bool TViewer_F::ShowPicture(const TCorvanBitmap& picture) {
    // An empty or zero-sized picture shows nothing and counts as success.
    if (picture.empty() || picture.width() <= 0 || picture.height() <= 0) return true;
    // One extra tile covers the partial tile at the edge. A 700-pixel wide picture gives
    // 1800/700+1 = 3 tiles at x = 0, 700 and 1400, and the last one is cut at 1800. A picture
    // wider than the canvas gives 1, which makes whole false.
    const int n = kCanvasWidth / picture.width() + 1;
    const int m = kCanvasHeight / picture.height() + 1;
    const bool whole = n > 1 && m > 1;
    // The message comes before the canvas is built; the viewer still opens with a single clipped
    // copy.
    if (!whole) showMessage(this, messageText(77));

    canvas_ = QImage(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    canvas_.fill(Qt::black);
    const QImage tile = toQImage(picture);
    {
        QPainter p(&canvas_);
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < n; ++i) p.drawImage(i * picture.width(), j * picture.height(), tile);
    }
    // Fills the primary screen less a 10-pixel margin on each side; without a screen the dialog
    // keeps its current geometry.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        setGeometry(r.x() + 10, r.y() + 10, r.width() - 20, r.height() - 20);
    }
    // Each new picture starts at the top-left corner of the canvas.
    HorzScrollBar->setValue(0);
    VertScrollBar->setValue(0);
    layoutBars();
    show();
    raise();
    activateWindow();
    edFocus->setFocus();
    pbView->update();
    return whole;
}

void TViewer_F::layoutBars() {
    const int w = width(), h = height();
    pbView->setGeometry(0, 0, std::max(0, w - kBarSize), std::max(0, h - kBarSize));
    HorzScrollBar->setGeometry(0, h - kBarSize, std::max(0, w - kBarSize), kBarSize);
    VertScrollBar->setGeometry(w - kBarSize, 0, kBarSize, std::max(0, h - kBarSize));
    pnCorner->setGeometry(w - kBarSize, h - kBarSize, kBarSize, kBarSize);
    // A bar is usable only when the canvas is larger than the view area in that direction;
    // offset() then ignores a disabled bar's value.
    HorzScrollBar->setEnabled(kCanvasWidth > w - kBarSize);
    VertScrollBar->setEnabled(kCanvasHeight > h - kBarSize);
}

QPoint TViewer_F::offset() const {
    // The percent is scaled over the part of the canvas that does not fit. With a 1016-pixel wide
    // dialog the view is 1000, the span is 800, and a value of 50 gives x = 400.
    const int x =
        HorzScrollBar->isEnabled() ? HorzScrollBar->value() * (kCanvasWidth - width() + kBarSize) / 100 : 0;
    const int y =
        VertScrollBar->isEnabled() ? VertScrollBar->value() * (kCanvasHeight - height() + kBarSize) / 100 : 0;
    return {x, y};
}

void TViewer_F::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutBars();
}

bool TViewer_F::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pbView) {
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter p(pbView);
            p.fillRect(pbView->rect(), Qt::black);
            // Drawing at the negative offset brings the wanted part of the canvas to the view's
            // top-left; any area past the canvas stays black.
            if (!canvas_.isNull()) p.drawImage(-offset(), canvas_);
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                dragging_ = true;
                pressAt_ = m->position().toPoint();
                // The drag remembers where it started and the offset at that moment; the view only
                // moves on release.
                offsetAtPress_ = offset();
                pbView->setCursor(Qt::SizeAllCursor);
            }
            edFocus->setFocus();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (dragging_ && m->button() == Qt::LeftButton) {
                dragging_ = false;
                const QPoint at = m->position().toPoint();
                // Uses the same span as offset(). The drag distance is added to the start offset
                // and turned back into a percent: pressing at x 500 with offset 400 and releasing
                // at 300 with span 800 gives (400+500-300)*100/800 = 75, and the scroll bar clamps
                // out-of-range results.
                const int spanX = kCanvasWidth - width() + kBarSize;
                const int spanY = kCanvasHeight - height() + kBarSize;
                // A span of zero or less means the canvas fits, so the bar is left alone and no
                // division by zero happens.
                if (spanX > 0)
                    HorzScrollBar->setValue((offsetAtPress_.x() + pressAt_.x() - at.x()) * 100 / spanX);
                if (spanY > 0)
                    VertScrollBar->setValue((offsetAtPress_.y() + pressAt_.y() - at.y()) * 100 / spanY);
                pbView->unsetCursor();
            }
            return true;
        }
        case QEvent::MouseButtonDblClick:
            close();
            return true;
        case QEvent::ContextMenu:
            ViewerPopupMenu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            break;
        }
    } else if (watched == edFocus && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        switch (k->key()) {
        // Each arrow key moves one percent of the span; the bar clamps at 0 and 100.
        case Qt::Key_Left:
            HorzScrollBar->setValue(HorzScrollBar->value() - 1);
            return true;
        case Qt::Key_Right:
            HorzScrollBar->setValue(HorzScrollBar->value() + 1);
            return true;
        case Qt::Key_Up:
            VertScrollBar->setValue(VertScrollBar->value() - 1);
            return true;
        case Qt::Key_Down:
            VertScrollBar->setValue(VertScrollBar->value() + 1);
            return true;
        default:
            return true; // the edit only holds the focus
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TViewer_F::copyCanvas() {
    // The clipboard gets a 24-bit RGB copy; nothing happens before a picture has been shown.
    if (!canvas_.isNull()) CopyToClipboard(canvas_.convertToFormat(QImage::Format_RGB888));
}

bool TViewer_F::savePicture(const QString& path, bool jpeg) {
    if (canvas_.isNull()) return false;
    TCorvanBitmap pic;
    // If the conversion fails, the cleared bitmap is still passed to the save routine.
    if (!fromQImage(canvas_.convertToFormat(QImage::Format_RGB888), pic)) pic.Clear();
    return savePictureBmpOrJpeg(this, pic, path, jpeg);
}

void TViewer_F::saveCanvas() {
    QString path;
    bool jpeg = false;
    // Nothing is saved when the path dialog is cancelled, and the save result is not reported
    // here.
    if (askPictureSavePath(this, path, jpeg)) savePicture(path, jpeg);
}
