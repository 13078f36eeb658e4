#pragma once
// The about box: program name, version, "Tricot Design", a link to the maker's page when one is
// set and the way to the user guide.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* WebLink = nullptr;
    QPushButton* sbUserGuide = nullptr;

    // Address of the link label: Environment.ini [Environment] "WebAddress"; empty hides the line.
    static QString webAddress();

signals:
    // "User Guide" was pressed; the box has closed.
    void userGuideRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void WebLinkClick();
};

extern TAboutBox* AboutBox;
