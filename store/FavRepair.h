// The record rules, and the repair of a damaged stored value.
#pragma once

#include "FavoriteItems.h"
#include "RegFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One break of the record rules: six fields; a 9-digit parent and a digits position; a type
// 0 to 5 and a positive id used once; no CR, LF or NUL in a path or alias (a '|' shows as a
// seventh field); every parent 0 or a group, no group inside itself; LastID not below any id.
struct TRuleBreak {
    int Index = -1;     // the record's index in the list; -1 for LastID
    std::string Record; // the record's text
    std::string What;   // what is wrong: "the type \"7\" is not 0 to 5"
};
// Every break in the records (by index) and LastID (last); empty when they keep the rules.
std::vector<TRuleBreak> CheckRecordRules(std::span<const std::string> records, std::int32_t lastID);
// One line for a break: record 3 (000000000|001|7|3|/p|p): the type "7" is not 0 to 5.
std::string DescribeRuleBreak(const TRuleBreak& rule);

struct TRepairOutcome {
    int Recovered = 0; // records put into the repaired collection, salvaged ones included
    int Salvaged = 0;  // of those, damaged records kept under a new id
    int Seen = 0;      // records found, recovered or dropped
    bool LastIDRead = false;
    int Kept() const noexcept { return Recovered - Salvaged; }
    int Dropped() const noexcept { return Seen - Recovered; }
};

// Mends records that break the rules into `into`: a record that keeps them keeps its id; one
// whose path and alias are intact (six fields, no line end or NUL) but whose other fields or
// id are damaged or taken is salvaged under a new id; the rest are dropped. Members of no
// group move to the top level, loops of groups are broken, positions made unique, and LastID
// is the greatest of lastID and every id.
TRepairOutcome RepairFavorites(std::span<const std::string> records, std::int32_t lastID,
                               TFavoriteItems& into);

// Recovers every record that can still be read from a damaged stored value into `into`:
// list entries of either length tag, or text that starts as a record does, mended as
// RepairFavorites mends them. LastID is the stored one when it can be read, never below the
// highest id.
TRepairOutcome RepairFavoriteStream(std::span<const std::uint8_t> bytes, TFavoriteItems& into);

// The greatest id a stored value has issued (TFavoriteItems::GreatestId), read as a repair
// reads it when it does not load; 0 for no bytes.
std::int32_t GreatestIdStored(std::span<const std::uint8_t> bytes);

// A registry file that damage (trailing NULs, garbage lines) keeps from parsing, read without
// its unreadable lines; `dropped` counts them. Raises ERegistryException when even that fails.
TRegDocument ParseDamagedRegFile(std::span<const std::uint8_t> bytes, int& dropped);
// Every value of that name in the live sections of the key, in file order: the copies a
// repair can choose from when the last one is damaged.
std::vector<TRegValue> ValueCopies(const TRegDocument& document, std::string_view keyName,
                                   std::string_view valueName);

// The command that repairs the stored value this process uses, for whoever reads a message
// about it: "favorites repair", with "--registry FILE" when that is not the default registry
// file (quoted for a shell when it must be).
std::string RepairCommand();
// "To recover what can still be read, run: " and the repair command.
std::string RepairHint();
