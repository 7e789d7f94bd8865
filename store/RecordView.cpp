/*
 * Reads and builds '|'-separated item records in place. FieldView finds a field by counting
 * separators and returns a view into the text, and GetPart, GetIntPart, ItemCaption and
 * RecordWithPath all read through it, so a missing field reads as empty or 0. TryStrToInt accepts
 * only plain decimal that fits 32 bits. The other helpers map file extensions to type codes, and
 * type codes to kind words and kind classes.
 */
#include "RecordView.h"

#include "Paths.h"
#include "StringList.h"

#include <algorithm>
#include <limits>

namespace {

constexpr char Sep = '|';

// The text of field `index`: what GetPart returns, without a copy. A plain loop: records are
// short, and finding each separator by a library search costs more than looking at each byte.
std::string_view FieldView(std::string_view text, std::uint8_t index, char separator) noexcept {
    // i stops just past the index-th separator, and running off the end first means there is no
    // such field. For "a|b", index 1 gives i 2 and the view "b", while index 2 returns empty.
    std::size_t i = 0;
    for (unsigned k = 0; k < index; ++i) {
        if (i == text.size())
            return {};
        if (text[i] == separator)
            ++k;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != separator)
        ++end;
    return text.substr(i, end - i);
}

} // namespace

bool TryStrToInt(std::string_view s, std::int32_t& value) noexcept {
    std::size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    // An empty string or a lone sign is no number.
    if (i == s.size())
        return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        // The bound is INT32_MAX + 1 so that "-2147483648" can be read; its positive form is
        // rejected once the sign is applied. Checking after each digit keeps the int64 from
        // overflowing.
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::string GetPart(std::string_view text, std::uint8_t index, char separator) {
    return std::string(FieldView(text, index, separator));
}

std::int32_t GetIntPart(std::string_view text, std::uint8_t index, char separator) {
    return FieldInt(FieldView(text, index, separator));
}

std::int32_t FieldInt(std::string_view field) noexcept {
    std::int32_t v = 0;
    return TryStrToInt(field, v) ? v : 0;
}

std::string IntToStrLen(std::int32_t value, int len) {
    std::string s = std::to_string(value);
    // This only pads and never cuts: 42 with len 9 gives "000000042".
    if (static_cast<int>(s.size()) < len)
        s.insert(0, static_cast<std::size_t>(len) - s.size(), '0');
    return s;
}

int GetFileItemType(std::string_view fileName) {
    // The extension is upper-cased, so "main.pas" and "MAIN.PAS" both give fitUnit.
    const std::string ext = UpperCase(ExtractFileExt(fileName));
    if (ext == ".BPG" || ext == ".DPR")
        return fitProject;
    if (ext == ".DPK")
        return fitPackage;
    if (ext == ".PAS")
        return fitUnit;
    return fitFile;
}

bool FolderExists(const std::string& path) {
    return DirectoryExists(path);
}

bool IsBlank(std::string_view text) noexcept {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

std::string KindWord(int itemType) {
    static const char* const Words[] = {"Project", "Library", "Unit", "File", "Folder"};
    // Words has five entries, so fitGroup and any other code give an empty string.
    return itemType >= fitProject && itemType <= fitFolder ? Words[itemType] : std::string();
}

std::string RecordWithPath(std::string_view record, std::string_view path) {
    std::string changed;
    changed.reserve(record.size() + path.size());
    for (std::uint8_t f = 0; f < 4; ++f) {
        changed += FieldView(record, f, Sep);
        changed += Sep;
    }
    changed += path;
    changed += Sep;
    changed += FieldView(record, 5, Sep);
    return changed;
}

int KindClass(int itemType) {
    // Integer division pairs the codes: 0 and 1 give 0, 2 and 3 give 1, 4 and 5 give 2.
    return itemType >= fitProject && itemType <= fitGroup ? itemType / 2 : -1;
}

bool SameKindClass(int a, int b) {
    // Testing only a for -1 is enough, because an equal b is then non-negative too.
    return KindClass(a) >= 0 && KindClass(a) == KindClass(b);
}

std::string ItemCaption(std::string_view record) {
    const std::string_view alias = FieldView(record, 5, Sep);
    return std::string(IsBlank(alias) ? FieldView(record, 4, Sep) : alias);
}

std::string RecordAlias(std::string_view record) {
    const std::size_t bar = record.rfind(Sep);
    // A record with no '|' is returned whole.
    return std::string(bar == std::string_view::npos ? record : record.substr(bar + 1));
}
