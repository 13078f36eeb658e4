/*
 * Converts between the byte texts core keeps and QString. Language and design texts are taken as
 * UTF-8 when well-formed and otherwise decoded through a code page. CodePageText values pass
 * through their UTF-8 form, and paths use Qt's file-name encoding.
 */
#include "ui/common/ui_text.h"

#include "core/io/codepage.h"

#include <QFile>

namespace kentra::ui {

QString languageText(std::string_view bytes, std::string_view language) {
    if (isValidUtf8(bytes)) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Only the exact language name "Chinese" selects GB18030; every other name, an empty one
    // included, falls back to CP949.
    const char* codepage = language == "Chinese" ? "GB18030" : "CP949";
    return QString::fromStdString(codepageToUtf8(bytes, codepage));
}

QString designText(std::string_view bytes) {
    return QString::fromStdString(designTextUtf8(bytes));
}

std::string designBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return utf8ToCodepage(std::string_view(utf8.constData(), size_t(utf8.size())), "CP949");
}

QString shownText(const CodePageText& text) {
    return QString::fromStdString(text.utf8());
}

CodePageText typedText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return CodePageText::fromUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
}

CodePageText editedText(const QString& text, const CodePageText& original) {
    // Compares decoded texts rather than bytes. A field the user left as shown returns original
    // itself instead of a re-encoded copy.
    return text == shownText(original) ? original : typedText(text);
}

QString pathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString fileNamePart(std::string_view path) {
    // With no separator the whole string is the name, and a path that ends in a separator gives an
    // empty name.
    const size_t cut = path.find_last_of("/\\");
    return designText(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

} // namespace kentra::ui
