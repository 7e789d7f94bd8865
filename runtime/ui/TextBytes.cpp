#include "TextBytes.h"

#include "CodePage.h"
#include "Utf8.h"

namespace ui {

namespace {

constexpr char16_t KeptByteBase = 0xDC00;

bool IsKeptByte(char16_t unit) {
    return unit >= KeptByteBase + 0x80 && unit <= KeptByteBase + 0xFF;
}

// A kept byte is a lone surrogate: the same unit after a high surrogate ends a pair.
bool IsKeptByteAt(std::u16string_view units, std::size_t i) {
    return IsKeptByte(units[i]) && !(i > 0 && QChar::isHighSurrogate(units[i - 1]));
}

std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.constData()),
            static_cast<std::size_t>(text.size())};
}

} // namespace

QString QStringFromBytes(std::string_view bytes) {
    // Records in the ANSI code page (Windows) read through it; bytes it cannot read back are
    // kept one by one below.
    if (const std::optional<std::u16string> ansi = Utf16FromAnsi(bytes))
        return QString::fromStdU16String(*ansi);
    // Written unit by unit into a buffer of the largest size needed (one unit per byte at
    // most), not a string per character: grids fill thousands of cells through here.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype length = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            out[length++] = byte;
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(bytes, i, false, cp);
        if (len == 0) {
            out[length++] = static_cast<char16_t>(KeptByteBase + byte);
            ++i;
        } else if (QChar::requiresSurrogates(cp)) {
            out[length++] = QChar::highSurrogate(cp);
            out[length++] = QChar::lowSurrogate(cp);
            i += len;
        } else {
            out[length++] = static_cast<char16_t>(cp);
            i += len;
        }
    }
    text.truncate(length);
    return text;
}

std::string BytesFromQString(const QString& text) {
    // Runs of text go to the records' code page; kept bytes go back as they were.
    const std::u16string_view units = Units(text);
    std::string bytes;
    bytes.reserve(units.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i <= units.size(); ++i) {
        if (i < units.size() && !IsKeptByteAt(units, i))
            continue;
        bytes += RecordTextFromUtf16(units.substr(run, i - run));
        if (i < units.size())
            bytes.push_back(static_cast<char>(units[i] - KeptByteBase));
        run = i + 1;
    }
    return bytes;
}

QString UnstorableTextMessage(const QString& text) {
    // Kept bytes are stored as they came; only the rest must fit the code page.
    const std::u16string_view units = Units(text);
    std::u16string typed;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (!IsKeptByteAt(units, i))
            typed.push_back(units[i]);
    const std::optional<char32_t> c = UnstorableCharacter(typed);
    if (!c)
        return {};
    const char32_t shown[] = {*c, 0};
    return QString::fromStdString(UnstorableMessage(*c, QString::fromUcs4(shown, 1).toStdString()));
}

QString StorableText(const QString& text) {
    const std::u16string_view units = Units(text);
    QString kept;
    for (std::size_t i = 0, n = 0; i < units.size(); i += n) {
        CodePointAt(units, i, n);
        const std::u16string_view c = units.substr(i, n);
        if (IsKeptByteAt(units, i) || !UnstorableCharacter(c))
            kept.append(QStringView(c.data(), static_cast<qsizetype>(n)));
    }
    return kept;
}

QString ReadableText(const QString& text) {
    const std::u16string_view units = Units(text);
    QString readable = text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!IsKeptByteAt(units, i))
            continue;
        const char16_t byte = units[i] - KeptByteBase;
        // Every character of Windows-1252 is in the Basic Multilingual Plane.
        readable[static_cast<qsizetype>(i)] =
            QChar(static_cast<char16_t>(FromWindows1252(static_cast<unsigned char>(byte))));
    }
    return readable;
}

} // namespace ui
