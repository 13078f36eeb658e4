#pragma once
// The help window: the user guide (Markdown with its pictures beside it) read in the program, with
// Back, Forward, Contents, Open in Browser and Close. One window, made on first use and shown
// again after that; the guide is in English for every language until it is translated.
#include "core/settings/string_table.h"

#include <QTextBrowser>
#include <QWidget>

class QPushButton;

namespace kentra::ui {

// The browser of the help window: Markdown headings carry no anchors, so links to "#a-heading"
// are found by the heading's text, the way web pages name them.
class GuideBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    // Scrolls to the heading whose web-style name ("first-design") is given; false when none has it.
    bool scrollToHeading(const QString& name);
    // The web-style name of a heading text: lower case, punctuation dropped, blanks as "-".
    static QString headingName(const QString& text);

    // Pictures wider than this are shown scaled down to it, so a page never needs scrolling sideways.
    static constexpr int kMaxPictureWidth = 880;
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;
};

} // namespace kentra::ui

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    kentra::ui::GuideBrowser* tbGuide = nullptr;
    QPushButton* sbBack = nullptr;
    QPushButton* sbForward = nullptr;
    QPushButton* sbHome = nullptr;
    QPushButton* sbBrowser = nullptr;
    QPushButton* sbClose = nullptr;

    // Loads the guide (if not loaded yet) and shows the window; false, after saying so, when the
    // guide is not installed.
    bool showGuide();
    // The guide's path, empty when it cannot be found.
    static QString guideFile();

private:
    kentra::TStringTable HelpTable;
    QString loaded_;
};

namespace kentra::ui {
// The Help command: the help window, created on first use as a window of its own beside the main
// window (it stays open while the user works).
void showUserGuide(QWidget* parent);
// The help window once it exists, else null.
THelpWindow* helpWindow();
} // namespace kentra::ui
