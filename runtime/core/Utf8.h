// UTF-8 encoding and decoding of single code points, of 8-bit text that may or may not be
// UTF-8 (records written on Windows hold 8-bit text), and of UTF-16LE (.reg files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Appends code point cp as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp);
// Decodes one UTF-8 sequence at `i`; returns its length, or 0 when the bytes there do not
// form one. Encoded surrogates are accepted only when `surrogates` is set: text from UTF-16
// keeps its unpaired surrogates that way, while 8-bit files never produce them.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, bool surrogates, std::uint32_t& cp);
// The code point at unit `i` of UTF-16 text, and in `units` how many units it takes: a pair of
// surrogates is one code point (2 units); any other unit, a lone surrogate too, stands for
// itself.
char32_t CodePointAt(std::u16string_view text, std::size_t i, std::size_t& units);
// A byte of Windows-1252 text as its code point; the five bytes it leaves undefined read as
// U+FFFD.
char32_t FromWindows1252(unsigned char byte);
// The bytes as UTF-8: kept where they form UTF-8, every other byte taken as Latin-1.
std::string Utf8FromBytes(std::string_view bytes);
// UTF-16LE units (an even number of bytes) to UTF-8, into `out`; unpaired surrogates are
// kept as they are.
void DecodeUtf16(std::span<const std::uint8_t> bytes, std::string& out);
// Appends the text as UTF-16LE; bytes that do not form UTF-8 are taken as Latin-1, as
// Utf8FromBytes takes them.
void AppendUtf16(std::vector<std::uint8_t>& out, std::string_view text);
