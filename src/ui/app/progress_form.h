#pragma once
// Progress of long runs: a small stay-on-top window with a sunken bar and a percent label,
// driven through ProgressPercentage.
#include <QWidget>

class QFrame;
class QLabel;

class TProgress_F : public QWidget {
    Q_OBJECT
public:
    explicit TProgress_F(QWidget* parent = nullptr);

    QFrame* Bar = nullptr;     // the sunken outer bar
    QFrame* BarFill = nullptr; // the inner bar
    QLabel* Percent = nullptr;

    int progress() const { return progress_; }
    void setProgress(int percent);

private:
    int progress_ = 0;
};

extern TProgress_F* Progress_F;

// Reports progress in percent; shows the progress window while it lives.
class ProgressPercentage {
public:
    // Shown in the middle of `over` (the window where the result appears) when it is visible,
    // else of the main window.
    explicit ProgressPercentage(const QString& caption, QWidget* over = nullptr);
    ~ProgressPercentage();
    ProgressPercentage(const ProgressPercentage&) = delete;
    ProgressPercentage& operator=(const ProgressPercentage&) = delete;

    // Changes the caption and starts again from 0.
    void setCaption(const QString& caption);
    // Clamps to 0..100; the window shows while the value is above 0.
    void setProgress(int percent);

    // The window the progress window is centred on.
    static QWidget* anchor(QWidget* over);
};
