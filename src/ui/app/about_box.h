#pragma once
// The about box: program name, version, "Tricot Design" and a link to the maker's page.
#include <QDialog>

class QLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QLabel* WebLink = nullptr;

    // Address opened by the link label.
    static const char* const kWebAddress;

private:
    void WebLinkClick();
};

extern TAboutBox* AboutBox;
