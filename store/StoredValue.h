// Store-internal: the stored value as a save finds it, and what a save does to replace it
// (keep the old value as a backup, write the new one with its lineage). Shared by the save
// and the fold of conflict copies.
#pragma once

#include "SaveReport.h"
#include "Registry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace storedvalue {

struct TStored {
    // The key as read; a write goes through it, so that it replaces only the version read.
    std::unique_ptr<TRegIniFile> Key;
    std::optional<TRegValue> Value;  // as stored; empty when missing
    std::vector<std::uint8_t> Bytes; // its binary data (empty for a value of another type)
    bool Binary = true;              // missing, or a binary value
    std::vector<std::uint64_t> Lineage; // as stored (none for a value an older build wrote)
    // Something is stored that a replacement would lose (an empty value holds nothing).
    bool Present() const { return Value && !(Binary && Bytes.empty()); }
};

// Reads the stored value of the key path, and its lineage.
TStored ReadStored(const std::string& keyPath);

TRegValue BinaryValue(std::string_view name, const std::vector<std::uint8_t>& bytes);

// Writes bytes as the stored value through stored.Key, with the lineage that follows the
// stored one (a fold gives the lineage it made); returns the lineage written. Raises
// ERegistryChanged when the file is no longer the version read.
std::vector<std::uint64_t> Store(TStored& stored, const std::vector<std::uint8_t>& bytes,
                                 const std::vector<std::uint64_t>* lineage = nullptr);

// The backups one save keeps. They stand only once the save stored its value: a save that
// fails changes nothing, so the backups it wrote go again, and none is thinned out.
class TSaveBackups {
public:
    TSaveBackups(const std::string& keyPath, TSaveReport& report)
        : FKeyPath(keyPath), FReport(report) {}
    ~TSaveBackups();
    TSaveBackups(const TSaveBackups&) = delete;
    TSaveBackups& operator=(const TSaveBackups&) = delete;

    // Keeps value as a backup and returns its file. When the value exists nowhere else, a
    // failed backup stops the save; otherwise it is reported and the save goes on
    // (returning "").
    std::string Keep(const TRegValue& value, bool required);
    // The save stored its value (or found nothing to change): its backups stand. Thinning
    // keeps the backups the stored lineage names.
    void Stored(std::span<const std::uint64_t> lineage);

private:
    std::string FKeyPath;
    TSaveReport& FReport;
    std::vector<std::string> FWritten;
    bool FStored = false;
};

// How many times a save or a fold reads and merges again when the file was replaced under it.
inline constexpr int ReplacedRetries = 100;

} // namespace storedvalue
