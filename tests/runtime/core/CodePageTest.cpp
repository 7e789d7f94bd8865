// The records' code page: ANSI (here Windows-1252) on Windows, UTF-8 elsewhere.
#include "CodePage.h"
#include "AccentedNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace testsupport;

TEST(CodePage, RecordsHoldWhatTheCodePageHolds) {
    ExpectTheTestCodePage();
#ifdef _WIN32
    const bool ansi = true;
#else
    const bool ansi = false;
#endif
    const struct {
        const char* text;    // UTF-8
        std::string windows; // the record's bytes on Windows
        char32_t unstorable; // on Windows; 0 when the code page holds it all
    } cases[] = {
        {"plain", "plain", 0},
        {"café", "caf\xE9", 0},
        {"Grüße Übung",
         "Gr\xFC\xDF"
         "e \xDC"
         "bung",
         0},
        {"€ 5 – „so“", "\x80 5 \x96 \x84so\x93", 0},
        {"Отчёт", "", 0x041E},
        {"a\xF0\x9F\x98\x80", "", 0x1F600}, // a pair of surrogates is one character
        {"ok ж", "", 0x0436},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = Utf16(c.text);
        const std::optional<char32_t> unstorable = UnstorableCharacter(text);
        if (ansi && c.unstorable != 0) {
            EXPECT_EQ(unstorable, std::optional<char32_t>(c.unstorable));
            continue;
        }
        EXPECT_EQ(unstorable, std::nullopt);
        const std::string record = RecordTextFromUtf16(text);
        EXPECT_EQ(record, ansi ? c.windows : std::string(c.text));
        EXPECT_EQ(Utf8FromRecordText(record), c.text);
        EXPECT_EQ(Utf16FromAnsi(record), ansi ? std::optional(text) : std::nullopt);
    }
    // The console's code page: OEM 437 takes é as 0x82 and lacks €; UTF-8 takes both.
    const std::string record = RecordTextFromUtf16(Utf16("café €"));
    const struct {
        unsigned console;
        std::string windows;
    } consoles[] = {{0, record}, {RecordCodePage(), record}, {437, "caf\x82 ?"}, {65001, "café €"}};
    for (const auto& c : consoles)
        EXPECT_EQ(ConsoleText(record, c.console), ansi ? c.windows : record) << c.console;

    const std::string message = UnstorableMessage(0x041E, "О");
    EXPECT_NE(message.find("\"О\" (U+041E)"), std::string::npos) << message;
    EXPECT_NE(message.find("code page (" + std::to_string(RecordCodePage()) + ")"),
              std::string::npos)
        << message;
}
