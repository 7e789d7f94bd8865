// The record rules, and the repair of a damaged stored value.
#pragma once

#include "Exception.h"
#include "FavoriteItems.h"
#include "SaveReport.h"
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

// Bytes offered as the stored value were refused; the message says why.
class EValueRefused : public Exception {
public:
    using Exception::Exception;
};

// True when the value is a binary value that loads; the collection is then filled.
bool DecodesAsFavorites(const TRegValue& value, TFavoriteItems& items);

// Under the registry lock, stores bytes that decode and keep the record rules, with LastID
// raised to the greatest id the stored value has issued, so that no id is issued twice.
// `source` names where the bytes came from, at the start of a refusal (EValueRefused); `into`
// gets what is stored.
TSaveReport StoreCheckedValue(const std::vector<std::uint8_t>& bytes, const std::string& source,
                              TFavoriteItems& into);

// The copy of a stored value a repair keeps: the last whole one that keeps the rules, else
// the last whole one, else the one that gives the most records. Ids issued by any copy are
// not issued again.
struct TRepairChoice {
    std::vector<std::uint8_t> Bytes; // the value to store; empty when nothing needs repair
    TRepairOutcome Outcome;          // what the copy kept gave
};
// `copies` in file order, the one in use last; `repaired` gets the records of the copy kept.
TRepairChoice ChooseRepairCopy(std::span<const TRegValue> copies, TFavoriteItems& repaired);

// The command that repairs the stored value this process uses, for whoever reads a message
// about it: "favorites repair", with "--registry FILE" when that is not the default registry
// file (quoted for a shell when it must be).
std::string RepairCommand();
// "To recover what can still be read, run: " and the repair command.
std::string RepairHint();
