/*
 * Converts text between UTF-8, UTF-16LE and single-byte encodings, with no shared state.
 * DecodeUtf8 is the one validator: Utf8FromBytes calls it with surrogates refused, and AppendUtf16
 * calls it with surrogates allowed. Where it returns 0, both take the byte as Latin-1, so the same
 * bytes give the same code points either way. DecodeUtf16 writes lone surrogates through
 * AppendUtf8 as three-byte sequences, which AppendUtf16 later turns back into the same unit.
 */
#include "Utf8.h"

// Picks the sequence length from the size of cp. For example, 0xE9 is below 0x800, so it becomes
// 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Everything from 0x10000 up takes four bytes. For example, 0x1F600 gives F0 9F 98 80.
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Expects i < s.size(), since the lead byte is read unchecked. The lead byte fixes the length; C0,
// C1 and F5 to FF are never lead bytes.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, bool surrogates, std::uint32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t len;
    // Narrower ranges for the second byte reject other sequences: overlong forms after E0 and F0,
    // surrogates after ED unless allowed, and anything above U+10FFFF after F4.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED && !surrogates)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // The size test comes first, so no byte past the end is read.
    if (i + len > s.size() || b(1) < lo || b(1) > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (b(k) < 0x80 || b(k) > 0xBF)
            return 0;
    // For example, E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (b(k) & 0x3F);
    return len;
}

char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units) {
    const char32_t c = text[i];
    units = 1;
    // A lead surrogate counts only when a trail surrogate follows within the text.
    if (c < 0xD800 || c >= 0xDC00 || i + 1 >= text.size() || text[i + 1] < 0xDC00 ||
        text[i + 1] >= 0xE000)
        return c;
    units = 2;
    // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
}

char32_t FromWindows1252(unsigned char byte) {
    // 0x80..0x9F; the rest is Latin-1.
    static constexpr char16_t High[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // Outside 0x80..0x9F the byte value is its own code point.
    return byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : byte;
}

// For example, a lone byte E9 is not UTF-8, so it becomes C3 A9. Output is at least as long as the
// input, hence the reserve.
std::string Utf8FromBytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(s, i, false, cp);
        if (len == 0) {
            AppendUtf8(out, static_cast<unsigned char>(s[i]));
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

void DecodeUtf16(std::span<const std::uint8_t> bytes, std::string& out) {
    out.clear();
    // An odd trailing byte is dropped; each unit is read low byte first.
    const std::size_t n = bytes.size() / 2;
    const auto unit = [&](std::size_t k) {
        return static_cast<std::uint32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    };
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t cp = unit(k);
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < n) {
            const std::uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            }
        }
        // A lone surrogate such as D800 is written as ED A0 80.
        AppendUtf8(out, cp);
    }
}

void AppendUtf16(std::vector<std::uint8_t>& out, std::string_view text) {
    // Every input byte gives at most two output bytes (a 4-byte sequence gives a surrogate
    // pair), so the room is made once and written through a pointer: a save writes a
    // registry file of megabytes through here, nearly all of it ASCII.
    const std::size_t start = out.size();
    // The text's size can only over-reserve, and the final resize trims the rest.
    out.resize(start + 2 * text.size());
    std::uint8_t* o = out.data() + start;
    const auto unit = [&o](std::uint32_t u) {
        *o++ = static_cast<std::uint8_t>(u & 0xFF);
        *o++ = static_cast<std::uint8_t>(u >> 8);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            unit(byte);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        // Surrogates are allowed here, so ED A0 80 from DecodeUtf16 goes back to unit D800.
        std::size_t len = DecodeUtf8(text, i, true, cp);
        if (len == 0) { // not UTF-8: the byte as Latin-1, as the reader takes it
            cp = byte;
            len = 1;
        }
        i += len;
        // For example, 0x1F600 becomes 0xF600, which is written as D83D then DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}
