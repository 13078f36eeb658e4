/*
 * Shows the progress of a long run in one shared tool window and gives callers a scoped handle to
 * it. TProgress_F draws a sunken frame holding an inner filled frame whose width follows the
 * percent, plus a label with the number. ProgressPercentage works only through the global
 * Progress_F: its constructor titles, centres and shows the window, setProgress forwards to it,
 * and its destructor closes it. Its constructor, destructor and setters do nothing while
 * Progress_F is null, as before createWindows or after destroyWindows.
 */
#include "ui/app/progress_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>

// Created by createWindows with the main window as parent, and reset to null by destroyWindows.
TProgress_F* Progress_F = nullptr;

namespace {
// Gap between the frame's edge and the fill on every side; with the 220-pixel bar the fill can
// grow to 220 - 2*3 = 214 pixels.
constexpr int kBarInset = 3;
} // namespace

TProgress_F::TProgress_F(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Progress_F"));
    setFixedSize(300, 64);

    Bar = new QFrame(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Bar->setLineWidth(2);
    Bar->setGeometry(10, 12, 220, 22);

    BarFill = new QFrame(Bar);
    BarFill->setObjectName(QStringLiteral("BarFill"));
    BarFill->setAutoFillBackground(true);
    QPalette pal = BarFill->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    BarFill->setPalette(pal);
    BarFill->setGeometry(kBarInset, kBarInset, 0, Bar->height() - 2 * kBarInset);

    Percent = new QLabel(QStringLiteral("0%"), this);
    Percent->setObjectName(QStringLiteral("Percent"));
    Percent->setGeometry(238, 12, 52, 22);
    Percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TProgress_F::setProgress(int percent) {
    progress_ = std::clamp(percent, 0, 100);
    const int span = std::max(0, Bar->width() - 2 * kBarInset);
    // The fill width is the span scaled by the clamped percent with integer division: 50% of 214
    // gives 107 pixels, 33% gives 70.
    BarFill->setGeometry(kBarInset, kBarInset, span * progress_ / 100, Bar->height() - 2 * kBarInset);
    Percent->setText(QString::number(progress_) + QLatin1Char('%'));
    setVisible(progress_ > 0);
    // repaint() paints at once instead of waiting for the event loop as update() would, so the bar
    // moves while the run keeps the loop busy.
    repaint();
}

QWidget* ProgressPercentage::anchor(QWidget* over) {
    if (over && over->isVisible()) return over;
    // The progress window belongs to the main window.
    return Progress_F ? Progress_F->parentWidget() : nullptr;
}

ProgressPercentage::ProgressPercentage(const QString& caption, QWidget* over) {
    if (!Progress_F) return;
    Progress_F->setWindowTitle(caption);
    QRect around;
    if (QWidget* w = anchor(over))
        around = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    // Centres on the anchor, or on the primary screen's free area: an 800x600 anchor at global
    // (100,100) has centre (499,399), and this 300x64 window's own centre is (149,31), so it moves
    // to (350,368).
    Progress_F->move(around.center() - Progress_F->rect().center());
    Progress_F->show();
}

ProgressPercentage::~ProgressPercentage() {
    if (Progress_F) Progress_F->close();
}

void ProgressPercentage::setCaption(const QString& caption) {
    if (!Progress_F) return;
    Progress_F->setWindowTitle(caption);
    Progress_F->setProgress(0);
}

void ProgressPercentage::setProgress(int percent) {
    if (Progress_F) Progress_F->setProgress(percent);
}
