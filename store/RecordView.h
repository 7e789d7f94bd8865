// Item records: one line of six '|'-separated fields,
//   parent id (9 digits) | position (3 digits) | type | id | path | alias
// the helpers that read and write them, and a typed view of one. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Item type codes.
enum TFavItemType : int {
    fitProject = 0, // project (.dpr) or project group (.bpg)
    fitPackage = 1, // .dpk
    fitUnit = 2,    // .pas
    fitFile = 3,    // any other file
    fitFolder = 4,
    fitGroup = 5,
};

// The record that stands for the top level (id 0).
inline constexpr std::string_view RootRecord = "000000000|000|0|0||Favorites";
// Unit name carried by the store's assertion failures.
inline constexpr std::string_view FavUtilsUnitName = "FavUtils";

// Field `index` of text split at `separator`; empty when there is no such field.
std::string GetPart(std::string_view text, std::uint8_t index, char separator);
// Plain, optionally signed decimal digits that fit 32 bits; true and the value when the
// text is one, false (value unchanged) otherwise.
bool TryStrToInt(std::string_view s, std::int32_t& value) noexcept;
// A field read as GetIntPart reads it: 0 unless it is plain decimal that fits.
std::int32_t FieldInt(std::string_view field) noexcept;
// GetPart converted from decimal; 0 for an empty or non-numeric field.
std::int32_t GetIntPart(std::string_view text, std::uint8_t index, char separator);
// Decimal text of value, filled on the left with '0' to at least len characters.
std::string IntToStrLen(std::int32_t value, int len);
// Type code of a file by its extension: .DPR/.BPG 0, .DPK 1, .PAS 2, anything else 3.
int GetFileItemType(std::string_view fileName);
// True when the path names an existing folder.
bool FolderExists(const std::string& path);
// True when text is empty once blanks and control characters are trimmed from its ends.
bool IsBlank(std::string_view text) noexcept;
// Kind word of an item type for messages: "Project", "Library", "Unit", "File" or "Folder"
// for types 0 to 4; empty for any other type.
std::string KindWord(int itemType);
// Kind class of an item type: 0 for projects and packages, 1 for units and other files, 2 for
// folders and groups; -1 for any other code. The menu separates runs of different classes and
// the Edit dialog moves an item only past a neighbour of its class.
int KindClass(int itemType);
// True when both types lie in the same kind class (never for a code outside 0 to 5).
bool SameKindClass(int a, int b);
// What a record is shown by: its alias (field 5), or its path (field 4) when the alias holds
// nothing but blanks and control characters. A non-blank alias is taken untrimmed.
std::string ItemCaption(std::string_view record);

// The text after the record's last '|': the alias (field 5) of a well-formed record, and what
// ChangeAlias replaces also in a record whose path holds a '|'.
std::string RecordAlias(std::string_view record);
// The record with field 4 (the path) replaced: fields 0 to 3, the path, field 5.
std::string RecordWithPath(std::string_view record, std::string_view path);

// Asks the processor to fetch memory that is about to be read, where the compiler can.
inline void Prefetch(const void* p) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
// How many records ahead a walk over the records prefetches.
inline constexpr std::size_t PrefetchDistance = 8;

// The six fields of an item record, by name.
enum class TRecordField : int { Parent = 0, Position = 1, Type = 2, Id = 3, Path = 4, Alias = 5 };

// One item record read in place, without a copy: each field as GetPart gives it (empty when
// the record has no such field; the alias ends at a further '|'), each number as GetIntPart
// reads it. The record's text must outlive the view. Cheap enough for loops over every record:
// it holds two words, and each field is found when asked for, with no allocation.
class TRecordView {
public:
    explicit TRecordView(std::string_view record) noexcept : FText(record) {}

    std::string_view Text() const noexcept { return FText; }
    std::string_view Field(TRecordField field) const noexcept {
        // A plain loop: records are short, and a library search per separator costs more.
        std::size_t i = 0;
        for (int k = static_cast<int>(field); k > 0; ++i) {
            if (i == FText.size())
                return {};
            if (FText[i] == '|')
                --k;
        }
        std::size_t end = i;
        while (end < FText.size() && FText[end] != '|')
            ++end;
        return FText.substr(i, end - i);
    }
    std::int32_t Parent() const noexcept { return FieldInt(Field(TRecordField::Parent)); }
    std::int32_t Position() const noexcept { return FieldInt(Field(TRecordField::Position)); }
    std::int32_t Type() const noexcept { return FieldInt(Field(TRecordField::Type)); }
    std::int32_t Id() const noexcept { return FieldInt(Field(TRecordField::Id)); }
    std::string_view Path() const noexcept { return Field(TRecordField::Path); }
    std::string_view Alias() const noexcept { return Field(TRecordField::Alias); }
    bool IsGroup() const noexcept { return Type() == fitGroup; }

private:
    std::string_view FText;
};

