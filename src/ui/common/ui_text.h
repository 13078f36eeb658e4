#pragma once
// Conversions between the byte texts of core (language files, design texts, paths) and QString.
#include <QString>
#include <string>
#include <string_view>

namespace kentra::ui {

// Language texts are UTF-8; a text that is not decodes in the language's 8-bit code page
// (GB18030 for Chinese, CP949 otherwise).
QString languageText(std::string_view bytes, std::string_view language);

// Design texts: UTF-8 when well-formed, else the Korean code page of older files.
QString designText(std::string_view bytes);
// A typed text as the design file keeps it: bytes of the Korean code page.
std::string designBytes(const QString& text);

// File paths as the file system spells them.
QString pathText(const std::string& path);
std::string pathBytes(const QString& path);

// The file-name part of a path held as bytes ("C:\a\b.trc" and "/a/b.trc" both give "b.trc").
QString fileNamePart(std::string_view path);

} // namespace kentra::ui
