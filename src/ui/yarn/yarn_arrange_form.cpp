/*
 * Lets the user pick a colour and shows a yarn picture recoloured towards it, with the picture as
 * loaded beside it for comparison. The constructor loads the image bytes into `change`, builds
 * both pictures and two picker pages (HLS and CMY, each with its own number fields), and starts
 * from the image's average colour. Every path ends in `colourChanged`, which hands the colour to
 * `change`, mirrors it into all pickers and fields under the `updating_` guard, and redraws the
 * left picture. A click on the right picture starts again from the average colour.
 */
#include "ui/yarn/yarn_arrange_form.h"

#include "core/colour/colour_convert.h"
#include "platform/picture_qimage.h"
#include "ui/common/app_context.h"
#include "ui/imaging/cv_cmy.h"
#include "ui/imaging/cv_hls.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace kentra;

TYarnArrangeForm* YarnArrangeForm = nullptr;

namespace {
// Returns a 111 x 102 white pixmap with a one-pixel black frame and the picture inside it, cropped
// to its first 109 columns and 100 rows; an empty picture gives only the frame.
QPixmap framed(const TCorvanBitmap& pic) {
    QPixmap pm(111, 102);
    pm.fill(Qt::white);
    QPainter p(&pm);
    if (!pic.empty())
        p.drawImage(QRect(1, 1, 109, 100), toQImage(pic), QRect(0, 0, std::min(109, pic.width()), 100));
    p.setPen(Qt::black);
    p.drawRect(0, 0, 110, 101);
    return pm;
}
} // namespace

TYarnArrangeForm::TYarnArrangeForm(QWidget* parent, const std::vector<uint8_t>& bytes) : QDialog(parent) {
    setObjectName(QStringLiteral("YarnArrangeForm"));
    const TStringTable table = ui::loadTable("YarnArrange");
    auto t = [&table](int i, const char* fallback) {
        const QString s = ui::tableText(table, i);
        return s.isEmpty() ? QString::fromLatin1(fallback) : s;
    };
    hlsText_ = t(1, "HLS");
    cmyText_ = t(2, "CMY");
    setWindowTitle(t(0, "Yarn Color Change"));
    change.Load(bytes);
    auto* root = new QVBoxLayout(this);
    auto* pics = new QHBoxLayout;
    working = new QLabel(this);
    reference = new QLabel(this);
    reference->installEventFilter(this);
    pics->addWidget(working);
    pics->addWidget(reference);
    pics->addStretch();
    root->addLayout(pics);
    lbPanel = new QPushButton(hlsText_, this);
    lbPanel->setFlat(true);
    root->addWidget(lbPanel);
    panels = new QStackedWidget(this);
    auto* hlsPage = new QWidget(panels);
    auto* hl = new QHBoxLayout(hlsPage);
    hls = new TCvHLS(hlsPage);
    hls->setMinimumSize(220, 120);
    hl->addWidget(hls, 1);
    auto* hf = new QGridLayout;
    auto spin = [](QWidget* parentWidget, int hi) {
        auto* s = new QSpinBox(parentWidget);
        s->setRange(0, hi);
        s->setKeyboardTracking(false);
        return s;
    };
    seH = spin(hlsPage, 359);
    seL = spin(hlsPage, 100);
    seS = spin(hlsPage, 100);
    hf->addWidget(new QLabel(QStringLiteral("H"), hlsPage), 0, 0);
    hf->addWidget(seH, 0, 1);
    hf->addWidget(new QLabel(QStringLiteral("L"), hlsPage), 1, 0);
    hf->addWidget(seL, 1, 1);
    hf->addWidget(new QLabel(QStringLiteral("S"), hlsPage), 2, 0);
    hf->addWidget(seS, 2, 1);
    hl->addLayout(hf);
    panels->addWidget(hlsPage);
    auto* cmyPage = new QWidget(panels);
    auto* cl = new QHBoxLayout(cmyPage);
    cmy = new TCvCMY(cmyPage);
    cmy->setMinimumSize(220, 90);
    cl->addWidget(cmy, 1);
    auto* cf = new QGridLayout;
    seC = spin(cmyPage, 255);
    seM = spin(cmyPage, 255);
    seY = spin(cmyPage, 255);
    cf->addWidget(new QLabel(t(3, "Cyan"), cmyPage), 0, 0);
    cf->addWidget(seC, 0, 1);
    cf->addWidget(new QLabel(t(4, "Magenta"), cmyPage), 1, 0);
    cf->addWidget(seM, 1, 1);
    cf->addWidget(new QLabel(t(5, "Yellow"), cmyPage), 2, 0);
    cf->addWidget(seY, 2, 1);
    cl->addLayout(cf);
    panels->addWidget(cmyPage);
    root->addWidget(panels);
    auto* bb = new QDialogButtonBox(this);
    bb->addButton(t(6, "OK"), QDialogButtonBox::AcceptRole);
    bb->addButton(t(7, "Cancel"), QDialogButtonBox::RejectRole);
    connect(bb, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(bb);

    // While `updating_` is set, `colourChanged` is writing into these widgets itself, so their
    // change callbacks must not start another round.
    hls->OnColorChange = [this] {
        if (!updating_) colourChanged(hls->Color());
    };
    cmy->OnColorChange = [this] {
        if (!updating_) hls->SetColor(cmy->Color());
    };
    // H runs 0 to 359 and L and S 0 to 100; L and S are scaled to 0 to 1 for the conversion, so L
    // 50 becomes 0.5.
    auto hlsTyped = [this] {
        if (updating_) return;
        hls->SetColor(HLS2TColor(seH->value(), seL->value() / 100.0, seS->value() / 100.0));
    };
    connect(seH, &QSpinBox::valueChanged, this, hlsTyped);
    connect(seL, &QSpinBox::valueChanged, this, hlsTyped);
    connect(seS, &QSpinBox::valueChanged, this, hlsTyped);
    // C, M and Y are the complements of red, green and blue: C 0, M 255, Y 255 gives red 255,
    // green 0, blue 0.
    auto cmyTyped = [this] {
        if (updating_) return;
        hls->SetColor(RGB2TColor(uint8_t(255 - seC->value()), uint8_t(255 - seM->value()),
                                 uint8_t(255 - seY->value())));
    };
    connect(seC, &QSpinBox::valueChanged, this, cmyTyped);
    connect(seM, &QSpinBox::valueChanged, this, cmyTyped);
    connect(seY, &QSpinBox::valueChanged, this, cmyTyped);
    connect(lbPanel, &QPushButton::clicked, this, [this] { togglePanel(); });
    reference->setPixmap(framed(change.Reference()));
    hls->SetColor(change.Average());
    colourChanged(change.Average());
}

// The colour is 0x00BBGGRR, so the lowest byte gives cyan: 0x00336699 gives red 153, green 102,
// blue 51 and thus C 102, M 153, Y 204. The HLS picker is set only when its colour differs,
// ignoring the top byte.
void TYarnArrangeForm::colourChanged(uint32_t colour) {
    change.Choose(colour);
    updating_ = true;
    if (hls->Color() != (colour & 0xFFFFFF)) hls->SetColor(colour);
    seH->setValue(hls->Hue());
    seL->setValue(hls->Lig());
    seS->setValue(hls->Sat());
    seC->setValue(255 - int(colour & 0xFF));
    seM->setValue(255 - int(colour >> 8 & 0xFF));
    seY->setValue(255 - int(colour >> 16 & 0xFF));
    cmy->SetColor(colour);
    updating_ = false;
    showPictures();
}

void TYarnArrangeForm::showPictures() {
    working->setPixmap(framed(change.Working()));
}

// Goes back to the image's average colour, the one the dialog opened with.
void TYarnArrangeForm::referenceClicked() {
    hls->SetColor(change.Average());
    colourChanged(change.Average());
}

// Page 0 is HLS and page 1 CMY; the button's caption names the page now shown.
void TYarnArrangeForm::togglePanel() {
    const bool toCmy = panels->currentIndex() == 0;
    panels->setCurrentIndex(toCmy ? 1 : 0);
    lbPanel->setText(toCmy ? cmyText_ : hlsText_);
}

// Only a press on the right picture is acted on, and the event is still passed on to the base
// class.
bool TYarnArrangeForm::eventFilter(QObject* o, QEvent* e) {
    if (o == reference && e->type() == QEvent::MouseButtonPress) referenceClicked();
    return QDialog::eventFilter(o, e);
}
