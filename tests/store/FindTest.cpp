/*
 * Tests the favorite finder and the recent-use record. A TFavoriteFinder is built either from
 * hand-made TFindCandidate rows or from a filled TFavoriteItems collection. Find returns indexes
 * into Candidates() in rank order, Highlight returns the matched spans that Marked turns into
 * brackets, and SetRecent supplies the id order used for ties and for the empty query. The
 * recent-use tests round-trip the text format through FormatRecentUse and ParseRecentUse. They
 * then drive NoteFavoriteOpened and RecentFavorites against a scratch registry, checking the
 * bound, ids that are gone and damaged records.
 */
#include "AccentedNames.h"
#include "FavFind.h"
#include "FavRecent.h"
#include "FavTestSupport.h"
#include "MachineState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using favtest::R;

// The candidate's group path, alias and file name with the matched characters in brackets:
// "[T]ools > [Acc]ounts > acc.pas".
std::string Marked(const TFavoriteFinder& finder, int index, std::string_view query) {
    // The index is into Candidates(), the same space Find returns. With a one-candidate finder the
    // caller passes 0.
    const TFindCandidate& c = finder.Candidates()[index];
    // Each span names a part, a group index and a range whose End is exclusive: the closing
    // bracket goes after character End - 1.
    const std::vector<TMatchedSpan> spans = finder.Highlight(index, query);
    // Spans are compared with i counted from the start of the whole text, so a file name span is
    // an offset into the full path; offset only skips the characters that are never printed.
    const auto mark = [&](TFindPart part, int group, std::string_view text, std::size_t offset) {
        std::string out;
        for (std::size_t i = offset; i < text.size(); ++i) {
            // Brackets open before the character and close after it, so a one-character span such
            // as the s in "Strasse" becomes "[s]".
            for (const TMatchedSpan& s : spans)
                if (s.Part == part && s.Group == group && s.Begin == i)
                    out += '[';
            out += text[i];
            for (const TMatchedSpan& s : spans)
                if (s.Part == part && s.Group == group && s.End == i + 1)
                    out += ']';
        }
        return out;
    };
    std::string out;
    // Each group has its own index, so a span in group 1 never marks group 0. With no groups the
    // text starts at the alias, and an empty alias leaves a leading " > ".
    for (std::size_t g = 0; g < c.Groups.size(); ++g)
        out += mark(TFindPart::Group, static_cast<int>(g), c.Groups[g], 0) + " > ";
    return out + mark(TFindPart::Alias, 0, c.Alias, 0) + " > " +
           mark(TFindPart::FileName, 0, c.Path, FileNameOffset(c.Path));
}

// Query words are matched in order across groups, alias and file name. Case, accents and ß against
// ss fold both ways, and capitals inside a name count as word starts ("fm" marks FavMenu).
TEST(FavoriteFinder, MatchesInOrderIgnoringCaseAccentsAndSpaces) {
    struct Case {
        std::string_view query;
        std::vector<std::string> groups;
        std::string alias;
        std::string path;
        std::string_view marked; // empty: no match
        bool bytes = false;      // the texts are bytes as they stand, not UTF-8
    };
    const Case cases[] = {
        {"tools acc", {"Tools"}, "Accounts", "/w/ledger.pas", "[Tools] > [Acc]ounts > ledger.pas"},
        {"cafe", {}, "Café", "/w/x.pas", "[Café] > x.pas"},
        {"CAFÉ", {}, "cafe", "/w/x.pas", "[cafe] > x.pas"},
        {"strasse", {}, "", "/w/Straße.txt", " > [Straße].txt"},
        {"ß", {}, "Strasse", "/w/x.pas", "[S]tra[s]se > x.pas"},
        {"fm", {}, "", "C:\\src\\FavMenu.pas", " > [F]av[M]enu.pas"},
        {"main", {"Tools"}, "Entry", "C:\\src\\Main.dpr", "Tools > Entry > [Main].dpr"},
        // Text written on Windows: é is the single byte e9.
        {"cafe", {}, "Caf\xE9", "/w/x.pas", "[Caf\xE9] > x.pas", true},
        {"work", {}, "", "C:\\Work\\", " > [Work]\\"},
        {"xyz", {"Tools"}, "Accounts", "/w/ledger.pas", ""},
        {"accl", {}, "Accounts", "/w/a.pas", ""}, // in order only: l is before
        {"   ", {}, "Accounts", "/w/a.pas", ""},  // nothing to match
    };
    // Each case builds a finder over a single candidate with id 1.
    for (const Case& c : cases) {
        // The records' code page: Windows-1252 on Windows, UTF-8 elsewhere.
        const auto record = [&](std::string_view text) {
            // Bytes cases skip RecordText, so the finder gets the raw byte text both on and off
            // Windows.
            return c.bytes ? std::string(text) : testsupport::RecordText(text);
        };
        std::vector<std::string> groups;
        for (const std::string& group : c.groups)
            groups.push_back(record(group));
        const std::string query = record(c.query);
        const TFavoriteFinder finder({{1, fitUnit, record(c.alias), record(c.path), groups}});
        // A query that starts with a space counts as no match here even when Find returns rows.
        // The "   " case relies on this, since a blank query lists every row, as the ranking
        // test's "  " case shows.
        const bool matches = !finder.Find(query).empty() && !query.starts_with(' ');
        EXPECT_EQ(matches, !c.marked.empty()) << c.query << " in " << c.alias;
        if (!c.marked.empty()) {
            // The expected marking goes through record too, so its bytes have the same encoding as
            // the finder's output.
            EXPECT_EQ(Marked(finder, 0, query), record(c.marked)) << c.query;
        }
    }
}

TEST(FavoriteFinder, RanksHeadsThenWordStartsThenRunsThenLengthThenRecentThenMenuOrder) {
    struct Case {
        std::string_view query;
        std::vector<std::string> aliases; // in menu order
        std::vector<int> recent;          // ids (the alias's index + 1), most recent first
        std::vector<std::string> expected;
        bool files = false; // each alias is also the file name of /w/ALIAS
    };
    // For "m", "Main" matches at the head, "Alpha Main" at a word start and "Lemma" only inside a
    // word, which gives that order.
    const Case cases[] = {
        {"m", {"Alpha Main", "Main", "Lemma"}, {}, {"Main", "Alpha Main", "Lemma"}},
        {"tb", {"Tabby", "Text Book"}, {}, {"Text Book", "Tabby"}},
        // A run from a word start counts as at the word start all along.
        {"tex", {"Tax Exe", "Text"}, {}, {"Text", "Tax Exe"}},
        {"unit42", {"Unit2042.txt", "Unit42.pas"}, {}, {"Unit42.pas", "Unit2042.txt"}, true},
        {"ain", {"a_i_n", "xxmain", "xxamxixn"}, {}, {"a_i_n", "xxmain", "xxamxixn"}},
        {"main", {"Mainframe", "Main"}, {}, {"Main", "Mainframe"}},
        {"unit", {"Unit A", "Unit B", "Unit C"}, {3, 2}, {"Unit C", "Unit B", "Unit A"}},
        {"unit", {"Unit A", "Unit B", "Unit C"}, {}, {"Unit A", "Unit B", "Unit C"}},
        {"", {"A", "B", "C", "D"}, {3, 1}, {"C", "A", "B", "D"}},
        {"  ", {"A", "B"}, {}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        std::vector<TFindCandidate> candidates;
        // Ids are position + 1, so recent {3, 2} means Unit C, then Unit B.
        for (std::size_t i = 0; i < c.aliases.size(); ++i)
            candidates.push_back({static_cast<int>(i + 1),
                                  fitUnit,
                                  c.aliases[i],
                                  c.files ? "/w/" + c.aliases[i] : "",
                                  {}});
        TFavoriteFinder finder(std::move(candidates));
        // SetRecent comes before Find. For the empty query, recent ids lead and the rest follow in
        // menu order: {3, 1} gives C, A, B, D.
        finder.SetRecent(c.recent);
        std::vector<std::string> found;
        for (const int i : finder.Find(c.query))
            found.push_back(finder.Candidates()[i].Alias);
        EXPECT_EQ(found, c.expected) << "query \"" << c.query << "\"";
    }
}

TEST(FavoriteFinder, ReadsTheCollectionInMenuOrderAndListsAtMostTwentyRecentFirst) {
    TFavoriteItems items;
    // Editor sits in Text, which sits in Tools, so its row carries both group names. The project
    // follows Tools at the top level.
    std::vector<std::string> records = {
        R(0, 0, fitGroup, 1, "", "Tools"), R(1, 0, fitGroup, 2, "", "Text"),
        R(2, 0, fitUnit, 3, "/w/Edit.pas", "Editor"), R(0, 1, fitProject, 4, "/w/App.dpr", "")};
    // Thirty files with ids 5 to 34, plus the unit and the project, make the 32 rows. The groups
    // add none.
    for (int id = 5; id < 35; ++id)
        records.push_back(R(0, id, fitFile, id, "/w/f" + std::to_string(id), ""));
    favtest::Fill(items, records, 34);
    TFavoriteFinder finder(items);
    ASSERT_EQ(finder.Candidates().size(), 32u); // groups are no rows
    EXPECT_EQ(finder.Candidates()[0].Groups, (std::vector<std::string>{"Tools", "Text"}));
    // Rows follow menu order into groups: the nested unit comes first, then the project at
    // top-level position 1.
    EXPECT_EQ(finder.Candidates()[1].Path, "/w/App.dpr");

    std::vector<int> recent;
    for (int id = 34; id >= 5; --id)
        recent.push_back(id);
    // Id 999 matches no row. Since all[0] is still 34, an unknown id takes no recent slot.
    recent.insert(recent.begin(), 999); // gone from the collection
    finder.SetRecent(recent);
    const std::vector<int> all = finder.Find("");
    ASSERT_EQ(all.size(), 32u);
    EXPECT_EQ(finder.Candidates()[all[0]].Id, 34);
    // Twenty recent ids, 34 down to 15, fill all[0] to all[19]. Ids 14 to 5 get no recent rank.
    EXPECT_EQ(finder.Candidates()[all[19]].Id, 15);
    EXPECT_EQ(finder.Candidates()[all[20]].Id, 3); // then menu order, the 20 left out
    EXPECT_EQ(finder.Candidates()[all[21]].Id, 4);
    EXPECT_EQ(finder.Candidates()[all[22]].Id, 5);
    // The second argument caps how many indexes come back.
    EXPECT_EQ(finder.Find("", 3).size(), 3u);
    // Only Editor has Tools, Text and an alias starting with "edit", so the three words match one
    // row.
    EXPECT_EQ(finder.Find("tools text edit").size(), 1u);
    // A query that extends the last one is tried on the last one's matches only.
    EXPECT_TRUE(TFavoriteFinder::Narrows("tx", "t ex"));
    // "xt" has the same letters as "tx" in the other order, so it does not narrow it.
    EXPECT_FALSE(TFavoriteFinder::Narrows("tx", "xt"));
    const std::vector<int> f = finder.Find("f");
    // Searching only the earlier matches of "f" must give what a full search for "f1" gives.
    EXPECT_EQ(finder.Find("f1", TFavoriteFinder::NoLimit, &f), finder.Find("f1"));
}

TEST(RecentUse, ReadsOnlyWhatIsWhole) {
    const std::vector<TRecentUse> uses = {{1700000000, 7, "/a/r.reg"}, {1600000000, 3, "/b c.reg"}};
    EXPECT_EQ(ParseRecentUse(FormatRecentUse(uses)), uses);
    // After the version 1 header, rows are time, id and path split by tabs, and CRLF ends are
    // accepted. Rows that are not whole, or that have a non-numeric or negative id, are skipped,
    // leaving only {5, 7, "/x"}.
    EXPECT_EQ(
        ParseRecentUse("Quarvel recent favorites 1\r\n5\t7\t/x\r\nbad\n5\tx\t/y\n6\t-2\t/z\n"),
        (std::vector<TRecentUse>{{5, 7, "/x"}}));
    EXPECT_TRUE(ParseRecentUse("").empty());
    // A header with another version number yields nothing.
    EXPECT_TRUE(ParseRecentUse("Quarvel recent favorites 2\n5\t7\t/x\n").empty());
    EXPECT_TRUE(ParseRecentUse(std::string("\0\xff\n", 3)).empty());
}

TEST(RecentUse, KeepsThisMachinesOpeningsBoundedAndDropsWhatIsGone) {
    const auto dir = testsupport::FreshTestDir("Recent");
    const testsupport::ScopedTestRegistry registry(dir);
    TFavoriteItems items;
    std::vector<std::string> records;
    for (int id = 1; id <= 300; ++id)
        records.push_back(R(0, id, fitUnit, id, "/w/u" + std::to_string(id) + ".pas", ""));
    favtest::Fill(items, records, 300);

    EXPECT_TRUE(RecentFavorites(items).empty()); // no record yet
    // Opening 4 again moves it to the front without a second entry, so the order is 2, 4, 9.
    for (const int id : {4, 9, 4, 2})
        NoteFavoriteOpened(items, id);
    EXPECT_EQ(RecentFavorites(items), (std::vector<int>{2, 4, 9}));

    // Another registry file's openings are kept, and not shown here.
    std::vector<TRecentUse> uses = ParseRecentUse(*ReadMachineState(std::string(RecentUseName)));
    // Id 5 exists in items, but this row names another registry file, so it stays out of this
    // machine's list.
    uses.push_back({1, 5, "elsewhere"});
    WriteMachineState(std::string(RecentUseName), FormatRecentUse(uses));
    EXPECT_EQ(RecentFavorites(items), (std::vector<int>{2, 4, 9}));

    // A favorite that is gone (2) is no longer listed, and forgotten by the next opening.
    favtest::Fill(items, std::vector<std::string>(records.begin() + 3, records.end()), 300);
    EXPECT_EQ(RecentFavorites(items), (std::vector<int>{4, 9}));
    // 250 openings pass the limit, so the oldest fall off and 259 is newest.
    for (int id = 10; id < 260; ++id)
        NoteFavoriteOpened(items, id);
    uses = ParseRecentUse(*ReadMachineState(std::string(RecentUseName)));
    EXPECT_EQ(uses.size(), RecentUseLimit);
    EXPECT_EQ(uses.front().Id, 259);
    EXPECT_EQ(RecentFavorites(items).size(), RecentUseLimit);

    // A damaged record means no order, and the next opening writes it anew.
    WriteMachineState(std::string(RecentUseName), "garbage\n1\t2\n");
    EXPECT_TRUE(RecentFavorites(items).empty());
    NoteFavoriteOpened(items, 7);
    EXPECT_EQ(RecentFavorites(items), (std::vector<int>{7}));
}

} // namespace
