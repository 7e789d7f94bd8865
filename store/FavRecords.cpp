/*
 * Cuts favorites item records into fields, rewrites single fields, repairs record sets by index,
 * and checks raw record strings against the record rules. TRecord keeps the field starts and the
 * numbers TRecordView reads; SetField rebuilds the text and parses it again. Renumber,
 * MakePositionsUnique and BreakParentLoops work on a vector of TRecord through indices.
 * CheckRecordRules joins RecordFault, the id and parent tests and a report-only BreakParentLoops
 * into a list of breaks sorted by record, which DescribeRuleBreak turns into one line each.
 */
#include "FavRecords.h"
#include "FavRepair.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace favrecords {

// The parameter copy of other's FOwned lets this record own its own buffer instead of pointing
// into other's string.
TRecord& TRecord::operator=(const TRecord& other) {
    if (this != &other)
        Take(other, other.FOwned);
    return *this;
}

TRecord& TRecord::operator=(TRecord&& other) noexcept {
    if (this != &other)
        Take(other, std::move(other.FOwned));
    return *this;
}

void TRecord::Take(const TRecord& other, std::string owned) noexcept {
    FOwned = std::move(owned);
    FIsOwned = other.FIsOwned;
    // Owned text must be viewed through this record's own FOwned, since other's view points into
    // other's string; unowned text keeps sharing the outside text.
    FText = FIsOwned ? std::string_view(FOwned) : other.FText;
    FParsed = other.FParsed;
}

void TRecord::Parse() {
    TParsed& p = FParsed;
    p.Count = 1;
    p.Start[0] = 0;
    // Count stops at Fields, so further separators stay inside field 5: "1|2|3|4|5|6|7" gives
    // Count 6 and a last field of "6|7".
    for (std::size_t bar = FText.find(Sep); bar != std::string_view::npos && p.Count < Fields;
         bar = FText.find(Sep, bar + 1))
        p.Start[static_cast<std::size_t>(p.Count++)] = static_cast<std::uint32_t>(bar + 1);
    // The numbers come from TRecordView reading the whole text, not from the field starts found
    // above.
    const TRecordView view(FText);
    p.Parent = view.Parent();
    p.Position = view.Position();
    p.Type = view.Type();
    p.Id = view.Id();
}

void TRecord::SetField(int k, std::string_view value) {
    std::string text;
    text.reserve(FText.size() + value.size());
    // Missing fields are added as empty ones: SetField(3, "x") on "a|b" gives "a|b||x".
    for (int f = 0; f < std::max(Count(), k + 1); ++f) {
        if (f > 0)
            text += Sep;
        text += f == k ? value : Field(f);
    }
    // The record now owns its text, and Parse must run again because the field starts and numbers
    // have moved.
    FOwned = std::move(text);
    FText = FOwned;
    FIsOwned = true;
    Parse();
}

void TRecord::SetParent(std::int32_t parent) {
    SetField(0, IntToStrLen(parent, 9));
}

void TRecord::SetPosition(std::int32_t position) {
    SetField(1, IntToStrLen(position, 3));
}

void Renumber(std::vector<TRecord>& records, const std::vector<std::size_t>& all) {
    // A record without a position field keeps its text.
    std::vector<std::size_t> order;
    for (const std::size_t i : all)
        if (records[i].Count() > 1)
            order.push_back(i);
    // Equal neighbouring positions count as not increasing, so duplicates force a renumbering.
    bool increasing = true;
    for (std::size_t k = 1; k < order.size() && increasing; ++k)
        increasing = records[order[k - 1]].Position() < records[order[k]].Position();
    if (increasing)
        return;
    // Positions 4, 4, 7 become 0, 1, 2; only records whose position differs are rewritten, so the
    // others keep their text.
    for (std::size_t k = 0; k < order.size(); ++k)
        if (records[order[k]].Position() != static_cast<std::int32_t>(k))
            records[order[k]].SetPosition(static_cast<std::int32_t>(k));
}

void MakePositionsUnique(std::vector<TRecord>& records,
                         const std::function<bool(std::size_t, std::size_t)>& before) {
    std::unordered_map<std::int32_t, std::vector<std::size_t>> byParent;
    for (std::size_t i = 0; i < records.size(); ++i)
        byParent[records[i].Parent()].push_back(i);
    for (auto& [parent, children] : byParent) {
        // Renumber takes the order it is given as the order wanted, so the children are sorted
        // first.
        std::sort(children.begin(), children.end(), before);
        Renumber(records, children);
    }
}

void BreakParentLoops(std::vector<TRecord>& records,
                      const std::function<std::size_t(const std::vector<std::size_t>&)>& pick) {
    // The first group record of each id is the one its members belong to.
    std::unordered_map<std::int32_t, std::size_t> groups;
    // emplace keeps the first index when an id repeats.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].Type() == fitGroup)
            groups.emplace(records[i].Id(), i);
    // OnPath marks the chain being walked and Done marks groups whose chain was already followed,
    // so each group is walked at most once.
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(records.size(), Unseen);
    std::vector<std::size_t> path;
    for (std::size_t first = 0; first < records.size(); ++first) {
        // Only the first group record of an id starts a walk; a later record with the same id is
        // never reached through groups either.
        if (records[first].Type() != fitGroup || groups[records[first].Id()] != first)
            continue;
        path.clear();
        std::size_t at = first;
        bool loop = false;
        while (state[at] == Unseen) {
            state[at] = OnPath;
            path.push_back(at);
            const std::int32_t parent = records[at].Parent();
            const auto up = groups.find(parent);
            // The walk ends at the top level or at a parent that is no known group.
            if (parent == 0 || up == groups.end())
                break;
            at = up->second;
            // Only a return to a group on the current chain sets loop; reaching a Done group ends
            // the walk with loop false. With A's parent B and B's parent A, the path is A, B and
            // the walk comes back to A.
            loop = state[at] == OnPath;
        }
        if (loop) {
            // Members run from the point where the walk re-entered its chain, so groups that only
            // lead into the loop are left out; a group that is its own parent gives a one-member
            // loop.
            const std::vector<std::size_t> members(std::find(path.begin(), path.end(), at),
                                                   path.end());
            const std::size_t chosen = pick(members);
            // An index of records.size() or more leaves the loop unchanged.
            if (chosen < records.size())
                records[chosen].SetParent(0);
        }
        for (const std::size_t i : path)
            state[i] = Done;
    }
}

} // namespace favrecords

namespace favrecords {

bool DigitsValue(std::string_view text, std::int32_t& value) noexcept {
    // Signs, spaces and empty text are refused before the conversion.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return TryStrToInt(text, value);
}

std::string RecordFault(std::string_view record) {
    const auto quoted = [](std::string_view field) { return "\"" + std::string(field) + "\""; };
    // Separators are counted here because TRecord's Count stops at 6 and would hide extra fields.
    const std::size_t fields =
        static_cast<std::size_t>(std::count(record.begin(), record.end(), Sep)) + 1;
    if (fields != TRecord::Fields)
        return "it has " + std::to_string(fields) + " fields, not 6";
    const TRecord r(record);
    std::int32_t v = 0;
    if (r.Field(0).size() != 9 || !DigitsValue(r.Field(0), v))
        return "the parent " + quoted(r.Field(0)) + " is not 9 digits";
    if (!DigitsValue(r.Field(1), v))
        return "the position " + quoted(r.Field(1)) + " is not digits";
    if (!DigitsValue(r.Field(2), v) || v > fitGroup)
        return "the type " + quoted(r.Field(2)) + " is not 0 to 5";
    if (!DigitsValue(r.Field(3), v) || v == 0)
        return "the id " + quoted(r.Field(3)) + " is not a positive number";
    for (const int k : {4, 5}) {
        const std::string_view field = r.Field(k);
        // The explicit length of 3 puts NUL into the search set; the literal alone would end
        // before it.
        if (field.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            return std::string(k == 4 ? "the path" : "the alias") + " holds a line end or NUL";
    }
    return {};
}

} // namespace favrecords

using favrecords::TRecord;

std::vector<TRuleBreak> CheckRecordRules(std::span<const std::string> records,
                                         std::int32_t lastID) {
    std::vector<TRuleBreak> breaks;
    const auto add = [&](std::size_t i, std::string what) {
        breaks.push_back({static_cast<int>(i), records[i], std::move(what)});
    };
    // The records that keep the rules by themselves, and where they are in the list.
    std::vector<TRecord> sound;
    std::vector<std::size_t> at;
    std::unordered_map<std::int32_t, std::size_t> firstWithId;
    // The greatest id is taken before the duplicate test, so a duplicated id still counts in the
    // LastID check.
    std::int32_t greatest = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (std::string fault = favrecords::RecordFault(records[i]); !fault.empty()) {
            add(i, std::move(fault));
            continue;
        }
        TRecord r(records[i]);
        greatest = std::max(greatest, r.Id());
        // A second record with an id is reported with the 1-based number of the first one.
        if (const auto [first, fresh] = firstWithId.emplace(r.Id(), i); !fresh) {
            add(i, "the id " + std::to_string(r.Id()) + " is taken by record " +
                       std::to_string(first->second + 1));
            continue;
        }
        sound.push_back(std::move(r));
        at.push_back(i);
    }
    std::unordered_set<std::int32_t> groups;
    for (const TRecord& r : sound)
        if (r.Type() == fitGroup)
            groups.insert(r.Id());
    for (std::size_t k = 0; k < sound.size(); ++k)
        if (sound[k].Parent() != 0 && !groups.count(sound[k].Parent()))
            add(at[k],
                "its parent " + std::to_string(sound[k].Parent()) + " is not a group of the value");
    // Report-only pick: one break per loop, on its lowest index mapped back through at, and
    // sound.size() so no record is changed.
    favrecords::BreakParentLoops(sound, [&](const std::vector<std::size_t>& loop) {
        const std::size_t first = *std::min_element(loop.begin(), loop.end());
        add(at[first],
            "the group " + std::to_string(sound[first].Id()) + " holds itself through its members");
        return sound.size();
    });
    // A stable sort keeps the breaks of one record in the order they were found.
    std::stable_sort(breaks.begin(), breaks.end(),
                     [](const TRuleBreak& a, const TRuleBreak& b) { return a.Index < b.Index; });
    // The LastID break is added after the sort with Index -1, so it is always last.
    if (lastID < greatest)
        breaks.push_back({-1,
                          {},
                          "LastID " + std::to_string(lastID) + " is below the greatest id " +
                              std::to_string(greatest)});
    return breaks;
}

std::string DescribeRuleBreak(const TRuleBreak& rule) {
    if (rule.Index < 0)
        return rule.What;
    // Control characters shown, so that the line stays one line and whole.
    std::string text;
    for (const char c : rule.Record) {
        // A newline, 0x0A, is shown as "\x0A", keeping the description on one line.
        if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            text += "\\x";
            text += Hex[(c >> 4) & 0xF];
            text += Hex[c & 0xF];
        } else {
            text += c;
        }
    }
    // Index is stored 0-based and shown 1-based.
    return "record " + std::to_string(rule.Index + 1) + " (" + text + "): " + rule.What;
}
