/*
 * Shows the installed user guide in a single top-level window built around a Markdown browser.
 * GuideBrowser finds in-page heading links by matching a web-style name made from each heading's
 * text. It hands local files that are not guide pages to the desktop, loads guide pages as
 * Markdown and scales down wide pictures. showUserGuide creates the window once through a guarded
 * pointer, and later calls only show it again. showGuide loads the guide on its first successful
 * call only.
 */
#include "ui/app/help_window.h"

#include "core/settings/user_guide.h"
#include "ui/common/app_context.h"
#include "ui/common/questions.h"
#include "ui/common/ui_text.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kentra::ui {

namespace {
// A guarded pointer: it turns null if the window is destroyed, and showUserGuide then builds a new
// one.
QPointer<THelpWindow> g_help;

bool isGuidePage(const QUrl& url) {
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return suffix == QLatin1String("md") || suffix == QLatin1String("markdown");
}
} // namespace

QString GuideBrowser::headingName(const QString& text) {
    QString name;
    // For example, " First Design!" gives "first-design". Each blank becomes its own "-", so "a
    // b" gives "a--b".
    for (QChar c : text.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            name += c;
        else if (c.isSpace())
            name += QLatin1Char('-');
    }
    return name;
}

bool GuideBrowser::scrollToHeading(const QString& name) {
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        // Only blocks with a heading level take part, and the first heading whose name matches
        // wins.
        if (b.blockFormat().headingLevel() == 0 || headingName(b.text()) != name) continue;
        // The document is laid out lazily: showing its end first gives every heading its place
        // and the scroll bar its full range; then the heading goes to the top of the view.
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        setTextCursor(end);
        ensureCursorVisible();
        setTextCursor(QTextCursor(b));
        // The scroll value is the block's top in document coordinates, which puts the heading at
        // the top edge of the view when the range allows.
        verticalScrollBar()->setValue(int(document()->documentLayout()->blockBoundingRect(b).top()));
        return true;
    }
    return false;
}

void GuideBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    // Relative links are resolved against the page shown, so a bare "#x" names a heading of the
    // current page.
    const QUrl target = source().resolved(name);
    // A heading of the page shown: scroll there, without reading the page again.
    if (name.hasFragment() && !source().isEmpty() &&
        target.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment)) {
        scrollToHeading(name.fragment());
        return;
    }
    // Other files (the design text schema, pictures opened on their own) belong to the desktop.
    if (target.isLocalFile() && !isGuidePage(target) && type != QTextDocument::ImageResource) {
        QDesktopServices::openUrl(target);
        return;
    }
    // The other guides are Markdown too, whatever the link says.
    QTextBrowser::doSetSource(name, isGuidePage(target) ? QTextDocument::MarkdownResource : type);
    // Load first, then scroll: a new page has no headings to find until it is set.
    if (name.hasFragment()) scrollToHeading(name.fragment());
}

QVariant GuideBrowser::loadResource(int type, const QUrl& name) {
    QVariant resource = QTextBrowser::loadResource(type, name);
    // Only raw image bytes are checked; anything else goes back unchanged.
    if (type != QTextDocument::ImageResource || resource.typeId() != QMetaType::QByteArray) return resource;
    QImage picture;
    // For example, a 1200 by 800 picture comes back 880 by about 587. Data that will not decode,
    // or a picture 880 wide or less, keeps the original bytes.
    if (!picture.loadFromData(resource.toByteArray()) || picture.width() <= kMaxPictureWidth) return resource;
    return picture.scaledToWidth(kMaxPictureWidth, Qt::SmoothTransformation);
}

void showUserGuide(QWidget* parent) {
    // The parent is used only for the first window; later calls reuse that window whatever parent
    // they pass.
    if (!g_help) g_help = new THelpWindow(parent);
    g_help->showGuide();
}

THelpWindow* helpWindow() {
    return g_help.data();
}

} // namespace kentra::ui

using namespace kentra::ui;

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    HelpTable = loadTable("Help");
    // Captions come from the Help string table by index: 0 is the window title and 1 to 4 are the
    // buttons below.
    auto t = [this](int i) { return tableText(HelpTable, i); };
    setWindowTitle(t(0));

    tbGuide = new GuideBrowser(this);
    tbGuide->setObjectName(QStringLiteral("tbGuide"));
    tbGuide->setOpenExternalLinks(true);
    tbGuide->setOpenLinks(true);
    // Text flush against the frame is hard to read; every page loaded keeps a margin.
    connect(tbGuide, &QTextBrowser::sourceChanged, tbGuide,
            [this] { tbGuide->document()->setDocumentMargin(14); });

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    sbBack = button(t(1), "sbBack");
    sbForward = button(t(2), "sbForward");
    sbHome = button(t(3), "sbHome");
    sbClose = button(t(4), "sbClose");
    // Both buttons start disabled; the browser's availability signals turn them on as the history
    // fills.
    sbBack->setEnabled(false);
    sbForward->setEnabled(false);
    connect(sbBack, &QPushButton::clicked, tbGuide, &QTextBrowser::backward);
    connect(sbForward, &QPushButton::clicked, tbGuide, &QTextBrowser::forward);
    connect(sbHome, &QPushButton::clicked, tbGuide, &QTextBrowser::home);
    connect(sbClose, &QPushButton::clicked, this, &QWidget::close);
    connect(tbGuide, &QTextBrowser::backwardAvailable, sbBack, &QWidget::setEnabled);
    connect(tbGuide, &QTextBrowser::forwardAvailable, sbForward, &QWidget::setEnabled);
    // Escape, like Close, only closes the window. The object is kept, and showUserGuide shows it
    // again.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(sbBack);
    buttons->addWidget(sbForward);
    buttons->addWidget(sbHome);
    buttons->addStretch();
    buttons->addWidget(sbClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(tbGuide, 1);
    resize(980, 760);
}

QString THelpWindow::guideFile() {
    // The program's folder goes in as bytes and the found path comes back as text; an empty result
    // means no guide was found.
    return pathText(kentra::userGuideFile(pathBytes(QCoreApplication::applicationDirPath())));
}

bool THelpWindow::showGuide() {
    // The guide is loaded once, so later calls keep whatever page and history the user left.
    if (loaded_.isEmpty()) {
        const QString file = guideFile();
        if (file.isEmpty()) {
            // Message 132 is shown over the parent, and the window stays hidden.
            showMessage(parentWidget(), messageText(132), QMessageBox::Warning);
            return false;
        }
        tbGuide->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
        // Recorded only after a successful lookup, so a later call tries again when the guide was
        // missing.
        loaded_ = file;
    }
    show();
    raise();
    activateWindow();
    return true;
}
