#include "ui/common/fonts.h"

#include <QStringList>
#include <QWidget>

namespace kentra::ui {

void installFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    // Latin faces first so that Western texts keep their look; the Korean face fills in Hangul
    // and Hanja.
    const QStringList sans{"DejaVu Sans", "NanumGothic", "Noto Sans CJK KR", "Noto Sans CJK SC"};
    // Digits and the decimal point from a Latin face: in the Korean faces at interface size the
    // point of "0.5" reads like a comma.
    const QStringList korean{"DejaVu Sans", "NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR"};
    const QStringList chinese{"Noto Sans CJK SC", "WenQuanYi Zen Hei", "AR PL UMing CN", "NanumGothic",
                              "DejaVu Sans"};
    const QStringList serif{"DejaVu Serif", "NanumMyeongjo", "Noto Serif CJK KR"};
    for (const char* name : {"Microsoft Sans Serif", "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                             "Tahoma", "Arial", "Verdana", "Segoe UI", "System"})
        QFont::insertSubstitutions(QString::fromLatin1(name), sans);
    for (const char* name : {"Gulim", "GulimChe", "Dotum", "DotumChe", "Malgun Gothic",
                             "\xea\xb5\xb4\xeb\xa6\xbc", "\xeb\x8f\x8b\xec\x9b\x80"})
        QFont::insertSubstitutions(QString::fromUtf8(name), korean);
    for (const char* name : {"Batang", "BatangChe", "Gungsuh", "\xeb\xb0\x94\xed\x83\x95"})
        QFont::insertSubstitutions(QString::fromUtf8(name), serif + korean);
    for (const char* name : {"SimSun", "NSimSun", "SimHei", "Microsoft YaHei", "\xe5\xae\x8b\xe4\xbd\x93"})
        QFont::insertSubstitutions(QString::fromUtf8(name), chinese);
    for (const char* name : {"Times New Roman", "MS Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(name), serif);
    for (const char* name : {"Courier New", "Courier", "Fixedsys"})
        QFont::insertSubstitutions(QString::fromLatin1(name), {"DejaVu Sans Mono", "NanumGothicCoding"});
}

QFont interfaceFont(const QString& family) {
    QFont f(family);
    f.setPointSize(kInterfacePointSize);
    return f;
}

void applyInterfaceFont(QWidget* widget, const QString& family) {
    QFont f = widget->font();
    f.setFamily(family);
    f.setPointSize(kInterfacePointSize);
    widget->setFont(f);
}

} // namespace kentra::ui
