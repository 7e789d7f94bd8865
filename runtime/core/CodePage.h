// The records' 8-bit text. On Windows it is in the system's ANSI code page, as the add-in has
// always stored it; elsewhere it is UTF-8 when made here (and shows bytes from Windows as
// Windows-1252). These are the conversions that differ: to UTF-16 for display, from the
// system's wide text (command line, file names), and to the console.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The number of the code page the records' text is in: GetACP() on Windows, 65001 (UTF-8)
// elsewhere.
unsigned RecordCodePage();

// The text of bytes in the ANSI code page as UTF-16; nothing off Windows, or when the bytes do
// not read back as they are (a broken double-byte character).
std::optional<std::u16string> Utf16FromAnsi(std::string_view bytes);

// The first character of UTF-16 text that the records' code page cannot hold; nothing when it
// holds them all, as UTF-8 does off Windows. A pair of surrogates counts as one character.
std::optional<char32_t> UnstorableCharacter(std::u16string_view text);

// The text in the records' code page: ANSI on Windows, UTF-8 elsewhere. A character the code
// page cannot hold becomes '?': call UnstorableCharacter first where that must not happen.
std::string RecordTextFromUtf16(std::u16string_view text);

// The refusal of a character the records cannot hold, naming it by its code point (and as
// `shown`, its UTF-8, where the reader can show it) and naming the code page.
std::string UnstorableMessage(char32_t c, std::string_view shown = {});

// A path of the records as the file system takes it: on Windows read through the ANSI code
// page into the wide form, which every file function finds; elsewhere the bytes.
std::filesystem::path FileSystemPath(const std::string& path);
// A name from the file system in the records' code page; nothing when the code page cannot
// hold it (a record could not name that file).
std::optional<std::string> RecordTextOfPath(const std::filesystem::path& path);

// One character of the records' text: its code point and how many bytes it takes.
struct TRecordCharacter {
    char32_t CodePoint = 0;
    std::size_t Length = 1;
    bool operator==(const TRecordCharacter&) const = default;
};
// The character at byte `at` (< text.size()). On Windows read through the ANSI code page,
// where a lead byte of a double-byte code page (Japanese, Chinese, Korean) takes the next byte
// with it; elsewhere UTF-8 where the bytes form it, else one Windows-1252 character a byte, as
// a record written on Windows reads here. A byte that reads as nothing is U+FFFD.
TRecordCharacter RecordCharacterAt(std::string_view text, std::size_t at);
// The same in that code page on Windows (65001 is UTF-8); elsewhere as above.
TRecordCharacter RecordCharacterAt(std::string_view text, std::size_t at, unsigned codePage);
// The character at byte `at` of UTF-8 text; where the bytes form none, one Windows-1252
// character a byte.
TRecordCharacter Utf8CharacterAt(std::string_view text, std::size_t at);

// The records' text as UTF-8 (for JSON and other UTF-8 output): through the ANSI code page on
// Windows; elsewhere UTF-8 stays and any other byte is taken as Latin-1.
std::string Utf8FromRecordText(std::string_view bytes);

// Text in the records' code page as the console shows it: converted to the console's output
// code page on Windows when the program has a console with another one; as it is elsewhere.
std::string ConsoleText(std::string_view bytes);
// The same for a console of that output code page (0: no console).
std::string ConsoleText(std::string_view bytes, unsigned consoleCodePage);

// The program's arguments in the records' code page: on Windows read from the wide command
// line, so that a character the ANSI code page lacks is refused (raises Exception with
// UnstorableMessage) instead of arriving as '?'; elsewhere argv as it is.
std::vector<std::string> ProgramArguments(int argc, char** argv);
