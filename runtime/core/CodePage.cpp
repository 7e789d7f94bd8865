/*
 * Code shared by both platforms: reading one character of UTF-8 text, falling back to Windows-1252
 * a byte at a time, and the message that refuses a character the records' code page cannot hold.
 */
#include "CodePage.h"

#include "Utf8.h"

#include <cstdio>

TRecordCharacter Utf8CharacterAt(std::string_view text, std::size_t at) {
    std::uint32_t cp = 0;
    // A length of 0 means no valid sequence starts at `at`, so that single byte is read as
    // Windows-1252.
    if (const std::size_t length = DecodeUtf8(text, at, false, cp))
        return {cp, length};
    return {FromWindows1252(static_cast<unsigned char>(text[at])), 1};
}

std::string UnstorableMessage(char32_t c, std::string_view shown) {
    char code[16];
    // For example, U+00E9; a code point needs at most 10 characters, which fits the buffer.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    const std::string named =
        shown.empty() ? std::string(code) : "\"" + std::string(shown) + "\" (" + code + ")";
    return "The character " + named + " cannot be stored: favorites hold only the characters " +
           "of this system's code page (" + std::to_string(RecordCodePage()) + ").";
}
