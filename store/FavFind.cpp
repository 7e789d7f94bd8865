/*
 * Builds a flat index of favorites and ranks them against a typed query. Index folds each
 * candidate's group captions, alias and file name, in that order, into one shared FChars array,
 * and FTexts records each candidate's slice of it. Each indexed character carries flags that mark
 * where the word and head bonuses apply. Find folds the query and drops every candidate that does
 * not hold it as a subsequence. It scores the rest with the Align table and sorts them by score,
 * text length, recent rank and menu order. Highlight reruns Align keeping every row, walks the
 * best match back and returns byte spans; until SetRecent is called every recent rank is -1.
 */
#include "FavFind.h"

#include "CodePage.h"
#include "FavoriteItems.h"
#include "Paths.h"
#include "RecordView.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Bonuses of the best match, ordered so that each outweighs all of the next ones a query of
// up to MaxQuery characters can collect.
constexpr std::size_t MaxQuery = 4000;
// Worked order: even 4000 run bonuses (4000) stay below one WordBonus (4096), and 4000 word
// bonuses (16,384,000) stay below one HeadBonus (16,777,216), so a higher tier always wins.
constexpr std::int64_t HeadBonus = std::int64_t{1} << 24;
constexpr std::int64_t WordBonus = std::int64_t{1} << 12;
constexpr std::int64_t RunBonus = 1;
constexpr std::int64_t NoMatch = -1;
// Marks cells that no match reaches; each transition checks that its source is above this value
// before adding to it.
constexpr std::int64_t Unreachable = std::numeric_limits<std::int64_t>::min() / 2;

// Only the first folded character of a source character carries these flags.
constexpr std::uint8_t CharWord = 1; // the start of a word
constexpr std::uint8_t CharHead = 2; // the first letter of the alias or of the file name

// Latin Extended-A (U+0100..U+017F) without accents; the digits stand for two letters.
constexpr std::string_view LatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi12JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo34"
    "RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// The asserts tie each table's length to the range of code points it is indexed by, so an index
// derived from a range check stays inside the table.
static_assert(LatinExtendedA.size() == 0x80);
// Latin-1 Supplement (U+00C0..U+00FF); '*' keeps the sign as it is.
constexpr std::string_view Latin1Letters =
    "AAAAAA5CEEEEIIIIDNOOOOO*OUUUUY67aaaaaa5ceeeeiiiidnooooo*ouuuuy6y";
static_assert(Latin1Letters.size() == 0x40);

// Appends what a character folds to: lower case, Latin letters without their accents.
void Fold(char32_t cp, std::u32string& out) {
    // Turns a table entry into its fold: each digit placeholder becomes the two letters its switch
    // case appends, and any other entry is lower-cased if it is an ASCII capital.
    const auto letters = [&](char c) {
        switch (c) {
        case '1':
            out += U"ij";
            return;
        case '2':
            out += U"ij";
            return;
        case '3':
            out += U"oe";
            return;
        case '4':
            out += U"oe";
            return;
        case '5':
            out += U"ae";
            return;
        case '6':
            out += U"th";
            return;
        case '7':
            out += U"ss";
            return;
        default:
            out += static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    };
    // ASCII is lower-cased directly; code points outside every handled range are appended
    // unchanged, so they match only themselves.
    if (cp < 0x80) {
        out += cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp;
    } else if (cp >= 0xC0 && cp <= 0xFF && Latin1Letters[cp - 0xC0] != '*') {
        letters(Latin1Letters[cp - 0xC0]);
    } else if (cp >= 0x100 && cp <= 0x17F) {
        letters(LatinExtendedA[cp - 0x100]);
    } else if ((cp >= 0x391 && cp <= 0x3A9) || (cp >= 0x410 && cp <= 0x42F)) {
        // For example U+0410 folds to U+0430.
        out += cp + 0x20; // Greek and Cyrillic capitals
    } else if (cp >= 0x400 && cp <= 0x40F) {
        // This block lies 0x50 below its lower-case forms, e.g. U+0401 folds to U+0451.
        out += cp + 0x50;
    } else {
        out += cp;
    }
}

// IsUpper and IsLower are used only to find camel-case word starts in Index; in Latin Extended-A
// they take even code points as capitals and odd ones as small letters.
bool IsUpper(char32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) ||
           (cp >= 0x100 && cp <= 0x17F && cp % 2 == 0) || (cp >= 0x391 && cp <= 0x3A9) ||
           (cp >= 0x400 && cp <= 0x42F);
}

bool IsLower(char32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 0xDF && cp <= 0xFF && cp != 0xF7) ||
           (cp >= 0x100 && cp <= 0x17F && cp % 2 == 1) || (cp >= 0x3B1 && cp <= 0x3C9) ||
           (cp >= 0x430 && cp <= 0x45F);
}

bool IsWordBreak(char32_t cp) {
    return cp == ' ' || cp == '_' || cp == '-' || cp == '.' || cp == '/' || cp == '\\' || cp == ':';
}

// Calls each(codePoint, offset, length) for the characters of the records' text.
template <class Each> void ForEachChar(std::string_view text, Each&& each) {
    // The offsets passed on are byte offsets into `text`, so Index adds the part's start to them.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // ASCII stands for itself in every code page the records can be in.
        const TRecordCharacter c =
            byte < 0x80 ? TRecordCharacter{byte, 1} : RecordCharacterAt(text, i);
        each(c.CodePoint, i, c.Length);
        i += c.Length;
    }
}

} // namespace

// Trace for "C:\Work\": end drops the trailing separator (8 to 7), begin stops after the '\' at 2,
// giving offset 3 and length 4; an empty path gives 0 and 0.
std::size_t FileNameOffset(std::string_view path, std::size_t* length) {
    std::size_t end = path.size();
    if (end > 0 && IsPathSeparator(path[end - 1]))
        --end;
    std::size_t begin = end;
    while (begin > 0 && !IsPathSeparator(path[begin - 1]))
        --begin;
    if (length)
        *length = end - begin;
    return begin;
}

// Spaces and tabs are dropped before folding. Truncating to MaxQuery folded characters keeps the
// bonus tiers strictly ordered.
std::u32string FoldQuery(std::string_view query) {
    std::u32string folded;
    ForEachChar(query, [&](char32_t cp, std::size_t, std::size_t) {
        if (cp != ' ' && cp != '\t')
            Fold(cp, folded);
    });
    if (folded.size() > MaxQuery)
        folded.resize(MaxQuery);
    return folded;
}

TFavoriteFinder::TFavoriteFinder(TFavoriteItems& items) {
    std::vector<std::string> groups;
    // The caption stack grows at each group and is popped in the second callback, so each favorite
    // copies the captions of the groups around it at that point of the walk.
    items.WalkTree(
        0,
        [&](const TRecordView& item, bool) {
            if (item.IsGroup()) {
                groups.push_back(ItemCaption(item.Text()));
                return;
            }
            FCandidates.push_back({item.Id(), item.Type(), std::string(item.Alias()),
                                   std::string(item.Path()), groups});
        },
        [&](const TRecordView&) { groups.pop_back(); });
    Index();
}

TFavoriteFinder::TFavoriteFinder(std::vector<TFindCandidate> candidates)
    : FCandidates(std::move(candidates)) {
    Index();
}

void TFavoriteFinder::Index() {
    FTexts.reserve(FCandidates.size());
    FChars.reserve(FCandidates.size() * 48);
    std::u32string folded;
    for (const TFindCandidate& candidate : FCandidates) {
        TText text;
        text.Begin = static_cast<std::uint32_t>(FChars.size());
        const auto add = [&](std::string_view part, TFindPart kind, std::size_t group,
                             std::size_t from, std::size_t to) {
            // previous and first reset for each part, so a part's first character is always a word
            // start and no camel or break test crosses from one part into the next.
            char32_t previous = 0;
            bool first = true;
            ForEachChar(part.substr(from, to - from), [&](char32_t cp, std::size_t offset,
                                                          std::size_t length) {
                std::uint8_t flags = 0;
                // Example: in "myUnit" the 'U' follows a lower-case 'y', so it starts a word.
                if (first || IsWordBreak(previous) || (IsLower(previous) && IsUpper(cp)))
                    flags |= CharWord;
                // Group captions never earn the head bonus; only the alias and the file name do.
                if (first && kind != TFindPart::Group)
                    flags |= CharHead;
                folded.clear();
                Fold(cp, folded);
                // A character folding to several letters adds one TChar for each, all sharing its
                // byte Offset and Length, so Highlight maps each back to the same source bytes.
                for (std::size_t k = 0; k < folded.size(); ++k)
                    FChars.push_back({folded[k], static_cast<std::uint8_t>(k == 0 ? flags : 0),
                                      static_cast<std::uint8_t>(kind),
                                      static_cast<std::uint16_t>(group),
                                      static_cast<std::uint32_t>(from + offset),
                                      static_cast<std::uint32_t>(length)});
                previous = cp;
                first = false;
            });
        };
        // Groups past UINT16_MAX are left out so that each group index fits TChar::Group.
        const std::size_t groups = std::min<std::size_t>(candidate.Groups.size(), UINT16_MAX);
        for (std::size_t g = 0; g < groups; ++g)
            add(candidate.Groups[g], TFindPart::Group, g, 0, candidate.Groups[g].size());
        add(candidate.Alias, TFindPart::Alias, 0, 0, candidate.Alias.size());
        std::size_t nameLength = 0;
        const std::size_t name = FileNameOffset(candidate.Path, &nameLength);
        // Only the file name is indexed, but adding `from` keeps offsets relative to the whole
        // Path, as TMatchedSpan expects.
        add(candidate.Path, TFindPart::FileName, 0, name, name + nameLength);
        text.Size = static_cast<std::uint32_t>(FChars.size() - text.Begin);
        FTexts.push_back(text);
    }
    // Every candidate starts without a recent rank.
    FRecentRank.assign(FCandidates.size(), -1);
}

void TFavoriteFinder::SetRecent(const std::vector<int>& ids) {
    FRecentRank.assign(FCandidates.size(), -1);
    std::vector<std::pair<int, int>> byId; // id, candidate
    byId.reserve(FCandidates.size());
    for (std::size_t i = 0; i < FCandidates.size(); ++i)
        byId.emplace_back(FCandidates[i].Id, static_cast<int>(i));
    // The sorted (id, index) pairs let each id find all candidates carrying it with one binary
    // search.
    std::sort(byId.begin(), byId.end());
    int rank = 0;
    for (const int id : ids) {
        // Pairing the id with INT_MIN lands on the first pair of that id.
        auto it = std::lower_bound(byId.begin(), byId.end(), std::pair{id, INT_MIN});
        bool placed = false;
        for (; it != byId.end() && it->first == id; ++it)
            if (FRecentRank[it->second] < 0) {
                FRecentRank[it->second] = rank;
                placed = true;
            }
        // Ranks advance only when a candidate was placed. With ids {7, 99, 3} and no candidate for
        // 99, id 7 gets rank 0 and id 3 rank 1; a repeated id places nothing and leaves no gap.
        if (placed)
            ++rank;
    }
}

namespace {

// One cell of the matching table: the best score of the query's first characters with the
// last of them at this character of the text.
struct TCell {
    std::int64_t Score = Unreachable;
    std::uint32_t From = 0; // where the query's character before lies, to walk the match back
    bool Word = false;      // counted as a word start: itself, or the run it continues from one
};

// The best score of the folded query over the text (Unreachable when it does not match). A
// run that starts at a word start counts as at the word start all along, so that "unit42"
// finds Unit42.pas before Unit2042.txt, whose "t" of ".txt" is a word start of its own. With
// `whole`, every row of the table is kept there, one after the other.
template <class TChars>
std::int64_t Align(const TChars* chars, std::size_t n, const std::u32string& query,
                   std::vector<TCell>* whole) {
    // Buffers are reused between calls on the same thread, so repeated scoring does not
    // reallocate.
    thread_local std::vector<TCell> previous, current;
    previous.assign(n, TCell{});
    current.assign(n, TCell{});
    for (std::size_t q = 0; q < query.size(); ++q) {
        // before is updated only after cell i is built, so a gap always comes from a strictly
        // earlier position.
        std::int64_t before = Unreachable; // the best of previous[0 .. i-1], at beforeAt
        std::uint32_t beforeAt = 0;
        for (std::size_t i = 0; i < n; ++i) {
            TCell cell;
            if (chars[i].Folded == query[q]) {
                const bool word = (chars[i].Flags & CharWord) != 0;
                const std::int64_t head = (chars[i].Flags & CharHead) ? HeadBonus : 0;
                // The first query character may start anywhere and scores only its own bonuses.
                if (q == 0)
                    cell = {head + (word ? WordBonus : 0), 0, word};
                else if (before > Unreachable)
                    cell = {before + head + (word ? WordBonus : 0), beforeAt, word};
                // Worked example: query "ab" on text "ab", 'a' head and word. Row 0 gives
                // 16,781,312. At 'b' the gap gives 16,781,312, but the run gives 16,781,312 + 1 +
                // 4096 (Word is inherited), so the run wins with 2^24 + 2·2^12 + 1.
                if (q > 0 && i > 0 && previous[i - 1].Score > Unreachable) {
                    const bool runWord = word || previous[i - 1].Word;
                    const std::int64_t run =
                        previous[i - 1].Score + RunBonus + head + (runWord ? WordBonus : 0);
                    if (run > cell.Score)
                        cell = {run, static_cast<std::uint32_t>(i - 1), runWord};
                }
            }
            if (q > 0 && previous[i].Score > before) {
                before = previous[i].Score;
                beforeAt = static_cast<std::uint32_t>(i);
            }
            current[i] = cell;
        }
        // After the swap, previous holds the row just built; rows go into `whole` in query order,
        // so row q starts at q·n.
        std::swap(previous, current);
        if (whole)
            whole->insert(whole->end(), previous.begin(), previous.end());
    }
    std::int64_t best = Unreachable;
    for (const TCell& cell : previous)
        best = std::max(best, cell.Score);
    return best;
}

} // namespace

std::int64_t TFavoriteFinder::Score(int candidate, const std::u32string& query) const {
    const TText text = FTexts[candidate];
    const TChar* chars = FChars.data() + text.Begin;
    const std::size_t n = text.Size;
    const std::size_t m = query.size();
    // Each query character needs its own text character, so a longer query cannot match.
    if (m > n)
        return NoMatch;
    // Most texts fail here, in one pass.
    std::size_t j = 0;
    // A greedy scan finds a subsequence whenever one exists, so failing it proves there is no
    // match without building the m·n table.
    for (std::size_t i = 0; i < n && j < m; ++i)
        if (chars[i].Folded == query[j])
            ++j;
    if (j < m)
        return NoMatch;
    const std::int64_t best = Align(chars, n, query, nullptr);
    // Every reachable score is a sum of non-negative bonuses, so any match scores at least 0,
    // apart from NoMatch.
    return best > Unreachable ? best : NoMatch;
}

std::vector<int> TFavoriteFinder::Find(std::string_view query, std::size_t limit,
                                       const std::vector<int>* among) const {
    const std::u32string folded = FoldQuery(query);
    std::vector<int> found;
    // An empty folded query lists recent favorites by rank, then the others in menu order.
    if (folded.empty()) {
        std::vector<std::pair<int, int>> recent; // rank, candidate
        for (std::size_t i = 0; i < FCandidates.size(); ++i)
            if (FRecentRank[i] >= 0)
                recent.emplace_back(FRecentRank[i], static_cast<int>(i));
        std::sort(recent.begin(), recent.end());
        if (recent.size() > RecentShown)
            recent.resize(RecentShown);
        std::vector<bool> listed(FCandidates.size());
        for (const auto& [rank, i] : recent) {
            found.push_back(i);
            listed[i] = true;
        }
        for (std::size_t i = 0; i < FCandidates.size() && found.size() < limit; ++i)
            if (!listed[i])
                found.push_back(static_cast<int>(i));
        // The recent entries alone may exceed a small limit, so the list is cut again here.
        if (found.size() > limit)
            found.resize(limit);
        return found;
    }

    struct TRanked {
        std::int64_t Score;
        std::uint32_t Length;
        int Recent;
        int Index;
        // Higher score first, then the shorter text, then the lower recent rank (INT_MAX puts
        // unused favorites last), then menu order; indexes are distinct, so the order is total.
        bool operator<(const TRanked& other) const {
            if (Score != other.Score)
                return Score > other.Score;
            if (Length != other.Length)
                return Length < other.Length;
            if (Recent != other.Recent)
                return Recent < other.Recent;
            return Index < other.Index;
        }
    };
    std::vector<TRanked> ranked;
    const auto tryOne = [&](int i) {
        const std::int64_t score = Score(i, folded);
        if (score >= 0)
            ranked.push_back(
                {score, FTexts[i].Size, FRecentRank[i] < 0 ? INT_MAX : FRecentRank[i], i});
    };
    if (among) {
        for (const int i : *among)
            if (i >= 0 && static_cast<std::size_t>(i) < FCandidates.size())
                tryOne(i);
    } else {
        for (std::size_t i = 0; i < FCandidates.size(); ++i)
            tryOne(static_cast<int>(i));
    }
    // When the limit is below the number of matches, only the top `limit` entries are put in
    // order.
    if (limit < ranked.size()) {
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(limit),
                          ranked.end());
        ranked.resize(limit);
    } else {
        std::sort(ranked.begin(), ranked.end());
    }
    found.reserve(ranked.size());
    for (const TRanked& r : ranked)
        found.push_back(r.Index);
    return found;
}

std::vector<TMatchedSpan> TFavoriteFinder::Highlight(int candidate, std::string_view query) const {
    const std::u32string folded = FoldQuery(query);
    if (candidate < 0 || static_cast<std::size_t>(candidate) >= FCandidates.size() ||
        folded.empty())
        return {};
    const TText text = FTexts[candidate];
    const TChar* chars = FChars.data() + text.Begin;
    const std::size_t n = text.Size;
    const std::size_t m = folded.size();
    if (m > n)
        return {};
    // The whole table this time, to walk the best match back.
    std::vector<TCell> table;
    table.reserve(m * n);
    if (Align(chars, n, folded, &table) <= Unreachable)
        return {};
    std::vector<std::size_t> at(m);
    // max_element returns the first of equal best cells, so ties resolve to the earliest end
    // position.
    const TCell* last = &table[(m - 1) * n];
    at[m - 1] = static_cast<std::size_t>(
        std::max_element(last, last + n,
                         [](const TCell& a, const TCell& b) { return a.Score < b.Score; }) -
        last);
    // Each cell's From gives the position of the query character before it, which rebuilds the
    // positions from last to first.
    for (std::size_t q = m - 1; q > 0; --q)
        at[q - 1] = table[q * n + at[q]].From;

    std::vector<TMatchedSpan> spans;
    for (const std::size_t i : at) {
        const TChar& c = chars[i];
        const TMatchedSpan span{static_cast<TFindPart>(c.Part), c.Group, c.Offset,
                                std::size_t{c.Offset} + c.Length};
        if (!spans.empty()) {
            TMatchedSpan& back = spans.back();
            // Spans join when they touch or share source bytes, as the folded letters of one
            // character do.
            if (back.Part == span.Part && back.Group == span.Group && back.End >= span.Begin) {
                back.End = std::max(back.End, span.End); // "ss" of one "ß" is one character
                continue;
            }
        }
        spans.push_back(span);
    }
    return spans;
}

bool TFavoriteFinder::Narrows(std::string_view before, std::string_view query) {
    const std::u32string a = FoldQuery(before);
    const std::u32string b = FoldQuery(query);
    std::size_t j = 0;
    for (std::size_t i = 0; i < b.size() && j < a.size(); ++i)
        if (b[i] == a[j])
            ++j;
    // A before whose folded form is a subsequence of the query's admits every text the query
    // matches, so the query's matches are a subset of before's; a before folded to MaxQuery
    // characters is never treated as narrowing.
    return j == a.size() && a.size() < MaxQuery;
}
