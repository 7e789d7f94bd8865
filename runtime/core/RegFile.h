// The registry editor's export format (.reg files) as a document: keys in file order, each
// holding typed values. Reads "Windows Registry Editor Version 5.00" (UTF-16LE with a
// byte-order mark, or 8-bit text) and "REGEDIT4" (8-bit text); writes what the Windows
// registry editor writes. Text is held as UTF-8; 8-bit files are read as UTF-8, with bytes
// that do not form UTF-8 taken as Latin-1.
#pragma once

#include "FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TRegFormat {
    Version5, // "Windows Registry Editor Version 5.00", written in UTF-16LE with BOM
    Regedit4, // "REGEDIT4", written in 8-bit text
};

enum class TRegValueKind {
    String, // "text"
    DWord,  // dword:0000002a
    Binary, // hex:01,02 (also read from hex(3):)
    Typed,  // hex(n):.. of any other registry type n
    Delete, // "name"=- : the value is to be removed
};

// Registry type codes the format names.
inline constexpr std::uint32_t RegTypeString = 1;
inline constexpr std::uint32_t RegTypeBinary = 3;
inline constexpr std::uint32_t RegTypeDWord = 4;

struct TRegValue {
    std::string Name; // empty for the default value, written '@'
    TRegValueKind Kind = TRegValueKind::String;
    std::string Text;               // String
    std::uint32_t Number = 0;       // DWord
    std::uint32_t RawType = 0;      // Typed: the registry type code
    std::vector<std::uint8_t> Data; // Binary and Typed

    bool operator==(const TRegValue&) const = default;
};

struct TRegKey {
    std::string Name;     // full path, e.g. "HKEY_CURRENT_USER\Favorites"
    bool Deleted = false; // written "[-NAME]": the key is to be removed; holds no values
    std::vector<TRegValue> Values;

    bool operator==(const TRegKey&) const = default;
};

class TRegDocument {
public:
    TRegFormat Format = TRegFormat::Version5;
    std::vector<TRegKey> Keys;

    // Same keys and values in the same order; the format is not compared.
    bool operator==(const TRegDocument& other) const { return Keys == other.Keys; }

    // The value as importing the file would leave it: sections of the same key merge, a
    // later definition wins, "[-KEY]" and "name"=- remove. Names ignore letter case.
    // Null when the value is missing.
    const TRegValue* FindValue(std::string_view keyName, std::string_view valueName) const;
    // True when importing the file would leave the key in place.
    bool HasKey(std::string_view keyName) const;
    // Appends a section for the key unless HasKey.
    void AddKey(std::string_view keyName);
    // Stores the value where FindValue finds it (keeping its place in the file and the
    // spelling of its name), else in the key's last live section, else in a new section at
    // the end.
    void SetValue(std::string_view keyName, TRegValue value);
};

// Parses a .reg file. Raises ERegistryException naming the line on anything it cannot read.
TRegDocument ParseRegFile(std::span<const std::uint8_t> bytes);
// The file's bytes: Version5 in UTF-16LE with BOM, Regedit4 as UTF-8; CRLF line ends, a
// blank line after each key, hex values wrapped below 80 columns as the registry editor does.
// Raises ERegistryException for a string or name that cannot be written on one line.
std::vector<std::uint8_t> WriteRegFile(const TRegDocument& document, TRegFormat format);

// The file's bytes with one value set as TRegDocument::SetValue sets it, every other byte as
// it was: other keys and values keep their text, encoding, order and comments. The changed or
// added lines are written in the file's own encoding and line ends. Empty bytes give a new
// file (Version5). Raises ERegistryException when the bytes do not parse.
std::vector<std::uint8_t> SetRegFileValue(std::span<const std::uint8_t> file,
                                          std::string_view keyName, const TRegValue& value);

// SetRegFileValue for several values of one key at once.
std::vector<std::uint8_t> SetRegFileValues(std::span<const std::uint8_t> file,
                                           std::string_view keyName,
                                           std::span<const TRegValue> values);
// The largest .reg file that is read: 64 MB. A larger one is refused rather than held.
inline constexpr std::uint64_t RegFileSizeLimit = 64ull << 20;

// Reads and parses a file; a missing file gives an empty document. Raises
// ERegistryException (naming the file) when it cannot be read or parsed, at once when it is
// no regular file (a folder, a named pipe, a device) or larger than RegFileSizeLimit.
// With `identity`, tells which version of the file was read (Exists false when there was none).
TRegDocument LoadRegFile(const std::string& path, TFileIdentity* identity = nullptr);
// The file's bytes, unparsed, read as LoadRegFile reads them (no odd file, no file over
// the limit); empty for a missing file. Raises ERegistryException naming the file.
std::vector<std::uint8_t> ReadRegFileBytes(const std::string& path);
// Writes the document in its own format atomically: a temporary file in the same folder,
// flushed to disk, renamed over the old one. Creates missing folders. A link is kept: the
// file it points to is replaced. On failure the old file stays whole and ERegistryException
// is raised; off Windows a file without write permission is refused, as Windows refuses to
// replace a read-only file.
void SaveRegFile(const std::string& path, const TRegDocument& document);
// SetRegFileValue on a file, saved as SaveRegFile saves; the file is read as LoadRegFile reads
// it. Returns the document now stored.
TRegDocument SaveRegFileValue(const std::string& path, std::string_view keyName,
                              const TRegValue& value);
// SaveRegFileValue for several values of one key, in one replace. With `expected`, the save
// is of that version of the file: when the file read, or the file in place just before the
// rename, is another version, nothing is saved and ERegistryChanged is raised.
TRegDocument SaveRegFileValues(const std::string& path, std::string_view keyName,
                               std::span<const TRegValue> values,
                               const TFileIdentity* expected = nullptr);
// The file name a save's temporary file of this name was made for: "<file>" for
// "<file>.<process>.<counter>.tmp", nothing for any other name.
std::optional<std::string_view> TempFileTarget(std::string_view name);
// Removes the temporary files that saves of `path` killed half-way left beside it (named
// "<file>.<process>.<counter>.tmp", as every save names them) and nothing else. Only for a
// caller that holds the file's lock, so that no save of it is under way.
void RemoveLeftoverTempFiles(const std::string& path);

namespace regfile_testing {
// Makes the readers take at most `bytes` bytes at a time (0: as many as fit), so that lines
// and line ends fall across reads.
void ReadInPiecesOf(std::size_t bytes);
// Makes the next file write of SaveRegFile fail (as on a full disk) after `bytes` bytes.
void FailNextWriteAfter(std::size_t bytes);
// Runs `action` in the next save off Windows that replaces a file only while it is unchanged
// (a save of the registry file), once its new file is complete, just before it replaces the
// old one: where another program would replace the file under the save.
void BeforeNextRename(std::function<void()> action);
} // namespace regfile_testing
