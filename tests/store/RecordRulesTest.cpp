// The record rules that values and add requests are checked against, and the mending of
// values that break them.
#include "FavRecovery.h"
#include "FavTestSupport.h"

#include <gtest/gtest.h>

namespace {

using favtest::R;

// A unit at the top level, a group, and a file inside the group (parent 2) make a sound value with
// LastID 3.
const std::string Unit = R(0, 0, fitUnit, 1, "/p/a.pas", "a");
const std::string Group = R(0, 1, fitGroup, 2, "", "G");
const std::string Member = R(2, 0, fitFile, 3, "/p/m.txt", "m");

TEST(CheckRecordRules, NamesTheFirstRecordThatBreaksEachRule) {
    using namespace std::string_literals;
    struct Case {
        const char* rule;
        std::vector<std::string> records;
        int lastID;
        // The expected text gives the record number counted from 1, the record with control bytes
        // written as \xNN, and the reason.
        std::string first; // DescribeRuleBreak of the first break; empty when none
    };
    // Each case breaks one rule once. An alias holding '|' is reported only as a wrong field
    // count, and a missing parent reads the same as a parent that is not a group.
    const Case cases[] = {
        {"a sound value", {Unit, Group, Member}, 3, ""},
        {"a position of four digits", {R(0, 1000, fitUnit, 1, "/p/a.pas", "a")}, 1, ""},
        {"six fields",
         {Unit, "000000000|001|3|2|/p/b"},
         2,
         "record 2 (000000000|001|3|2|/p/b): it has 5 fields, not 6"},
        {"no '|' in an alias",
         {Unit, "000000000|001|3|2|/p/b|b|c"},
         2,
         "record 2 (000000000|001|3|2|/p/b|b|c): it has 7 fields, not 6"},
        {"a parent of 9 digits",
         {"00000000|000|3|1|/p|p"},
         1,
         "record 1 (00000000|000|3|1|/p|p): the parent \"00000000\" is not 9 digits"},
        {"a position of digits",
         {"000000000|00x|3|1|/p|p"},
         1,
         "record 1 (000000000|00x|3|1|/p|p): the position \"00x\" is not digits"},
        {"a type 0 to 5",
         {Unit, R(0, 1, 6, 2, "/p", "p")},
         2,
         "record 2 (000000000|001|6|2|/p|p): the type \"6\" is not 0 to 5"},
        {"a positive id",
         {R(0, 0, fitFile, 0, "/p", "p")},
         0,
         "record 1 (000000000|000|3|0|/p|p): the id \"0\" is not a positive number"},
        {"an id used once",
         {Unit, Group, R(0, 2, fitFile, 1, "/p", "p")},
         2,
         "record 3 (000000000|002|3|1|/p|p): the id 1 is taken by record 1"},
        {"no line end in a path",
         {R(0, 0, fitFile, 1, "/p\r", "p")},
         1,
         "record 1 (000000000|000|3|1|/p\\x0D|p): the path holds a line end or NUL"},
        {"no NUL in an alias",
         {R(0, 0, fitFile, 1, "/p", "p\0q"s)},
         1,
         "record 1 (000000000|000|3|1|/p|p\\x00q): the alias holds a line end or NUL"},
        {"a parent that is a group",
         {Unit, R(1, 0, fitFile, 2, "/p", "p")},
         2,
         "record 2 (000000001|000|3|2|/p|p): its parent 1 is not a group of the value"},
        {"a parent that exists",
         {Unit, R(9, 0, fitFile, 2, "/p", "p")},
         2,
         "record 2 (000000009|000|3|2|/p|p): its parent 9 is not a group of the value"},
        {"no group inside itself",
         {Unit, R(3, 0, fitGroup, 2, "", "A"), R(2, 0, fitGroup, 3, "", "B")},
         3,
         "record 2 (000000003|000|5|2||A): the group 2 holds itself through its members"},
        {"LastID not below an id", {Unit, Group}, 1, "LastID 1 is below the greatest id 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::vector<TRuleBreak> breaks = CheckRecordRules(c.records, c.lastID);
        EXPECT_EQ(breaks.empty() ? std::string() : DescribeRuleBreak(breaks.front()), c.first);
        // At most one break per case confirms that a broken record is reported for one rule, not
        // for each rule that depends on it.
        EXPECT_LE(breaks.size(), 1u);
    }
}

TEST(RepairFavorites, KeepsSalvagesAndDropsHonestly) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::vector<std::string> records;
        int lastID;
        std::vector<std::string> repaired;
        int lastIDAfter, kept, salvaged, dropped;
    };
    // Unreadable records and records with line ends are dropped. A taken id gets a new one, and a
    // damaged type is taken from the path: .pas gives a unit, an empty path a group, a trailing
    // slash a folder. New ids start above LastID 9, giving 10, 11 and 12.
    const Case cases[] = {
        {"an overwritten record is dropped, not shown as an empty project",
         {Unit, "\x01\x7fgarbage", Group},
         2,
         {Unit, Group},
         2,
         2,
         0,
         1},
        {"a record with a line end in its alias is dropped",
         {Unit, R(0, 1, fitFile, 2, "/p", "a\nb")},
         2,
         {Unit},
         2,
         1,
         0,
         1},
        {"a taken id: the later record under a new id",
         {Unit, R(0, 1, fitFile, 1, "/p/b.txt", "b")},
         1,
         {Unit, R(0, 1, fitFile, 2, "/p/b.txt", "b")},
         2,
         1,
         1,
         0},
        {"a damaged type: taken from the path, under a new id above every id",
         {Unit, "000000000|001|x|4|/p/c.pas|c", "000000000|002|9|5||H", "000000000|003|#|6|/f/|f"},
         9,
         {Unit, R(0, 1, fitUnit, 10, "/p/c.pas", "c"), R(0, 2, fitGroup, 11, "", "H"),
          R(0, 3, fitFolder, 12, "/f/", "f")},
         12,
         1,
         3,
         0},
        {"a damaged parent and id: at the top level",
         {Unit, "0000x0000|000|3|z|/p/d.txt|d"},
         1,
         {Unit, R(0, 1, fitFile, 2, "/p/d.txt", "d")},
         2,
         1,
         1,
         0},
        {"members of no group move to the top level, LastID rises",
         {Unit, Member},
         1,
         {Unit, R(0, 1, fitFile, 3, "/p/m.txt", "m")},
         3,
         2,
         0,
         0},
        {"groups inside each other: one moves to the top level",
         {R(2, 0, fitGroup, 1, "", "A"), R(1, 0, fitGroup, 2, "", "B")},
         2,
         {R(0, 0, fitGroup, 1, "", "A"), R(1, 0, fitGroup, 2, "", "B")},
         2,
         2,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFavoriteItems repaired;
        // The first argument is the damaged input; repaired receives the result, and the outcome
        // holds the counts.
        const TRepairOutcome outcome = RepairFavorites(c.records, c.lastID, repaired);
        // The repaired lines are compared with the sorted expected records, not in input order.
        EXPECT_EQ(repaired.Items().Lines(), favtest::Sorted(c.repaired));
        EXPECT_EQ(repaired.LastID(), c.lastIDAfter);
        EXPECT_EQ(outcome.Kept(), c.kept);
        EXPECT_EQ(outcome.Salvaged, c.salvaged);
        EXPECT_EQ(outcome.Dropped(), c.dropped);
        // Whatever is repaired must pass every rule with the LastID it ends with.
        EXPECT_TRUE(CheckRecordRules(repaired.Items().Lines(), repaired.LastID()).empty());
    }
}

#ifndef _WIN32
// Damage around the value in a registry file: the lines that cannot be read go, the rest is
// read as it stands, every copy of the value included.
TEST(ParseDamagedRegFile, DropsOnlyTheUnreadableLines) {
    // The head holds the value 01,02. Each appended copy section adds a later value, 03.
    const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Favorites]\n\"Items\"=hex:01,02\n";
    const std::string copy = "[HKEY_CURRENT_USER\\Favorites]\n\"Items\"=hex:03\n";
    struct Case {
        const char* name;
        std::string text;
        int dropped;
        std::vector<std::vector<std::uint8_t>> copies;
    };
    const Case cases[] = {
        {"trailing NULs", head + std::string(64, '\0'), 1, {{1, 2}}},
        {"a garbage line between copies", head + "\x01\x02zz\n" + copy, 1, {{1, 2}, {3}}},
        {"a removed value ends the copies before it", head + "\"Items\"=-\n" + copy, 0, {{3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at -1 shows the call set the count.
        int dropped = -1;
        const TRegDocument document =
            ParseDamagedRegFile(std::vector<std::uint8_t>(c.text.begin(), c.text.end()), dropped);
        EXPECT_EQ(dropped, c.dropped);
        std::vector<std::vector<std::uint8_t>> copies;
        // The key and value name are given in a different case from the file, so the lookup
        // ignores case.
        for (const TRegValue& value :
             ValueCopies(document, "HKEY_CURRENT_USER\\FAVORITES", "items"))
            copies.push_back(value.Data);
        EXPECT_EQ(copies, c.copies);
    }
}
#endif

} // namespace
