// Finding a favorite by typing a few of its letters: the matcher and the order that the
// Find Favorite picker and the favorites tool share.
//
// A query matches a favorite when its characters, spaces aside, appear in order in the
// favorite's group path, alias and file name, taken together in that order. Letter case and
// the accents of Latin letters do not count ("cafe" finds "Café", "strasse" "Straße").
// Best first: matches that take in the first letter of the alias or of the file name, then
// matches at word starts, then consecutive runs, then shorter texts, then the favorites used
// most recently, then menu order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class TFavoriteItems;

// A favorite as the finder sees it. Texts are bytes as stored, read as RecordCharacterAt reads
// them: in the ANSI code page on Windows; elsewhere UTF-8, or Windows-1252 where written on
// Windows.
struct TFindCandidate {
    int Id = 0;
    int Type = 0;
    std::string Alias;
    std::string Path;
    std::vector<std::string> Groups; // the captions of its groups, outermost first
};

// Where in a candidate a matched character lies.
enum class TFindPart : std::uint8_t { Group, Alias, FileName };

// A run of matched bytes: [Begin, End) of Groups[Group] (TFindPart::Group), of Alias, or of
// Path (TFindPart::FileName: the file name is the end of the path).
struct TMatchedSpan {
    TFindPart Part = TFindPart::Alias;
    int Group = 0;
    std::size_t Begin = 0;
    std::size_t End = 0;
    bool operator==(const TMatchedSpan&) const = default;
};

// The last part of a path, after its last separator (IsPathSeparator); a trailing separator is
// passed over, so "C:\Work\" gives "Work". Returns the offset of that part in the path.
std::size_t FileNameOffset(std::string_view path, std::size_t* length = nullptr);

class TFavoriteFinder {
public:
    static constexpr std::size_t NoLimit = std::numeric_limits<std::size_t>::max();
    // How many recent favorites an empty query lists before the rest, in menu order.
    static constexpr std::size_t RecentShown = 20;

    // The favorites of the collection in menu order, groups left out (their captions count
    // through their members).
    explicit TFavoriteFinder(TFavoriteItems& items);
    // Candidates given in menu order.
    explicit TFavoriteFinder(std::vector<TFindCandidate> candidates);

    const std::vector<TFindCandidate>& Candidates() const noexcept { return FCandidates; }
    // The ids this machine opened, most recent first; ids without a candidate are passed over.
    void SetRecent(const std::vector<int>& ids);
    // Index of the candidate's place in the recent order, or -1.
    int RecentRank(int candidate) const noexcept { return FRecentRank[candidate]; }

    // Indexes into Candidates(), best first, at most `limit`. An empty query (or only spaces)
    // lists the RecentShown most recent favorites, then the others in menu order. With
    // `among`, only those candidates are tried: the matches of a query this one extends.
    std::vector<int> Find(std::string_view query, std::size_t limit = NoLimit,
                          const std::vector<int>* among = nullptr) const;
    // The matched characters of one candidate, as the best match takes them, in text order
    // (adjacent characters joined into one span); empty when it does not match.
    std::vector<TMatchedSpan> Highlight(int candidate, std::string_view query) const;

    // Whether a query that extends `before` (in the folded form the matching uses) can only
    // match a subset of before's matches, so that Find may be given them as `among`.
    static bool Narrows(std::string_view before, std::string_view query);

private:
    struct TChar {
        char32_t Folded;
        std::uint8_t Flags;   // CharStart, CharWord, CharHead
        std::uint8_t Part;    // TFindPart
        std::uint16_t Group;  // index into Groups for TFindPart::Group
        std::uint32_t Offset; // byte offset in that part's text
        std::uint32_t Length; // bytes of the source character
    };
    struct TText {
        std::uint32_t Begin = 0; // into FChars
        std::uint32_t Size = 0;
    };
    void Index();
    // The best score of the candidate for the folded query, or -1 when it does not match.
    std::int64_t Score(int candidate, const std::u32string& query) const;

    std::vector<TFindCandidate> FCandidates;
    std::vector<TChar> FChars;
    std::vector<TText> FTexts;
    std::vector<int> FRecentRank;
};

// The query as the matcher reads it: spaces dropped, case and Latin accents folded.
std::u32string FoldQuery(std::string_view query);
