// The records' code page: ANSI (here Windows-1252) on Windows, UTF-8 elsewhere.
#include "CodePage.h"
#include "AccentedNames.h"

#include <gtest/gtest.h>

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
