/*
 * Builds the property window for the open design's fabric sheet. It holds editable texts (code,
 * machine, date, department, production and test-piece numbers, remarks), read-only figures
 * derived from the design (fabric name, greige and finished width, gauge and cpc, daily yards) and
 * a logo picture. Load reads the stored sheet into loaded_ and into the edits. ShowFields
 * refreshes only the derived fields. Store gathers the edits through editTexts, passes them to
 * storePropertySheet and, on success, makes them the new base in loaded_. Enter in an editable
 * line edit calls Store through eventFilter.
 */
#include "ui/production/meta_data_form.h"

#include "core/document/document.h"
#include "core/imaging/image_files.h"
#include "core/io/codepage.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/common/design_session.h"
#include "ui/common/fonts.h"
#include "ui/common/questions.h"
#include "ui/common/tool_window.h"
#include "ui/common/ui_text.h"

#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// MetaDataForm is set by the constructor and cleared by the destructor only while it still points
// at that window. pictureChooser is empty by default, which makes Browse use a file dialog.
TMetaDataForm* MetaDataForm = nullptr;
std::function<QString()> TMetaDataForm::pictureChooser;

using namespace kentra;
using namespace kentra::ui;

namespace {

// The logo label has this fixed size, and the picture is scaled into its contents with its aspect
// ratio kept.
constexpr int kLogoBoxWidth = 240;
constexpr int kLogoBoxHeight = 110;

// Memos are stored with CRLF line breaks and shown with LF. Example: "a\r\nb" shows as two lines,
// and editedMemo turns them back into "a\r\nb".
QString memoText(const CodePageText& memo) {
    QString t = shownText(memo);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

CodePageText editedMemo(const QString& text, const CodePageText& original) {
    QString t = text;
    t.replace(u'\n', QStringLiteral("\r\n"));
    return editedText(t, original);
}

// Read-only edits take the window background colour and no focus, so Tab skips them and they never
// receive Enter.
QLineEdit* makeEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    if (readOnly) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

bool isEnterKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

// Built as a Qt::Tool window, unlike the cost window's plain dialog.
TMetaDataForm::TMetaDataForm(QWidget* parent) : QDialog(parent, Qt::Tool) {
    MetaDataForm = this;
    setObjectName(QStringLiteral("MetaDataForm"));
    MetaDataTable = loadTable("MetaData");
    auto t = [this](int i) { return tableText(MetaDataTable, i); };
    setWindowTitle(t(0));

    edFabricName = makeEdit(this, "edFabricName", true);
    edFabricCode = makeEdit(this, "edFabricCode");
    edMachineName = makeEdit(this, "edMachineName");
    edWeavingDate = makeEdit(this, "edWeavingDate");
    edDepartment = makeEdit(this, "edDepartment");
    edRPM = makeEdit(this, "edRPM");
    edHours = makeEdit(this, "edHours");
    edEfficiency = makeEdit(this, "edEfficiency");
    edWidthCount = makeEdit(this, "edWidthCount");
    edDailyYards = makeEdit(this, "edDailyYards", true);
    edTestWidth = makeEdit(this, "edTestWidth");
    edTestHeight = makeEdit(this, "edTestHeight");
    edTestWeight = makeEdit(this, "edTestWeight");
    edCutYards = makeEdit(this, "edCutYards");
    mmRemarks = new QPlainTextEdit(this);
    mmRemarks->setObjectName(QStringLiteral("mmRemarks"));
    mmRemarks->setFixedHeight(70);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    int row = 0;
    // pair puts a label and a widget in columns 0 and 1 and, when b is not null, a second pair in
    // columns 2 and 3. The department row passes null and leaves its right half empty.
    auto pair = [&](int label, QWidget* a, int label2, QWidget* b) {
        grid->addWidget(new QLabel(t(label), this), row, 0);
        grid->addWidget(a, row, 1);
        if (b) {
            grid->addWidget(new QLabel(t(label2), this), row, 2);
            grid->addWidget(b, row, 3);
        }
        ++row;
    };
    pair(1, edFabricName, 2, edFabricCode);
    pair(3, edMachineName, 4, edWeavingDate);
    pair(5, edDepartment, 0, nullptr);
    pair(7, edRPM, 8, edHours);
    pair(9, edEfficiency, 10, edWidthCount);
    pair(11, edDailyYards, 14, edCutYards);
    // The test piece row shows width × height followed by a unit caption, with the weight in the
    // right-hand pair.
    auto* test = new QHBoxLayout;
    test->setSpacing(4);
    test->addWidget(edTestWidth);
    test->addWidget(new QLabel(QStringLiteral("×"), this));
    test->addWidget(edTestHeight);
    test->addWidget(new QLabel(t(23), this));
    grid->addWidget(new QLabel(t(12), this), row, 0);
    grid->addLayout(test, row, 1);
    grid->addWidget(new QLabel(t(13), this), row, 2);
    grid->addWidget(edTestWeight, row, 3);
    ++row;
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // Each group gets three read-only edits. Only the first label differs between the greige and
    // finished groups; the other two captions are shared.
    auto fabricGroup = [&](QGroupBox*& box, const char* name, int title, int widthLabel, QLineEdit*& width,
                           QLineEdit*& gauge, QLineEdit*& cpc, const char* names[3]) {
        box = new QGroupBox(t(title), this);
        box->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(box);
        width = makeEdit(box, names[0], true);
        gauge = makeEdit(box, names[1], true);
        cpc = makeEdit(box, names[2], true);
        const int labels[3] = {widthLabel, 18, 19};
        QLineEdit* edits[3] = {width, gauge, cpc};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(new QLabel(t(labels[i]), box), i, 0);
            g->addWidget(edits[i], i, 1);
        }
    };
    const char* greigeNames[3] = {"edGreigeWidth", "edGreigeGauge", "edGreigeCpc"};
    const char* finishedNames[3] = {"edFinishedWidth", "edFinishedWpi", "edFinishedCpc"};
    fabricGroup(gbGreige, "gbGreige", 21, 17, edGreigeWidth, edGreigeGauge, edGreigeCpc, greigeNames);
    fabricGroup(gbFinished, "gbFinished", 22, 20, edFinishedWidth, edFinishedWpi, edFinishedCpc,
                finishedNames);
    auto* fabrics = new QHBoxLayout;
    fabrics->addWidget(gbGreige);
    fabrics->addWidget(gbFinished);

    imLogo = new QLabel(this);
    imLogo->setObjectName(QStringLiteral("imLogo"));
    imLogo->setFixedSize(kLogoBoxWidth, kLogoBoxHeight);
    imLogo->setAlignment(Qt::AlignCenter);
    imLogo->setFrameShape(QFrame::StyledPanel);
    imLogo->setFrameShadow(QFrame::Sunken);
    btBrowse = new QPushButton(t(16), this);
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    connect(btBrowse, &QPushButton::clicked, this, [this] { btBrowseClick(); });
    auto* logo = new QGridLayout;
    logo->addWidget(new QLabel(t(15), this), 0, 0, Qt::AlignTop);
    logo->addWidget(imLogo, 0, 1);
    logo->addWidget(btBrowse, 0, 2, Qt::AlignBottom);
    logo->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(grid);
    layout->addLayout(fabrics);
    layout->addWidget(new QLabel(t(6), this));
    layout->addWidget(mmRemarks);
    layout->addLayout(logo);

    // The filter is installed on these twelve editable edits only. The remarks box has no filter,
    // so Enter there inserts a line break.
    for (QLineEdit* e : {edFabricCode, edMachineName, edWeavingDate, edDepartment, edRPM, edHours,
                         edEfficiency, edWidthCount, edTestWidth, edTestHeight, edTestWeight, edCutYards})
        e->installEventFilter(this);
    applyInterfaceFont(this, app().interfaceFontName);
    resize(560, sizeHint().height());

    if (DesignSession* s = designSession()) {
        s->offerWindow(
            DesignWindow::Property, this, [this] { toggleWindow(); }, [this] { return isVisible(); });
        connect(s, &DesignSession::designReset, this, [this] { Load(); });
        connect(s, &DesignSession::designOpened, this, [this] { Load(); });
        connect(s, &DesignSession::machineSettingsChanged, this, [this] { ShowFields(); });
        // Calling Store right after Load writes the loaded texts back to the document and fills
        // the daily yards edit from the stored result.
        Load();
        Store();
    }
}

TMetaDataForm::~TMetaDataForm() {
    if (MetaDataForm == this) MetaDataForm = nullptr;
}

// showPropertySheet works out the derived texts. Only the fabric name, the six fabric figures and
// the daily yards are set here, so text typed in the editable fields is not lost.
void TMetaDataForm::ShowFields() {
    if (!designSession()) return;
    PropertySheetTexts s;
    showPropertySheet(designSession()->doc, s);
    auto set = [](QLineEdit* e, const std::string& text) { e->setText(QString::fromStdString(text)); };
    edFabricName->setText(designText(s.fabricName));
    set(edGreigeWidth, s.greigeWidth);
    set(edGreigeGauge, s.greigeGauge);
    set(edGreigeCpc, s.greigeCpc);
    set(edFinishedWidth, s.finishedWidth);
    set(edFinishedWpi, s.finishedWpi);
    set(edFinishedCpc, s.finishedCpc);
    set(edDailyYards, s.dailyYards);
}

// loaded_ keeps the sheet as read; editTexts passes its texts as the originals, and Store replaces
// them after each successful store.
void TMetaDataForm::Load() {
    if (!designSession()) return;
    loaded_ = loadPropertySheet(designSession()->doc);
    ShowFields();
    const PropertySheetTexts& s = loaded_;
    edFabricCode->setText(shownText(s.fabricCode));
    edMachineName->setText(shownText(s.machineName));
    edWeavingDate->setText(shownText(s.weavingDate));
    edDepartment->setText(shownText(s.department));
    auto set = [](QLineEdit* e, const std::string& text) { e->setText(QString::fromStdString(text)); };
    set(edRPM, s.rpm);
    set(edHours, s.hours);
    set(edEfficiency, s.efficiency);
    set(edWidthCount, s.widthCount);
    set(edTestWidth, s.testWidth);
    set(edTestHeight, s.testHeight);
    set(edTestWeight, s.testWeight);
    set(edCutYards, s.cutYards);
    mmRemarks->setPlainText(memoText(s.memo));
    showLogo();
}

// Text fields are built from the typed text and the loaded original. Numeric fields are passed as
// raw strings, and storePropertySheet parses them.
PropertySheetTexts TMetaDataForm::editTexts() const {
    PropertySheetTexts s;
    s.fabricCode = editedText(edFabricCode->text(), loaded_.fabricCode);
    s.machineName = editedText(edMachineName->text(), loaded_.machineName);
    s.weavingDate = editedText(edWeavingDate->text(), loaded_.weavingDate);
    s.department = editedText(edDepartment->text(), loaded_.department);
    auto num = [](const QLineEdit* e) { return e->text().toStdString(); };
    s.rpm = num(edRPM);
    s.hours = num(edHours);
    s.efficiency = num(edEfficiency);
    s.widthCount = num(edWidthCount);
    s.testWidth = num(edTestWidth);
    s.testHeight = num(edTestHeight);
    s.testWeight = num(edTestWeight);
    s.cutYards = num(edCutYards);
    s.memo = editedMemo(mmRemarks->toPlainText(), loaded_.memo);
    return s;
}

// Only the numeric fields map to an edit. Any other bad field returns null, and Store then leaves
// focus where it is.
QLineEdit* TMetaDataForm::fieldEdit(SheetField field) const {
    switch (field) {
    case SheetField::Rpm:
        return edRPM;
    case SheetField::Hours:
        return edHours;
    case SheetField::Efficiency:
        return edEfficiency;
    case SheetField::WidthCount:
        return edWidthCount;
    case SheetField::TestWidth:
        return edTestWidth;
    case SheetField::TestHeight:
        return edTestHeight;
    case SheetField::TestWeight:
        return edTestWeight;
    case SheetField::CutYards:
        return edCutYards;
    default:
        return nullptr;
    }
}

// ShowFields runs first so the derived fields reflect the current design. On failure the message
// names an integer or a floating point value depending on the result, focus moves to the bad
// field, and loaded_ is left unchanged.
bool TMetaDataForm::Store() {
    if (!designSession()) return false;
    ShowFields();
    const PropertySheetTexts texts = editTexts();
    const SheetStoreResult r = storePropertySheet(texts, designSession()->doc);
    if (!r.ok) {
        const QString bad = QString::fromStdString(r.badText);
        showMessage(this,
                    r.expectedInteger ? QStringLiteral("'%1' is not a valid integer value").arg(bad)
                                      : QStringLiteral("'%1' is not a valid floating point value").arg(bad),
                    QMessageBox::Warning);
        if (QLineEdit* e = fieldEdit(r.badField)) e->setFocus();
        return false;
    }
    // What is stored now is what an unchanged field keeps next time.
    loaded_.fabricCode = texts.fabricCode;
    loaded_.machineName = texts.machineName;
    loaded_.weavingDate = texts.weavingDate;
    loaded_.department = texts.department;
    loaded_.memo = texts.memo;
    // Shows the daily yards value as the document's metadata holds it after the store.
    edDailyYards->setText(QString::number(designSession()->doc.metaData.dailyYards));
    return true;
}

// Decodes the stored logo bytes as BMP. copy() gives the QImage its own pixel buffer, independent
// of pic.
void TMetaDataForm::showLogo() {
    const MetaData& md = designSession()->doc.metaData;
    TCorvanBitmap pic;
    if (md.hasLogo() && decodeBmp(md.logo.data(), md.logo.size(), pic)) {
        const QImage image = toQImage(pic).copy();
        imLogo->setPixmap(QPixmap::fromImage(
            image.scaled(imLogo->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    } else {
        // With no logo, or bytes that do not decode, the box is left empty.
        imLogo->clear();
    }
}

// A file that does not load, or a picture that makeLogo rejects, leaves the old logo in place and
// returns false without a message.
bool TMetaDataForm::setLogoFromFile(const QString& path) {
    if (!designSession()) return false;
    TCorvanBitmap picture;
    if (!loadPictureFile(pathBytes(path), picture)) return false;
    std::vector<uint8_t> logo;
    if (!makeLogo(picture, logo)) return false;
    designSession()->doc.metaData.logo = std::move(logo);
    showLogo();
    return true;
}

// An empty path, whether from the chooser or from a cancelled dialog, leaves the logo as it is.
void TMetaDataForm::btBrowseClick() {
    QString path;
    if (pictureChooser) {
        path = pictureChooser();
    } else {
        path = QFileDialog::getOpenFileName(
            this, QString(), QString(),
            QStringLiteral(
                "Pictures (*.bmp *.jpg *.jpeg *.png);;Bitmaps (*.bmp);;JPEG (*.jpg *.jpeg);;PNG (*.png)"));
    }
    if (!path.isEmpty()) setLogoFromFile(path);
}

void TMetaDataForm::toggleWindow() {
    // The derived fields are refreshed just before the window is shown, since the design may have
    // changed while it was hidden.
    if (!isVisible()) ShowFields();
    toggleToolWindow(this);
}

bool TMetaDataForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(event))) {
        // Enter in the width field moves focus to the height field with its text selected, without
        // storing anything.
        if (watched == edTestWidth) {
            edTestHeight->setFocus();
            edTestHeight->selectAll();
            return true;
        }
        // Enter keeps what was typed, so the daily production follows at once.
        Store();
        return true;
    }
    // Other events, and keys other than Enter, go to QDialog.
    return QDialog::eventFilter(watched, event);
}
