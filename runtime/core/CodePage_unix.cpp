// Off Windows the records' text is UTF-8 and every character fits.
#include "CodePage.h"

#include "Utf8.h"

// 65001 is the code-page number for UTF-8, which is what the records hold here.
unsigned RecordCodePage() {
    return 65001;
}

std::optional<std::u16string> Utf16FromAnsi(std::string_view) {
    return std::nullopt;
}

// UTF-8 can hold every character, so nothing is ever refused.
std::optional<char32_t> UnstorableCharacter(std::u16string_view) {
    return std::nullopt;
}

std::string RecordTextFromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // CodePointAt sets `units` to the number of UTF-16 units the character took, so `i` moves past
    // a surrogate pair in one step.
    for (std::size_t i = 0, units = 0; i < text.size(); i += units) {
        char32_t c = CodePointAt(text, i, units);
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD; // a lone surrogate has no UTF-8
        AppendUtf8(out, c);
    }
    return out;
}

TRecordCharacter RecordCharacterAt(std::string_view text, std::size_t at) {
    return Utf8CharacterAt(text, at);
}

TRecordCharacter RecordCharacterAt(std::string_view text, std::size_t at, unsigned) {
    return RecordCharacterAt(text, at);
}

std::string Utf8FromRecordText(std::string_view bytes) {
    return Utf8FromBytes(bytes);
}

std::string ConsoleText(std::string_view bytes) {
    return std::string(bytes);
}

std::string ConsoleText(std::string_view bytes, unsigned) {
    return std::string(bytes);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // argv[0], the program name, is left out. With argc 0 the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path FileSystemPath(const std::string& path) {
    return std::filesystem::path(path);
}

// The bytes are kept as they are, so a name is never refused here.
std::optional<std::string> RecordTextOfPath(const std::filesystem::path& path) {
    return path.string();
}
