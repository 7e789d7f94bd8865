// On Windows the records' text is in the system's ANSI code page, the one the add-in has always
// stored it in; the system's own text (command line, file names, the console) is converted
// from and to it here.
#include "CodePage.h"

#include "Exception.h"
#include "Utf8.h"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <array>
#include <bitset>
#include <memory>

namespace {

const wchar_t* Wide(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

std::u16string ToUtf16(unsigned codePage, std::string_view bytes, DWORD flags) {
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(n), u'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), size,
                            reinterpret_cast<wchar_t*>(text.data()), n);
    return text;
}

// The text in the code page; `lost` tells whether a character had no place in it.
std::string FromUtf16(unsigned codePage, std::u16string_view text, bool* lost = nullptr) {
    if (lost)
        *lost = false;
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    // UTF-8 takes neither flag nor default-character answer.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, flags, Wide(text), size, nullptr, 0, nullptr,
                                      utf8 ? nullptr : &usedDefault);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, flags, Wide(text), size, bytes.data(), n, nullptr, nullptr);
    if (lost)
        *lost = usedDefault != FALSE;
    return bytes;
}

// How the bytes of a code page read: which bytes lead a double-byte character, and what each
// of the others is on its own.
struct TByteTable {
    unsigned CodePage = 0;
    std::bitset<256> Lead;
    std::array<char16_t, 256> Single{};
};

TByteTable MakeByteTable(unsigned codePage) {
    TByteTable table;
    table.CodePage = codePage;
    for (unsigned b = 0; b < 256; ++b) {
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(b))) {
            table.Lead.set(b);
            continue;
        }
        const char byte = static_cast<char>(b);
        wchar_t unit = 0;
        const bool read =
            MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) == 1;
        table.Single[b] = read ? static_cast<char16_t>(unit) : u'\xFFFD';
    }
    return table;
}

// The system's table, made once: the finder reads every character of every favorite.
const TByteTable& AnsiByteTable() {
    static const TByteTable table = MakeByteTable(GetACP());
    return table;
}

// The character at byte `at` (0x80 or above) of text in the table's code page.
TRecordCharacter CharacterAt(const TByteTable& table, std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!table.Lead[byte])
        return {table.Single[byte], 1};
    wchar_t units[2] = {};
    if (at + 1 < text.size() && MultiByteToWideChar(table.CodePage, MB_ERR_INVALID_CHARS,
                                                    text.data() + at, 2, units, 2) == 1)
        return {static_cast<char16_t>(units[0]), 2};
    return {U'\xFFFD', 1}; // a lead byte without its trail byte
}

} // namespace

unsigned RecordCodePage() {
    return GetACP();
}

std::optional<std::u16string> Utf16FromAnsi(std::string_view bytes) {
    std::u16string text = ToUtf16(CP_ACP, bytes, MB_ERR_INVALID_CHARS);
    if (text.empty() != bytes.empty() || FromUtf16(CP_ACP, text) != bytes)
        return std::nullopt;
    return text;
}

std::optional<char32_t> UnstorableCharacter(std::u16string_view text) {
    bool lost = false;
    FromUtf16(CP_ACP, text, &lost);
    if (!lost)
        return std::nullopt;
    // Character by character only once something was lost.
    for (std::size_t i = 0, units = 0; i < text.size(); i += units) {
        const char32_t c = CodePointAt(text, i, units);
        FromUtf16(CP_ACP, text.substr(i, units), &lost);
        if (lost)
            return c;
    }
    return std::nullopt;
}

std::string RecordTextFromUtf16(std::u16string_view text) {
    return FromUtf16(CP_ACP, text);
}

std::filesystem::path FileSystemPath(const std::string& path) {
    return std::filesystem::path(ToUtf16(CP_ACP, path, 0));
}

std::optional<std::string> RecordTextOfPath(const std::filesystem::path& path) {
    const std::u16string name = path.u16string();
    if (UnstorableCharacter(name))
        return std::nullopt;
    return RecordTextFromUtf16(name);
}

TRecordCharacter RecordCharacterAt(std::string_view text, std::size_t at) {
    return RecordCharacterAt(text, at, AnsiByteTable().CodePage);
}

TRecordCharacter RecordCharacterAt(std::string_view text, std::size_t at, unsigned codePage) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80)
        return {byte, 1};
    if (codePage == CP_UTF8)
        return Utf8CharacterAt(text, at);
    // Another code page's table is made for the one call: only tests ask for one.
    const TByteTable& table = AnsiByteTable();
    return table.CodePage == codePage ? CharacterAt(table, text, at)
                                      : CharacterAt(MakeByteTable(codePage), text, at);
}

std::string Utf8FromRecordText(std::string_view bytes) {
    return FromUtf16(CP_UTF8, ToUtf16(CP_ACP, bytes, 0));
}

std::string ConsoleText(std::string_view bytes) {
    return ConsoleText(bytes, GetConsoleOutputCP());
}

std::string ConsoleText(std::string_view bytes, unsigned console) {
    // No console (output to a file or pipe of a program without one) or the same code page:
    // the bytes stay.
    if (console == 0 || console == GetACP())
        return std::string(bytes);
    return FromUtf16(console, ToUtf16(CP_ACP, bytes, 0));
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    // Without the wide line the C runtime's own reading is all there is.
    if (!wide || count != argc)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        const std::u16string_view arg(reinterpret_cast<const char16_t*>(wide.get()[i]));
        if (const std::optional<char32_t> c = UnstorableCharacter(arg))
            throw Exception(UnstorableMessage(*c));
        args.push_back(RecordTextFromUtf16(arg));
    }
    return args;
}
