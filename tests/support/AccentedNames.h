// Names a user of a Western code page has (accents, an eszett, a space) in folders and files,
// and one character such a code page lacks. Written in UTF-8; a record holds them in the
// records' code page, ANSI on Windows.
#pragma once

#include "CodePage.h"
#include "Paths.h"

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
    {"Données", "café.pas"}, {"Müller Projekte", "Grüße.dpr"}, {"Straße", "Übung 1.dpk"}};
// Cyrillic, which a Western ANSI code page lacks; its first letter is the one named.
inline constexpr const char* OutsideTheCodePage = "Отчёт.pas";

inline std::u16string Utf16(std::string_view utf8) {
    const std::u8string text(utf8.begin(), utf8.end());
    return std::filesystem::path(text).u16string();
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

// Makes the file root/folder/file (UTF-8 names); its path as a record holds it.
inline std::string MakeNamedFile(const std::filesystem::path& root, std::string_view folder,
                                 std::string_view file) {
    std::filesystem::create_directories(root / Utf16(folder));
    std::ofstream(root / Utf16(folder) / Utf16(file)) << "unit";
    const std::string sep(1, NativeSeparator());
    return *RecordTextOfPath(root) + sep + RecordText(folder) + sep + RecordText(file);
}

} // namespace testsupport
