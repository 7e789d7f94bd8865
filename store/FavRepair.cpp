// Recovery of the records of a damaged stored value.
#include "FavRecords.h"
#include "FavRepair.h"

#include "ComponentStream.h"

#include "Exception.h"
#include "FavBackup.h"
#include "FavConsts.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "StringList.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>

using favrecords::TRecord;

namespace {

// A word as a POSIX shell reads it back: as it is when it holds nothing the shell would take
// apart, else in single quotes.
std::string ShellWord(const std::string& word) {
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789/._-+:,@%=";
    if (!word.empty() && word.find_first_not_of(plain) == std::string::npos)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

enum : std::uint8_t { vaNull = 0x00, vaInt8 = 0x02, vaInt16 = 0x03, vaInt32 = 0x04 };
constexpr std::uint8_t vaString = 0x06, vaLString = 0x0C;

// Plain decimal digits that fit 32 bits.
// The record rules' digits: any count of them, leading zeros too, with a value that fits
// 32 bits. A stricter test here dropped records that the rules (and an earlier repair) keep.
bool IsNumber(std::string_view s) {
    std::int32_t value = 0;
    return favrecords::DigitsValue(s, value);
}

// Text with exactly the six fields of a record: fields 0 to 3 numbers, the type code 0 to 5.
bool IsRecordText(std::string_view text) {
    std::size_t start = 0;
    for (int k = 0; k < 5; ++k) {
        const std::size_t bar = text.find(favrecords::Sep, start);
        if (bar == std::string_view::npos)
            return false;
        const std::string_view field = text.substr(start, bar - start);
        if (k < 4 && !IsNumber(field))
            return false;
        if (k == 2 && std::stoi(std::string(field)) > fitGroup)
            return false;
        start = bar + 1;
    }
    return text.find(favrecords::Sep, start) == std::string_view::npos;
}

std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= std::uint32_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
    return v;
}

// The LastID property where it can still be read.
bool FindLastID(std::span<const std::uint8_t> bytes, std::int32_t& lastID) {
    static constexpr std::string_view Name = "\x06LastID";
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t at = text.find(Name); at != std::string_view::npos;
         at = text.find(Name, at + 1)) {
        const std::size_t tagAt = at + Name.size();
        if (tagAt >= bytes.size())
            return false;
        const std::uint8_t tag = bytes[tagAt];
        const int size = tag == vaInt8 ? 1 : tag == vaInt16 ? 2 : tag == vaInt32 ? 4 : 0;
        if (size == 0 || tagAt + 1 + static_cast<std::size_t>(size) > bytes.size())
            continue;
        const std::uint32_t v = LittleEndian(bytes, tagAt + 1, size);
        lastID = size == 1   ? static_cast<std::int8_t>(v)
                 : size == 2 ? static_cast<std::int16_t>(v)
                             : static_cast<std::int32_t>(v);
        return true;
    }
    return false;
}

} // namespace

TRepairOutcome RepairFavorites(std::span<const std::string> records, std::int32_t lastID,
                               TFavoriteItems& into) {
    constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
    TRepairOutcome outcome;
    outcome.Seen = static_cast<int>(records.size());
    // New ids go above every id a program may hold, damaged records' included.
    std::int32_t next = std::max(lastID, 0);
    std::int32_t lastPosition = 0;
    for (const std::string& text : records) {
        const TRecord r{std::string_view(text)};
        std::int32_t v = 0;
        if (r.Count() > 3 && favrecords::DigitsValue(r.Field(3), v))
            next = std::max(next, v);
        if (r.Count() > 1 && favrecords::DigitsValue(r.Field(1), v))
            lastPosition = std::max(lastPosition, v);
    }
    std::vector<TRecord> mended;
    std::unordered_set<std::int32_t> ids;
    for (const std::string& text : records) {
        TRecord r{std::string_view(text)};
        if (favrecords::RecordFault(text).empty() && ids.insert(r.Id()).second) {
            mended.push_back(std::move(r));
            continue;
        }
        // Salvaged when what finds and names the item is intact: its path and its alias.
        const std::string_view path = r.Field(4), alias = r.Field(5);
        if (r.Count() != TRecord::Fields || next == Most || (path.empty() && alias.empty()) ||
            (std::string(path) + std::string(alias)).find_first_of(std::string_view("\r\n\0", 3)) !=
                std::string::npos)
            continue;
        std::int32_t v = 0;
        if (r.Field(0).size() != 9 || !favrecords::DigitsValue(r.Field(0), v))
            r.SetParent(0);
        if (!favrecords::DigitsValue(r.Field(1), v))
            r.SetPosition(lastPosition == Most ? Most : lastPosition + 1);
        if (!favrecords::DigitsValue(r.Field(2), v) || v > fitGroup) {
            const std::string_view p = r.Field(4);
            const int type = p.empty()                               ? fitGroup
                             : p.find_last_of("/\\") == p.size() - 1 ? fitFolder
                                                                     : GetFileItemType(p);
            r.SetField(2, std::to_string(type));
        }
        r.SetField(3, std::to_string(++next));
        ids.insert(next);
        mended.push_back(std::move(r));
        ++outcome.Salvaged;
    }

    // Members of a group that is gone, and groups that only contain each other, move to the
    // top level.
    std::unordered_set<std::int32_t> groups;
    for (const TRecord& r : mended)
        if (r.Type() == fitGroup)
            groups.insert(r.Id());
    for (TRecord& r : mended)
        if (r.Parent() != 0 && !groups.count(r.Parent()))
            r.SetParent(0);
    favrecords::BreakParentLoops(mended,
                                 [](const std::vector<std::size_t>& loop) { return loop.front(); });
    favrecords::MakePositionsUnique(mended, [&](std::size_t a, std::size_t b) {
        return std::make_pair(mended[a].Position(), a) < std::make_pair(mended[b].Position(), b);
    });

    std::vector<std::string> lines;
    lines.reserve(mended.size());
    for (const TRecord& r : mended) {
        next = std::max(next, r.Id());
        lines.emplace_back(r.Text());
    }
    outcome.Recovered = static_cast<int>(lines.size());
    TStringList items(std::move(lines));
    items.Sort();
    into.SetItems(items);
    into.SetLastID(next);
    return outcome;
}

std::int32_t GreatestIdStored(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return 0;
    TFavoriteItems items;
    try {
        ReadFavoriteStream(bytes, items);
    } catch (const EReadError&) {
        RepairFavoriteStream(bytes, items);
    }
    return items.GreatestId();
}

TRepairOutcome RepairFavoriteStream(std::span<const std::uint8_t> bytes, TFavoriteItems& into) {
    const std::size_t n = bytes.size();
    const auto textAt = [&](std::size_t at, std::size_t len) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, len);
    };
    const auto plainEndFrom = [&](std::size_t at) {
        while (at < n && bytes[at] >= 0x20)
            ++at;
        return at;
    };
    // Where text that starts as a record does (nine digits and a '|') begins, from `at` on.
    const auto recordStart = [&](std::size_t at, std::size_t end) {
        end = std::min(end, n); // a look ahead near the end of the value stops at its end
        for (; at + 10 <= end; ++at) {
            if (bytes[at + 9] != favrecords::Sep ||
                (at > 0 && bytes[at - 1] >= '0' && bytes[at - 1] <= '9'))
                continue;
            if (IsNumber(textAt(at, 9)))
                return at;
        }
        return end;
    };

    std::vector<std::string> found;  // in the order of the value
    std::vector<char> covered(n, 0); // bytes of the entries taken or counted
    int unreadable = 0;
    const auto cover = [&](std::size_t from, std::size_t to) {
        std::fill(covered.begin() + static_cast<std::ptrdiff_t>(from),
                  covered.begin() + static_cast<std::ptrdiff_t>(to), 1);
    };
    // Where the last entry taken or counted ended; at first, where the list starts.
    static constexpr std::string_view ListHead = "\x0DItems.Strings\x01";
    std::size_t lastEnd = textAt(0, n).find(ListHead);
    lastEnd = lastEnd == std::string_view::npos ? n : lastEnd + ListHead.size();
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t tag = bytes[i];
        const std::size_t head = tag == vaString ? 2 : tag == vaLString ? 5 : 0;
        if (head != 0 && i + head <= n) {
            const std::size_t start = i + head;
            const std::size_t declared =
                tag == vaString ? bytes[i + 1] : LittleEndian(bytes, i + 1, 4);
            // Entries hold no control characters, and every tag is one: where the text
            // really ends when the length was damaged.
            const std::size_t plainEnd = plainEndFrom(start);
            const std::size_t plain = plainEnd - start;
            const bool declaredFits = declared <= plain;
            const auto isTag = [&](std::size_t at) {
                return at == n || bytes[at] == vaNull || bytes[at] == vaString ||
                       bytes[at] == vaLString;
            };
            // The next entry follows: its tag, or what is left of it (its text, a few bytes on).
            const std::size_t end = start + declared;
            const bool endsAtTag = declaredFits && isTag(end);
            const bool endsAtEntry =
                endsAtTag || (declaredFits && recordStart(end, std::min(n, end + 15)) <= end + 5);
            const std::size_t cut = recordStart(start + 1, plainEnd);
            std::size_t length = n; // none
            const std::string_view text = textAt(start, declared);
            // In the run of entries, text of six fields is a record for the mending to judge,
            // unless a record starts inside it.
            const auto sixFields = [&](std::size_t length) {
                const std::string_view t = textAt(start, length);
                return start + length <= cut &&
                       std::count(t.begin(), t.end(), favrecords::Sep) == 5;
            };
            if (endsAtTag && IsRecordText(text))
                length = declared;
            else if (cut == plainEnd && isTag(plainEnd) &&
                     (IsRecordText(textAt(start, plain)) || (i == lastEnd && sixFields(plain))))
                length = plain; // the length is wrong, the text whole
            else if (endsAtEntry && (IsRecordText(text) || (i == lastEnd && sixFields(declared))))
                length = declared;
            else if (IsRecordText(textAt(start, cut - start)))
                length = cut - start;
            else if (declaredFits && IsRecordText(text))
                length = declared;
            if (length != n) {
                found.emplace_back(textAt(start, length));
                cover(i, start + length);
                i = lastEnd = start + length;
                continue;
            }
            // A whole entry between entries that holds no record: a record lost.
            if (endsAtEntry && declared > 0 && i == lastEnd && end <= cut) {
                ++unreadable;
                cover(i, end);
                i = lastEnd = end;
                continue;
            }
        }
        // Text that starts as a record does, its entry's head lost.
        if (bytes[i] >= '0' && bytes[i] <= '9' && recordStart(i, i + 10) == i) {
            const std::size_t plainEnd = plainEndFrom(i);
            const std::size_t cut = recordStart(i + 1, plainEnd);
            if (IsRecordText(textAt(i, cut - i))) {
                found.emplace_back(textAt(i, cut - i));
                cover(i, cut);
                i = lastEnd = cut;
                continue;
            }
        }
        ++i;
    }
    // Text of records that nothing above took: each run of it counts as one record lost.
    std::int32_t issued = 0;
    for (std::size_t i = 0; i < n;) {
        if (covered[i] || bytes[i] < 0x20) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool bar = false;
        for (; end < n && !covered[end] && bytes[end] >= 0x20; ++end)
            bar = bar || bytes[end] == favrecords::Sep;
        unreadable += bar ? 1 : 0;
        // The id of a record cut short was issued all the same.
        const TRecord lost(textAt(i, end - i));
        std::int32_t id = 0;
        if (recordStart(i, i + 10) == i && lost.Count() > 4 &&
            favrecords::DigitsValue(lost.Field(3), id))
            issued = std::max(issued, id);
        i = end;
    }

    std::int32_t lastID = 0;
    const bool lastIDRead = FindLastID(bytes, lastID);
    TRepairOutcome outcome = RepairFavorites(found, std::max(lastID, issued), into);
    outcome.Seen += unreadable;
    outcome.LastIDRead = lastIDRead;
    return outcome;
}

std::string RepairCommand() {
    const std::string file = RegistryFileToName();
    return file.empty() ? "favorites repair"
                        : "favorites --registry " + ShellWord(file) + " repair";
}

std::string RepairHint() {
    return std::string(sRepairHint) + RepairCommand();
}

TRegDocument ParseDamagedRegFile(std::span<const std::uint8_t> bytes, int& dropped) {
    std::vector<std::uint8_t> text(bytes.begin(), bytes.end());
    const bool utf16 = text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE;
    const std::size_t unit = utf16 ? 2 : 1;
    dropped = 0;
    for (;;) {
        try {
            return ParseRegFile(text);
        } catch (const ERegFileParseError& e) {
            const std::size_t line = e.Line();
            if (line < 2) // the header is no damage this can mend
                throw;
            // That line goes, from the end of the line before it to its own end.
            std::size_t from = utf16 ? 2 : 0, seen = 1;
            for (std::size_t i = from; i + unit <= text.size() && seen < line; i += unit)
                if (text[i] == '\n' && (!utf16 || text[i + 1] == 0)) {
                    ++seen;
                    from = i + unit;
                }
            if (seen < line)
                throw;
            std::size_t to = from;
            while (to + unit <= text.size() && !(text[to] == '\n' && (!utf16 || text[to + 1] == 0)))
                to += unit;
            to = std::min(text.size(), to + unit);
            text.erase(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(to));
            ++dropped;
        }
    }
}

std::vector<TRegValue> ValueCopies(const TRegDocument& document, std::string_view keyName,
                                   std::string_view valueName) {
    std::vector<TRegValue> copies;
    for (const TRegKey& key : document.Keys) {
        if (!SameText(key.Name, keyName))
            continue;
        if (key.Deleted)
            copies.clear();
        for (const TRegValue& value : key.Values) {
            if (!SameText(value.Name, valueName))
                continue;
            if (value.Kind == TRegValueKind::Delete)
                copies.clear();
            else
                copies.push_back(value);
        }
    }
    return copies;
}

namespace {

// The bytes of a stored value of any type, as far as a repair can use them.
std::vector<std::uint8_t> ValueBytes(const TRegValue& value) {
    switch (value.Kind) {
    case TRegValueKind::String:
        return std::vector<std::uint8_t>(value.Text.begin(), value.Text.end());
    case TRegValueKind::DWord:
        return {static_cast<std::uint8_t>(value.Number), static_cast<std::uint8_t>(value.Number >> 8),
                static_cast<std::uint8_t>(value.Number >> 16),
                static_cast<std::uint8_t>(value.Number >> 24)};
    default:
        return value.Data;
    }
}

} // namespace

bool DecodesAsFavorites(const TRegValue& value, TFavoriteItems& items) {
    if (value.Kind != TRegValueKind::Binary || value.Data.empty())
        return false;
    try {
        ReadFavoriteStream(value.Data, items);
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

TSaveReport StoreCheckedValue(const std::vector<std::uint8_t>& bytes, const std::string& source,
                              TFavoriteItems& into) {
    const std::string keyPath = into.GetSection();
    // The value checked is the value replaced.
    const TRegistryLock lock(keyPath);
    if (bytes.empty())
        throw EValueRefused(source + " holds no bytes");
    try {
        ReadFavoriteStream(bytes, into);
    } catch (const EReadError& e) {
        throw EValueRefused(source + " cannot be read: " + e.Message());
    }
    const std::vector<TRuleBreak> breaks = CheckRecordRules(into.Items().Lines(), into.LastID());
    if (!breaks.empty())
        throw EValueRefused(source + " breaks the record rules: " +
                            DescribeRuleBreak(breaks.front()));
    // A value of another type holds no ids.
    const std::optional<TRegValue> stored = TRegIniFile(keyPath).ReadValue(std::string(sFavIdent));
    const std::int32_t floor =
        stored && stored->Kind == TRegValueKind::Binary && !stored->Data.empty()
            ? GreatestIdStored(stored->Data)
            : 0;
    if (floor <= into.LastID())
        return ReplaceStoredValue(keyPath, bytes);
    into.SetLastID(floor);
    return ReplaceStoredValue(keyPath, WriteFavoriteStream(into));
}

TRepairChoice ChooseRepairCopy(std::span<const TRegValue> copies, TFavoriteItems& repaired) {
    std::int32_t floor = 0;
    int chosen = -1, chosenRank = -1;
    TRepairChoice choice;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const std::vector<std::uint8_t> bytes = ValueBytes(copies[i]);
        if (bytes.empty())
            continue;
        TFavoriteItems items;
        TRepairOutcome got;
        int rank = 0;
        if (DecodesAsFavorites(copies[i], items)) {
            floor = std::max(floor, items.GreatestId()); // before a repair renumbers
            rank = CheckRecordRules(items.Items().Lines(), items.LastID()).empty() ? 2 : 1;
            if (rank == 1)
                got = RepairFavorites(items.Items().Lines(), items.LastID(), items);
            else
                got.Recovered = got.Seen = items.Items().Count();
        } else {
            got = RepairFavoriteStream(bytes, items);
            floor = std::max(floor, items.GreatestId());
        }
        if (rank > chosenRank ||
            (rank == chosenRank && (rank > 0 || got.Recovered >= choice.Outcome.Recovered))) {
            chosen = static_cast<int>(i);
            chosenRank = rank;
            choice.Outcome = got;
            repaired.Assign(items);
        }
    }
    const bool inUseSound = chosenRank == 2 && chosen + 1 == static_cast<int>(copies.size());
    if (chosen < 0 || (inUseSound && floor <= repaired.LastID()))
        return choice;
    // A whole value that keeps the rules is stored as it is, unless LastID must rise.
    choice.Bytes = ValueBytes(copies[static_cast<std::size_t>(chosen)]);
    if (chosenRank < 2 || floor > repaired.LastID()) {
        repaired.SetLastID(std::max(repaired.LastID(), floor));
        choice.Bytes = WriteFavoriteStream(repaired);
    }
    return choice;
}
