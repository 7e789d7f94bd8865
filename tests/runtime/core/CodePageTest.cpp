// The records' code page: ANSI (here Windows-1252) on Windows, UTF-8 elsewhere.
#include "CodePage.h"
#include "AccentedNames.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace testsupport;

TEST(CodePage, RecordsHoldWhatTheCodePageHolds) {
    ExpectTheTestCodePage();
    const bool ansi = RecordCodePage() != 65001;
    const struct {
        const char* text;    // UTF-8
        std::string windows; // the record's bytes on Windows
        char32_t unstorable; // on Windows; 0 when the code page holds it all
    } cases[] = {
        {"Grüße, café",
         "Gr\xFC\xDF"
         "e, caf\xE9",
         0},
        {"€ 5 – „so“", "\x80 5 \x96 \x84so\x93", 0},
        {"ok Отчёт", "", 0x041E},
        {"a\xF0\x9F\x98\x80", "", 0x1F600}, // a pair of surrogates is one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = Utf16(c.text);
        EXPECT_EQ(UnstorableCharacter(text).value_or(0), ansi ? c.unstorable : 0);
        if (ansi && c.unstorable != 0)
            continue;
        const std::string record = RecordTextFromUtf16(text);
        EXPECT_EQ(record, ansi ? c.windows : std::string(c.text));
        EXPECT_EQ(Utf8FromRecordText(record), c.text);
        EXPECT_EQ(Utf16FromAnsi(record), ansi ? std::optional(text) : std::nullopt);
    }
    // The console's code page: OEM 437 takes é as 0x82 and lacks €; UTF-8 takes both.
    const std::string record = RecordText("café €");
    for (const auto& [console, windows] :
         {std::pair<unsigned, std::string>{0, record}, {437, "caf\x82 ?"}, {65001, "café €"}})
        EXPECT_EQ(ConsoleText(record, console), ansi ? windows : record) << console;
    EXPECT_NE(UnstorableMessage(0x041E, "О").find("\"О\" (U+041E)"), std::string::npos);
}

std::ostream& operator<<(std::ostream& out, const TRecordCharacter& c) {
    return out << "U+" << std::hex << static_cast<std::uint32_t>(c.CodePoint) << std::dec << '/'
               << c.Length;
}

TEST(CodePage, RecordTextReadsACharacterAtATime) {
    using Chars = std::vector<TRecordCharacter>;
    // codePage 0: the system's, through the overload without one.
    const auto read = [](std::string_view text, unsigned codePage) {
        Chars chars;
        for (std::size_t at = 0; at < text.size(); at += chars.back().Length)
            chars.push_back(codePage ? RecordCharacterAt(text, at, codePage)
                                     : RecordCharacterAt(text, at));
        return chars;
    };
    const bool ansi = RecordCodePage() != 65001;
    const struct {
        unsigned codePage;
        std::string_view text;
        Chars windows, elsewhere;
    } cases[] = {
        {0, "a\xC3\xA9", {{'a', 1}, {0xC3, 1}, {0xA9, 1}}, {{'a', 1}, {0xE9, 2}}},
        {0,
         "\x80\x81\xE9",
         {{0x20AC, 1}, {0x81, 1}, {0xE9, 1}},
         {{0x20AC, 1}, {0xFFFD, 1}, {0xE9, 1}}},
        // Cyrillic "Аб": a capital, a small letter.
        {1251, "\xC0\xE1", {{0x410, 1}, {0x431, 1}}, {{0xC0, 1}, {0xE1, 1}}},
        // Shift JIS: "ソ" ends in the byte of '\', "あ" follows 'a', a lead byte ends the text.
        {932,
         "\x83\x5C"
         "a\x82\xA0\x83",
         {{0x30BD, 2}, {'a', 1}, {0x3042, 2}, {0xFFFD, 1}},
         {{0x192, 1}, {'\\', 1}, {'a', 1}, {0x201A, 1}, {0xA0, 1}, {0x192, 1}}},
        {65001, "\xC3\xA9\xE9", {{0xE9, 2}, {0xE9, 1}}, {{0xE9, 2}, {0xE9, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(read(c.text, c.codePage), ansi ? c.windows : c.elsewhere);
    }
}
