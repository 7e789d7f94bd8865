// Names a user of a Western code page has (accents, an eszett, a space) in folders and files,
// and one character such a code page lacks. Written in UTF-8; a record holds them in the
// records' code page, ANSI on Windows.
#pragma once

#include "CodePage.h"
#include "Paths.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

struct TAccentedName {
    const char* folder;
    const char* file;
};

inline constexpr TAccentedName AccentedNames[] = {
    {"Données", "café.pas"},
    {"Müller Projekte", "Grüße.dpr"},
    {"Straße", "Übung 1.dpk"},
};

// Cyrillic, which a Western ANSI code page cannot hold; its first character is named.
inline constexpr const char* OutsideTheCodePage = "Отчёт.pas";
inline constexpr char32_t OutsideTheCodePageCharacter = 0x041E;

inline std::u16string Utf16(std::string_view utf8) {
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = 0;
        const std::size_t len = DecodeUtf8(utf8, i, false, cp);
        if (len == 0)
            throw std::invalid_argument("not UTF-8");
        if (cp >= 0x10000) {
            text.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return text;
}

// UTF-8 text as a record holds it.
inline std::string RecordText(std::string_view utf8) {
    return RecordTextFromUtf16(Utf16(utf8));
}

// The Windows tests of accented names are written for ANSI code page 1252 (Windows-1252),
// which Wine takes from the locale en_US.UTF-8; elsewhere records are UTF-8.
inline void ExpectTheTestCodePage() {
#ifdef _WIN32
    ASSERT_EQ(RecordCodePage(), 1252u) << "run the Windows tests under en_US.UTF-8";
#else
    ASSERT_EQ(RecordCodePage(), 65001u);
#endif
}

// Makes the file root/folder/file (UTF-8 names) and returns its path as a record holds it.
inline std::string MakeNamedFile(const std::filesystem::path& root, std::string_view folder,
                                 std::string_view file) {
    const std::filesystem::path dir = root / Utf16(folder);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / Utf16(file)) << "unit";
    const std::string sep(1, NativeSeparator());
    return *RecordTextOfPath(root) + sep + RecordText(folder) + sep + RecordText(file);
}

inline std::string MakeAccentedFile(const std::filesystem::path& root, const TAccentedName& name) {
    return MakeNamedFile(root, name.folder, name.file);
}

} // namespace testsupport
