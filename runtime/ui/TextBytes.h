// Texts of the component runtime are byte strings in the records' code page: the ANSI code page
// on Windows; off Windows UTF-8 when made here, ANSI (Windows-1252) when written on Windows.
// These conversions keep every byte, whatever the encoding.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ui {

// The ANSI code page's text on Windows; elsewhere UTF-8 where the bytes form it. Any other
// byte b becomes the lone surrogate U+DC00 + b.
QString QStringFromBytes(std::string_view bytes);
// The inverse of QStringFromBytes: BytesFromQString(QStringFromBytes(b)) == b for any b.
std::string BytesFromQString(const QString& text);
// The refusal of text that the records' code page cannot hold (on Windows a character outside
// the ANSI code page), naming its first such character; empty when the text fits.
QString UnstorableTextMessage(const QString& text);
// The text without the characters that the records' code page cannot hold.
QString StorableText(const QString& text);
// The text as a person should read it: kept bytes shown as their Windows-1252 characters.
QString ReadableText(const QString& text);

} // namespace ui
