#pragma once
// The start-up picture: borderless, sized to "splash.bmp" of the program directory, deleted
// when closed.
#include <QImage>
#include <QWidget>

class Tsplash : public QWidget {
    Q_OBJECT
public:
    explicit Tsplash(const QString& picturePath, QWidget* parent = nullptr);
    ~Tsplash() override;

    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

extern Tsplash* splash;

// Closes the splash, if it is still up, before a question at start-up: it stays on top of every
// window and would hide the question's buttons.
void closeSplash();
