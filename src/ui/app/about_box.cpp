/*
 * Builds a fixed-size modal dialog showing the program name, version, a remark line, an optional
 * web link and a user-guide button beside OK. The link line is rebuilt from the settings file in
 * showEvent on every opening. Clicking the link reads the address again instead of using the
 * link's own target. The guide button closes the box before it emits userGuideRequested.
 */
#include "ui/app/about_box.h"

#include "core/settings/ini_file.h"
#include "kentra/program_version.h"
#include "ui/common/app_context.h"
#include "ui/common/command_icons.h"
#include "ui/common/questions.h"
#include "ui/common/shared_messages.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

// The one shared instance; while it is null, About1Click in the main window does nothing.
TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    const QString title = kentra::ui::messageText(kentra::ui::kAboutTitleMessage);
    // The title, the remark line and the guide button all fall back to a fixed English caption
    // when the language file has no entry, so none of them is left blank.
    setWindowTitle(title.isEmpty() ? QStringLiteral("About") : title);
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(kentra::ui::commandIcon(kentra::ui::CommandIcon::Simulation, 64).pixmap(64, 64));
    icon->setAlignment(Qt::AlignTop);

    ProductName = new QLabel(QStringLiteral("Kentra CAD System"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont big = ProductName->font();
    // Five points above the label's default size; for example, 9 becomes 14.
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    ProductName->setFont(big);

    Version = new QLabel(QString::fromLatin1(kentra::kProgramVersion), this);
    Version->setObjectName(QStringLiteral("Version"));
    const QString comments = kentra::ui::messageText(kentra::ui::kTricotDesignMessage);
    Comments = new QLabel(comments.isEmpty() ? QStringLiteral("Tricot Design") : comments, this);
    Comments->setObjectName(QStringLiteral("Comments"));

    WebLink = new QLabel(this);
    WebLink->setObjectName(QStringLiteral("WebLink"));
    WebLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The href passed with the signal is ignored, because WebLinkClick reads the address from the
    // settings file again.
    connect(WebLink, &QLabel::linkActivated, this, [this] { WebLinkClick(); });

    auto* texts = new QVBoxLayout;
    texts->addWidget(ProductName);
    texts->addWidget(Version);
    texts->addSpacing(8);
    texts->addWidget(Comments);
    texts->addSpacing(8);
    texts->addWidget(WebLink);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The caption is entry 5 of the Help string table, the same table the help window loads for
    // its own captions.
    const QString guide = kentra::ui::tableText(kentra::ui::loadTable("Help"), 5);
    // On the left, apart from OK, whatever order the style gives a button box.
    sbUserGuide = new QPushButton(guide.isEmpty() ? QStringLiteral("User Guide") : guide, this);
    // Not auto-default, so Enter in the dialog presses OK rather than this button.
    sbUserGuide->setAutoDefault(false);
    sbUserGuide->setObjectName(QStringLiteral("sbUserGuide"));
    connect(sbUserGuide, &QPushButton::clicked, this, [this] {
        // accept() runs before the signal, so a receiver that opens the help window finds the
        // modal box already closed.
        accept();
        emit userGuideRequested();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sbUserGuide);
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // The size is frozen at the laid-out size, raised to at least 340 by 180 when the contents
    // need less.
    setFixedSize(sizeHint().expandedTo(QSize(340, 180)));
}

// Read from the file on every call and trimmed of surrounding blanks; a missing key gives the
// empty default passed here.
QString TAboutBox::webAddress() {
    return QString::fromStdString(kentra::IniFile(kentra::ui::programFile("Environment.ini"))
                                      .readString("Environment", "WebAddress", ""))
        .trimmed();
}

// Read each time the box opens: an address set meanwhile shows at once, and without one the line
// is left out rather than showing an address that leads nowhere.
void TAboutBox::showEvent(QShowEvent* event) {
    const QString address = webAddress();
    // The address is HTML-escaped before it goes into both the href and the visible text, so
    // characters such as '<' or '&' show literally.
    WebLink->setText(
        address.isEmpty() ? QString() : QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    WebLink->setVisible(!address.isEmpty());
    QDialog::showEvent(event);
}

void TAboutBox::WebLinkClick() {
    // fromUserInput turns a bare host name into a web address. When the desktop cannot open it, a
    // warning naming the label is shown.
    if (!QDesktopServices::openUrl(QUrl::fromUserInput(webAddress())))
        kentra::ui::showMessage(this, QStringLiteral("Unknown Error in ") + WebLink->objectName(),
                                QMessageBox::Warning);
}
