#pragma once
// Conversions between the byte texts of core (language files, design texts, paths) and QString.
#include <QString>
#include <string>
#include <string_view>

#include "core/io/codepage.h"

namespace kentra::ui {

// Language texts are UTF-8; a text that is not decodes in the language's 8-bit code page
// (GB18030 for Chinese, CP949 otherwise).
QString languageText(std::string_view bytes, std::string_view language);

// Byte texts that may be UTF-8 or the Korean code page (file names saved in a design, colour
// library texts): UTF-8 when well-formed, else decoded from the code page.
QString designText(std::string_view bytes);
// A typed text as the colour files keep it: bytes of the Korean code page.
std::string designBytes(const QString& text);

// A text the design, yarn and cost files keep in their code page, as the windows show it.
QString shownText(const CodePageText& text);
// A typed text as those files keep it; characters the code page lacks become '?'.
CodePageText typedText(const QString& text);
// The edited text, or the original itself when the edit shows the same text: an unchanged
// field keeps the exact bytes it was loaded with.
CodePageText editedText(const QString& text, const CodePageText& original);

// File paths as the file system spells them.
QString pathText(const std::string& path);
std::string pathBytes(const QString& path);

// The file-name part of a path held as bytes ("C:\a\b.trc" and "/a/b.trc" both give "b.trc").
QString fileNamePart(std::string_view path);

} // namespace kentra::ui
