/*
 * Checks TFavoriteItems, a collection of bar-separated records laid out as
 * parent|position|type|id|path|alias, and also checks TItemIndex. Fill loads records directly.
 * Each test then drives one operation (placing by type, adding requests, issuing ids, walking the
 * tree, changing, moving, exchanging or querying) and compares the resulting lines. Model is a
 * slow reference built on the same rules; the random test runs it beside the collection on
 * malformed input and requires identical lines and LastID after every step. The last test requires
 * TItemIndex::First to agree with TStringList::IndexOf while records are replaced through both.
 */
#include "Exception.h"
#include "FavUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>

namespace {

// Pads parent to nine digits and position to three, so Rec(1, 2, 3, 4, "/p") gives
// "000000001|002|3|4|/p|a"; the padding makes text order follow number order while positions stay
// below 1000.
std::string Rec(int parent, int pos, int type, int id, const std::string& path = "",
                const std::string& alias = "a") {
    return IntToStrLen(parent, 9) + "|" + IntToStrLen(pos, 3) + "|" + std::to_string(type) + "|" +
           std::to_string(id) + "|" + path + "|" + alias;
}

// Copies the lines so a list compares directly with a vector in EXPECT_EQ.
std::vector<std::string> Lines(const TStringList& list) {
    return list.Lines();
}

// A collection holding the given records, in the given order.
void Fill(TFavoriteItems& items, std::vector<std::string> records, int lastID) {
    // Records go in unsorted, and LastID is set apart from the ids they hold, so tests can start
    // from states AddItem itself would not produce.
    items.SetItems(TStringList(std::move(records)));
    items.SetLastID(lastID);
}

TEST(AddItem, PlacesByTypeAndRenumbersChildren) {
    struct Case {
        const char* name;
        std::vector<int> childTypes;
        int newType;
        int expectedResult;
        std::vector<int> expectedChildPositions;
    };
    // A child keeps position i unless its type is greater than the new type, when it moves to i +
    // 1; the new item takes the first such child's index. In "out of type order", types {3, 0}
    // with new type 1 give child 0 position 1 (3 > 1) and child 1 position 1 too, and the result
    // is 0.
    const Case cases[] = {
        {"empty group", {}, 2, 0, {}},
        {"before the group child", {0, 2, 2, 5}, 2, 3, {0, 1, 2, 4}},
        {"in front of all", {2, 5}, 0, 0, {1, 2}},
        {"after all", {0, 1}, 3, 2, {0, 1}},
        {"out of type order share a position", {3, 0}, 1, 0, {1, 1}},
        {"greater than every known type", {5, 5}, 7, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFavoriteItems items;
        // The group with id 1 holds the children; the record under parent 2 sorts just after that
        // run and must not be renumbered. Its id 50 is below LastID 60, so the new id is 61.
        std::vector<std::string> records = {Rec(0, 0, 5, 1, "", "G"), Rec(2, 0, 2, 50)};
        for (std::size_t i = 0; i < c.childTypes.size(); ++i)
            records.push_back(Rec(1, static_cast<int>(i), c.childTypes[i], 10 + static_cast<int>(i),
                                  "p" + std::to_string(i)));
        // Reversed so the collection has to sort before it can find the run of children.
        std::reverse(records.begin(), records.end());
        Fill(items, records, 60);

        EXPECT_EQ(items.AddItem(c.newType, 1, "/x/new.pas", "New"), c.expectedResult);
        EXPECT_EQ(items.LastID(), 61);
        // The new record is expected at the very end, not in its sorted place, while each child
        // stays at index 1 + i.
        EXPECT_EQ(items.Items().Lines().back(),
                  Rec(1, c.expectedResult, c.newType, 61, "/x/new.pas", "New"));
        for (std::size_t i = 0; i < c.childTypes.size(); ++i) {
            // Only the position changes; the child keeps its place in the sorted list.
            const std::string expected = Rec(1, c.expectedChildPositions[i], c.childTypes[i],
                                             10 + static_cast<int>(i), "p" + std::to_string(i));
            EXPECT_EQ(items.GetItem(1 + static_cast<int>(i)), expected);
        }
        // The group, the parent 2 neighbour and the new item, on top of the children.
        EXPECT_EQ(items.Items().Count(), static_cast<int>(c.childTypes.size()) + 3);
    }
}

TEST(AddItems, RejectsBrokenRequestsBeforeAdding) {
    struct Case {
        const char* name;
        std::vector<std::string> request;
        std::string assertion; // empty: an index error is expected
        int index;
    };
    // The type must parse as a non-negative number and is checked first, failing with an assertion
    // from FavUtils; a missing alias line, or a missing path line for a non-group, gives an
    // EStringListError whose index is that missing line.
    const Case cases[] = {
        {"empty type", {"", "a", "p"}, "Error in adding items (ItemType Error)", 0},
        {"non-numeric type", {"x", "a", "p"}, "Error in adding items (ItemType Error)", 0},
        {"type -1", {"-1", "a", "p"}, "Error in adding items (ItemType Error)", 0},
        {"no lines", {}, "", 0},
        {"no alias", {"3"}, "", 1},
        {"file without path", {"3", "a"}, "", 2},
        {"group without alias", {"5"}, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFavoriteItems items;
        Fill(items, {Rec(0, 0, 2, 1)}, 1);
        TStringList request{std::vector<std::string>(c.request)};
        int parent = 0;
        if (c.assertion.empty()) {
            try {
                items.AddItems(parent, TAddRequest::FromLines(request));
                ADD_FAILURE() << "no error";
            } catch (const EStringListError& e) {
                EXPECT_EQ(e.Index(), c.index);
            }
        } else {
            try {
                items.AddItems(parent, TAddRequest::FromLines(request));
                ADD_FAILURE() << "no assertion";
            } catch (const EAssertionFailed& e) {
                EXPECT_EQ(e.AssertMessage(), c.assertion);
                EXPECT_EQ(e.UnitName(), "FavUtils");
            }
        }
        // A refused request leaves the records and LastID as they were.
        EXPECT_EQ(Lines(items.Items()), std::vector<std::string>{Rec(0, 0, 2, 1)});
        EXPECT_EQ(items.LastID(), 1);
    }
    // A request made in code, not read from lines, is refused the same way.
    TFavoriteItems items;
    int parent = 0;
    // A default-constructed request has no type and fails the same check.
    EXPECT_THROW(items.AddItems(parent, TAddRequest{}), EAssertionFailed);
    EXPECT_TRUE(items.Items().Empty());
}

TEST(AddItems, AddsSingleItemAndKeepsRequest) {
    TFavoriteItems items;
    Fill(items, {Rec(4, 0, 5, 4, "", "G")}, 9);
    // Type 7 is accepted; being greater than the group's type 5, it goes after it at position 1
    // with id 10.
    const TAddRequest request = TAddRequest::FromLines({"7", "Odd", "/x/odd"});
    int parent = 4;
    EXPECT_EQ(items.AddItems(parent, request), 1);
    // For a non-group the parent argument comes back unchanged.
    EXPECT_EQ(parent, 4);
    EXPECT_EQ(Lines(request.Lines()), (std::vector<std::string>{"7", "Odd", "/x/odd"}));
    EXPECT_EQ(items.GetItem(1), Rec(4, 1, 7, 10, "/x/odd", "Odd"));
}

TEST(AddItems, GroupGetsSortedMembers) {
    TFavoriteItems items;
    Fill(items, {Rec(0, 0, 4, 1, "/f", "Folder")}, 3);
    // A group request is type, alias, then one file per line; Files keeps them in request order
    // and Path stays empty.
    const TAddRequest request =
        TAddRequest::FromLines({"5", "Grp", "/p/Unit1.pas", "C:\\p\\Proj.dpr", "/p/notes.txt"});
    EXPECT_EQ(request.Files,
              (std::vector<std::string>{"/p/Unit1.pas", "C:\\p\\Proj.dpr", "/p/notes.txt"}));
    EXPECT_EQ(request.Path, "");
    int parent = 0;
    // The group goes after the folder (type 4 < 5) at position 1 and gets id 4, and parent is set
    // to that id so the members go inside it.
    EXPECT_EQ(items.AddItems(parent, request), 1);
    EXPECT_EQ(parent, 4);
    EXPECT_EQ(items.LastID(), 7);
    // Members are placed by type: the .dpr (type 0), then the .pas (2), then the .txt (3). Ids 5
    // to 7 follow that placed order, not the request order. Each alias is the file name, split off
    // after a backslash as well as a slash.
    EXPECT_EQ(Lines(items.GetSubItems(4)),
              (std::vector<std::string>{"000000004|000|0|5|C:\\p\\Proj.dpr|Proj.dpr",
                                        "000000004|001|2|6|/p/Unit1.pas|Unit1.pas",
                                        "000000004|002|3|7|/p/notes.txt|notes.txt"}));
    EXPECT_EQ(
        Lines(items.GetSubItems(0)),
        (std::vector<std::string>{Rec(0, 0, 4, 1, "/f", "Folder"), Rec(0, 1, 5, 4, "", "Grp")}));

    const TAddRequest empty = TAddRequest::FromLines({"5", "Empty"});
    EXPECT_TRUE(empty.Files.empty());
    EXPECT_EQ(Lines(empty.Lines()), (std::vector<std::string>{"5", "Empty"}));
    parent = 0;
    // A group with no files still gets an id, 8, which becomes the parent; it lands at position 2
    // after Grp.
    EXPECT_EQ(items.AddItems(parent, empty), 2);
    EXPECT_EQ(parent, 8);
    EXPECT_EQ(items.LastID(), 8);
}

TEST(AddItems, NeverIssuesAnIdARecordHolds) {
    struct Case {
        const char* name;
        std::vector<std::string> records;
        int lastID;
        std::function<void(TFavoriteItems&)> before; // a change after a query cached the ids
        std::vector<std::string> request;
        std::vector<int> expectedIds; // of the records added, in order
    };
    // Queries first, then overwrites a record with id 20 after the ids were cached; the next add
    // must still see it and issue 21.
    const auto raise = [](TFavoriteItems& items) {
        items.GetSubItems(0);
        items.SetItem(0, Rec(0, 0, 3, 20, "/r", "raised"));
    };
    // Before issuing, LastID is raised to the greatest id any record holds; in the four-field
    // record the fourth field is 12, so 13 is issued.
    const Case cases[] = {
        {"LastID below a record's id", {Rec(0, 0, 3, 1), Rec(0, 1, 3, 5)}, 4, {}, {"3", "n", "/n"}, {6}},
        {"a group and its files", {Rec(0, 0, 3, 5)}, 4, {}, {"5", "G", "/a.pas", "/b.txt"}, {6, 7, 8}},
        {"LastID above every id", {Rec(0, 0, 3, 1)}, 9, {}, {"3", "n", "/n"}, {10}},
        {"a record of four fields", {"x|y|3|12"}, 2, {}, {"3", "n", "/n"}, {13}},
        {"an id raised after a query", {Rec(0, 0, 3, 1)}, 1, raise, {"3", "n", "/n"}, {21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFavoriteItems items;
        Fill(items, c.records, c.lastID);
        if (c.before)
            c.before(items);
        int parent = 0;
        items.AddItems(parent, TAddRequest::FromLines(TStringList(c.request)));
        const std::vector<std::string>& lines = items.Items().Lines();
        ASSERT_EQ(lines.size(), c.records.size() + c.expectedIds.size());
        for (std::size_t i = 0; i < c.expectedIds.size(); ++i)
            EXPECT_EQ(GetIntPart(lines[c.records.size() + i], 3, '|'), c.expectedIds[i]) << i;
        EXPECT_EQ(items.LastID(), c.expectedIds.back());
        EXPECT_EQ(items.GreatestId(), c.expectedIds.back());
        // The next add, on the cached ids, goes on from there.
        items.AddItem(fitFile, 0, "/m", "m");
        EXPECT_EQ(items.LastID(), c.expectedIds.back() + 1);
    }
}

// Depth first in position order; a damaged value's group inside itself and a group id held
// twice are met, flagged and not entered again; a record of no group is not met.
TEST(WalkTree, VisitsEveryItemOnceEnteringEachGroupOnce) {
    // By position number the root's children are f, B, C twin, Root twin, x200 and y1000. B (id 2)
    // holds C (id 3), which holds "C again", also id 3; since group 3 is already entered, it is
    // flagged and closed at once. C twin reuses id 3 and Root twin id 0, so both are flagged the
    // same way; the orphan under parent 9 never appears.
    TFavoriteItems items;
    Fill(items,
         {Rec(0, 1, 5, 2, "", "B"), Rec(0, 0, 3, 1, "/f", "f"), Rec(2, 0, 5, 3, "", "C"),
          Rec(3, 0, 5, 3, "", "C again"), Rec(3, 1, 2, 4, "/u", "u"), Rec(0, 2, 5, 3, "", "C twin"),
          Rec(0, 3, 5, 0, "", "Root twin"), Rec(9, 0, 3, 5, "/orphan", "orphan"),
          // Positions of more than three digits: in number order, not text order.
          Rec(0, 1000, 3, 7, "/y", "y1000"), Rec(0, 200, 3, 6, "/x", "x200")},
         7);
    std::string trace;
    items.WalkTree(
        0,
        [&](const TRecordView& item, bool repeated) {
            // repeated is true for a group whose id was already entered; such a group is closed
            // straight after with nothing between.
            trace += std::string(item.Alias()) + (repeated ? "* " : " ");
            if (item.IsGroup())
                trace += "( ";
        },
        [&](const TRecordView& group) { trace += ") " + std::to_string(group.Id()) + " "; });
    EXPECT_EQ(trace, "f B ( C ( C again* ( ) 3 u ) 3 ) 2 C twin* ( ) 3 Root twin* ( ) 0 x200 y1000 ");
}

TEST(ChangeRecords, ChangesOneFieldOfTheFirstMatch) {
    TFavoriteItems items;
    const std::string r = Rec(0, 0, 3, 1, "/a.txt", "A");
    Fill(items, {Rec(0, 1, 3, 2, "/b.txt", "B"), r}, 2);

    // Matching ignores case, and the changed record is built from the text passed in: the
    // upper-cased path stays and the alias becomes empty.
    std::string upper = r;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(items.ChangeAlias(upper, ""), "000000000|000|3|1|/A.TXT|");
    EXPECT_EQ(items.GetItem(1), "000000000|000|3|1|/A.TXT|");
    // The new path goes in exactly as given, bar included, and the other fields are kept.
    EXPECT_EQ(items.ChangeFileName(items.GetItem(0), "/new|x"), "000000000|001|3|2|/new|x|B");
    EXPECT_EQ(items.GetItem(0), "000000000|001|3|2|/new|x|B");

    const std::vector<std::string> before = Lines(items.Items());
    // Both change methods, called through member pointers, throw an EStringListError with index -1
    // for a record not held.
    for (auto change : {&TFavoriteItems::ChangeAlias, &TFavoriteItems::ChangeFileName}) {
        try {
            (items.*change)("000000000|009|3|9|/none|N", "x");
            ADD_FAILURE() << "no error";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Index(), -1);
        }
    }
    // Out-of-range indices throw on GetItem and SetItem, and none of the failing calls alters the
    // list.
    EXPECT_THROW(items.GetItem(2), EStringListError);
    EXPECT_THROW(items.SetItem(-1, "x"), EStringListError);
    EXPECT_EQ(Lines(items.Items()), before);
}

TEST(MoveItem, PlacesAsAddItemAndKeepsIdentity) {
    const std::string g1 = Rec(0, 0, 5, 1, "", "G1"), g2 = Rec(0, 1, 5, 2, "", "G2");
    const std::string p = Rec(1, 0, 0, 10, "/p.dpr"), u = Rec(1, 1, 2, 11, "/u.pas"),
                      f = Rec(1, 2, 4, 12, "/f");
    const std::string u2 = Rec(2, 0, 2, 20, "/u2.pas"), g3 = Rec(2, 1, 5, 21, "", "G3"),
                      inner = Rec(21, 0, 3, 22, "/in.txt");
    struct Case {
        const char* name;
        std::string record;
        int parent;
        int position;
        std::vector<std::string> newSiblings; // the new parent's children afterwards
        std::vector<std::string> oldSiblings; // the old parent's children afterwards
    };
    // The moved record keeps its id and is placed by type as AddItem would place it; the old
    // parent's remaining children keep their positions. Moving u2 (type 2) into group 1 puts it
    // before f (type 4), so u2 takes 2 and f becomes 3.
    const Case cases[] = {
        {"a unit before the folder",
         u2,
         1,
         2,
         {p, u, Rec(1, 2, 2, 20, "/u2.pas"), Rec(1, 3, 4, 12, "/f")},
         {g3}}, // the gap stays
        {"a group to the top level, members follow",
         g3,
         0,
         2,
         {g1, g2, Rec(0, 2, 5, 21, "", "G3")},
         {u2}},
        {"within its own group, closing the order", f, 1, 2, {p, u, f}, {p, u, f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFavoriteItems items;
        // Loaded unsorted, so each move must work from a list it sorts itself.
        Fill(items, {inner, f, g3, u, g2, p, u2, g1}, 22);
        const int oldParent = GetIntPart(c.record, 0, '|');
        EXPECT_EQ(items.MoveItem(c.record, c.parent), c.position);
        // A move issues no id and neither adds nor drops a record.
        EXPECT_EQ(items.LastID(), 22);
        EXPECT_EQ(items.Items().Count(), 8);
        EXPECT_EQ(Lines(items.GetSubItems(c.parent)), c.newSiblings);
        EXPECT_EQ(Lines(items.GetSubItems(oldParent)), c.oldSiblings);
        // inner keeps parent 21, so it stays with g3 wherever g3 goes.
        EXPECT_EQ(Lines(items.GetSubItems(21)), std::vector<std::string>{inner});
    }
    TFavoriteItems items;
    Fill(items, {p, u}, 11);
    // Moving a record that is not held throws and leaves the list unchanged.
    EXPECT_THROW(items.MoveItem(f, 0), EStringListError);
    EXPECT_EQ(Lines(items.Items()), (std::vector<std::string>{p, u}));
}

TEST(Assign, CopiesRecordsAndLastIDOnly) {
    TFavoriteItems source;
    source.SetLastID(42);
    TFavoriteItems target;
    Fill(target, {Rec(0, 0, 3, 1)}, 1);
    // Fills the target's query result before Assign replaces its records.
    target.GetSubItems(0);
    target.Assign(source);
    // LastID 42 comes from the source even though it holds no records.
    EXPECT_TRUE(target.Items().Empty());
    EXPECT_EQ(target.LastID(), 42);
    // The result lists are the target's own and stay as they were.
    EXPECT_EQ(target.GetSubItems(0).Count(), 0);
}

TEST(Queries, SortAndFilter) {
    TFavoriteItems items;
    Fill(items,
         {Rec(7, 0, 5, 8, "", "Inner"), Rec(0, 2, 0, 2, "/top.dpr"), Rec(3, 0, 2, 4, "/u.pas"),
          Rec(0, 0, 5, 3, "", "G3"), Rec(7, 1, 0, 5, "/p7.dpr"), Rec(0, 1, 5, 7, "", "G7"),
          Rec(3, 1, 4, 6, "/dir"), Rec(3, 2, 1, 9, "/k.dpk")},
         9);
    const std::vector<std::string> top = {Rec(0, 0, 5, 3, "", "G3"), Rec(0, 1, 5, 7, "", "G7"),
                                          Rec(0, 2, 0, 2, "/top.dpr")};
    // Children come back in position order, groups and files together.
    EXPECT_EQ(Lines(items.GetSubItems(0)), top);
    // After a query the whole list is in case-insensitive text order.
    EXPECT_TRUE(std::is_sorted(items.Items().begin(), items.Items().end(),
                               [](auto& a, auto& b) { return CompareText(a, b) < 0; }));

    TStringList& subItems = items.GetSubItems(7);
    EXPECT_EQ(Lines(subItems),
              (std::vector<std::string>{Rec(7, 0, 5, 8, "", "Inner"), Rec(7, 1, 0, 5, "/p7.dpr")}));
    // Every GetSubItems call refills and returns the same list, so an earlier reference sees the
    // latest result; parent 99 has no records, so it comes back empty.
    EXPECT_EQ(&items.GetSubItems(99), &subItems);
    EXPECT_TRUE(subItems.Empty());

    // Only type 5 children come back, and as a side effect the list GetSubItems returned is
    // refilled with all of parent 0's children.
    EXPECT_EQ(Lines(items.GetSubGroups(0)), (std::vector<std::string>{top[0], top[1]}));
    EXPECT_EQ(Lines(subItems), top); // refilled by GetSubGroups
    // Group 3 has children, but none of type 5.
    EXPECT_TRUE(items.GetSubGroups(3).Empty());

    // Groups are left out. Types 0, 1 and 2 come in type order, each in list order (the parent 0
    // project before the parent 7 one), and type 4 comes last.
    EXPECT_EQ(Lines(items.GetOnlyItems()),
              (std::vector<std::string>{Rec(0, 2, 0, 2, "/top.dpr"), Rec(7, 1, 0, 5, "/p7.dpr"),
                                        Rec(3, 2, 1, 9, "/k.dpk"), Rec(3, 0, 2, 4, "/u.pas"),
                                        Rec(3, 1, 4, 6, "/dir")}));

    EXPECT_TRUE(items.HasSubItems(top[0]));
    // A group without children gives false, as does a type 4 record even though its id 3 has
    // children.
    EXPECT_FALSE(items.HasSubItems(Rec(7, 0, 5, 8, "", "Inner")));
    EXPECT_FALSE(items.HasSubItems(Rec(0, 0, 4, 3, "/dir"))); // not a group
}

TEST(Queries, GroupsOfMoreThan999MembersKeepTheirOrder) {
    // As text, position 1000 sorts between 100 and 101.
    TFavoriteItems items;
    // Units share one type, so each new one goes last. The type 0 project then goes in front and
    // shifts them all by one, taking unit 999 to position 1000.
    constexpr int Members = 1005;
    for (int i = 0; i < Members; ++i)
        items.AddItem(fitUnit, 0, "/u" + std::to_string(i) + ".pas", "u" + std::to_string(i));
    // A project goes in front of them all, renumbering every unit past 999.
    ASSERT_EQ(items.AddItem(fitProject, 0, "/p.dpr", "p"), 0);
    // Parent 7 has no group record; its unit must stay out of the root's run.
    items.AddItem(fitUnit, 7, "/other.pas", "other"); // another group's run stays apart

    // Sorted as text, position 1000 would fall between 100 and 101; the children must come back in
    // number order.
    const std::vector<std::string> children = Lines(items.GetSubItems(0));
    ASSERT_EQ(children.size(), static_cast<std::size_t>(Members + 1));
    EXPECT_EQ(GetPart(children[0], 5, '|'), "p");
    for (int row = 0; row <= Members; ++row) {
        SCOPED_TRACE(children[static_cast<std::size_t>(row)]);
        // Written as ever: at least three digits, and nothing of an old number left over.
        EXPECT_EQ(GetPart(children[static_cast<std::size_t>(row)], 1, '|'), IntToStrLen(row, 3));
        if (row > 0) {
            EXPECT_EQ(GetPart(children[static_cast<std::size_t>(row)], 5, '|'),
                      "u" + std::to_string(row - 1));
        }
    }
    // SubItemsView gives the same records, in the same order, as GetSubItems.
    EXPECT_EQ(items.SubItemsView(0).size(), children.size());
    EXPECT_TRUE(std::equal(children.begin(), children.end(), items.SubItemsView(0).begin()));

    // All files: units by parent, then by position as a number.
    const std::vector<std::string> only = Lines(items.GetOnlyItems());
    ASSERT_EQ(only.size(), static_cast<std::size_t>(Members + 2));
    // The project (type 0) comes first, then the units in numeric position order.
    for (int i = 1; i <= Members; ++i)
        EXPECT_EQ(GetPart(only[static_cast<std::size_t>(i)], 5, '|'), "u" + std::to_string(i - 1));
    EXPECT_EQ(GetPart(only.back(), 5, '|'), "other");
}

TEST(ExchangeItems, SwapsPlacesKeepingIdentity) {
    TFavoriteItems items;
    const std::string a = Rec(1, 1, 2, 10, "/a.pas", "A");
    const std::string b = Rec(1, 2, 3, 11, "/b.txt", "B");
    const std::string c = Rec(2, 0, 4, 12, "/c", "C");
    Fill(items, {a, b, c}, 12);

    // The records swap everything except parent and position. x keeps a's parent 1 and position 1
    // but takes b's type, id, path and alias, and both arguments are rewritten to the new records.
    std::string x = a, y = b;
    items.ExchangeItems(x, y);
    EXPECT_EQ(x, Rec(1, 1, 3, 11, "/b.txt", "B"));
    EXPECT_EQ(y, Rec(1, 2, 2, 10, "/a.pas", "A"));
    EXPECT_EQ(Lines(items.Items()), (std::vector<std::string>{x, y, c}));

    // Across groups, p stays at parent 1, position 1 with c's content, and q at parent 2, position
    // 0 with b's.
    std::string p = x, q = c;
    items.ExchangeItems(p, q);
    EXPECT_EQ(p, Rec(1, 1, 4, 12, "/c", "C"));
    EXPECT_EQ(q, Rec(2, 0, 3, 11, "/b.txt", "B"));

    const std::vector<std::string> before = Lines(items.Items());
    std::string missing = Rec(9, 0, 2, 99), present = y;
    // A missing record on either side throws before any change, and the argument that is present
    // keeps its text.
    EXPECT_THROW(items.ExchangeItems(present, missing), EStringListError);
    EXPECT_THROW(items.ExchangeItems(missing, present), EStringListError);
    EXPECT_EQ(Lines(items.Items()), before);
    EXPECT_EQ(present, y);
}

// The walks as described, without any index: the reference for the fast paths.
struct Model {
    // The plain list; each query sorts it in place first, as the collection's lines must match
    // after every step.
    std::vector<std::string> items;
    std::int32_t lastID = 0;

    // Stable, so records equal when case is ignored keep their relative order.
    void Sort() {
        std::stable_sort(items.begin(), items.end(),
                         [](auto& a, auto& b) { return CompareText(a, b) < 0; });
    }
    // Takes only the first contiguous run with the parent in sorted order. "000000001|…" and "1|…"
    // both parse as parent 1 but sort apart, so the second run is left out.
    std::vector<std::string> SubItems(int parent) {
        Sort();
        std::vector<std::string> r;
        for (const std::string& s : items) {
            if (GetIntPart(s, 0, '|') == parent)
                r.push_back(s);
            else if (!r.empty())
                break;
        }
        return r;
    }
    // Each child's position is rewritten on the first record equal to it when case is ignored, by
    // overwriting up to three characters after the first bar; a record without a bar is left as
    // is.
    int AddItem(int type, int parent, const std::string& path, const std::string& alias) {
        const std::vector<std::string> children = SubItems(parent);
        int result = -1;
        for (int i = 0; i < static_cast<int>(children.size()); ++i) {
            int pos = i;
            // The child's type is greater than the new one, so it shifts by one, and the first
            // such child's index becomes the result.
            if (GetIntPart(children[i], 2, '|') > type) {
                if (result == -1)
                    result = i;
                pos = i + 1;
            }
            const auto it = std::find_if(items.begin(), items.end(),
                                         [&](auto& s) { return SameText(s, children[i]); });
            std::string& r = *it;
            const std::string digits = IntToStrLen(pos, 3);
            const std::size_t bar = r.find('|');
            for (std::size_t k = 0; bar != std::string::npos && k < 3 && bar + 1 + k < r.size();
                 ++k)
                r[bar + 1 + k] = digits[k];
        }
        // With no child of greater type, the new item goes after all of them.
        if (result == -1)
            result = static_cast<int>(children.size());
        // Above every id issued, a record's too.
        for (const std::string& s : items)
            lastID = std::max(lastID, GetIntPart(s, 3, '|'));
        ++lastID;
        // Appended unsorted; the next query's sort puts it in place.
        items.push_back(IntToStrLen(parent, 9) + "|" + IntToStrLen(result, 3) + "|" +
                        std::to_string(type) + "|" + std::to_string(lastID) + "|" + path + "|" +
                        alias);
        return result;
    }
    std::vector<std::string> OnlyItems() {
        Sort();
        std::vector<std::string> r;
        // c[t] is where type t's block ends; inserting at c[t] and then bumping c[t..3] keeps
        // types 0 to 3 in type order, each in sorted order. Types 2 then 0: [2] with c =
        // {0,0,1,1}, then the 0 goes to index 0, giving [0,2].
        std::size_t c[4] = {};
        for (const std::string& s : items) {
            const int t = GetIntPart(s, 2, '|');
            // Type 4 always follows types 0 to 3; a record of any other type value is dropped.
            if (t == 4)
                r.push_back(s);
            else if (t >= 0 && t < 4) {
                r.insert(r.begin() + static_cast<std::ptrdiff_t>(c[t]), s);
                for (int k = t; k < 4; ++k)
                    ++c[k];
            }
        }
        return r;
    }
};

// Random collections with duplicates, case variants, shared positions and malformed fields.
TEST(Collection, FastPathsMatchTheDescribedWalks) {
    // A fixed seed, so a failing round repeats.
    std::mt19937 rng(20261208);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Unpadded, non-numeric and negative parent fields sit beside the padded ones.
    const std::string parents[] = {"000000000", "000000001", "000000002", "000000007",
                                   "1",         "x",         "-000000001"};
    const std::string types[] = {"0", "1", "2", "3", "4", "5", "6", "a", ""};
    const std::string aliases[] = {"a", "A", "b", "Unit", "UNIT"};
    for (int round = 0; round < 300; ++round) {
        Model model;
        TFavoriteItems items;
        const int n = pick(25);
        for (int i = 0; i < n; ++i) {
            std::string r;
            // One time in twelve each: a bare parent, two fields, or a copy of an existing record
            // (a full record while none exists); otherwise six fields with an empty path.
            switch (pick(12)) {
            case 0:
                r = parents[pick(7)];
                break;
            case 1:
                r = parents[pick(7)] + "|0";
                break;
            case 2:
                if (!model.items.empty()) {
                    r = model.items[static_cast<std::size_t>(
                        pick(static_cast<int>(model.items.size())))];
                    break;
                }
                [[fallthrough]];
            default:
                // Positions 0 to 3 and ids 0 to 4 repeat often, so shared positions and duplicate
                // ids are common.
                r = parents[pick(7)] + "|" + IntToStrLen(pick(4), 3) + "|" + types[pick(9)] + "|" +
                    std::to_string(pick(5)) + "||" + aliases[pick(5)];
            }
            model.items.push_back(r);
        }
        // LastID starts at 0, so the first add must find the greatest id itself.
        Fill(items, model.items, 0);
        for (int step = 0; step < 6; ++step) {
            // A quarter of the time the parent is -1.
            const int parent = pick(4) == 0 ? -1 : std::vector<int>{0, 1, 2, 7}[pick(4)];
            switch (pick(3)) {
            case 0: {
                const int type = pick(7);
                ASSERT_EQ(items.AddItem(type, parent, "/p", "New"),
                          model.AddItem(type, parent, "/p", "New"));
                break;
            }
            case 1:
                ASSERT_EQ(Lines(items.GetSubItems(parent)), model.SubItems(parent));
                break;
            default:
                ASSERT_EQ(Lines(items.GetOnlyItems()), model.OnlyItems());
            }
            // The full list is compared after every step, not just the result, so sorting and
            // renumbering must match as well.
            ASSERT_EQ(Lines(items.Items()), model.items) << "round " << round << " step " << step;
            ASSERT_EQ(items.LastID(), model.lastID);
        }
    }
}

} // namespace

// The index answers as IndexOf while records are rewritten, ids changed, duplicated, cased
// differently or not numbers at all.
TEST(ItemIndex, FindsWhatIndexOfFindsWhileRecordsAreRewritten) {
    std::mt19937 rng(20261209);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Ids include non-numbers differing only in case, an empty one and one too long for a 32-bit
    // int.
    const std::string ids[] = {"1", "2", "3", "x", "X", "", "99999999999"};
    const std::string aliases[] = {"a", "A", "b"};
    auto record = [&] { return "000000000|000|2|" + ids[pick(7)] + "|/p|" + aliases[pick(3)]; };
    for (int round = 0; round < 200; ++round) {
        TStringList items;
        // Up to 11 records, sometimes none, in which case no lookups run.
        for (int i = pick(12); i > 0; --i)
            items.Add(record());
        TItemIndex index(items);
        for (int step = 0; step < 10 && items.Count() > 0; ++step) {
            // Half the time a record that is held, otherwise a random one that may not be.
            const std::string wanted = pick(2) ? items[pick(items.Count())] : record();
            const int at = index.First(wanted);
            // IndexOf gives -1 when the record is absent and the lowest index among duplicates;
            // First must match both.
            ASSERT_EQ(at, items.IndexOf(wanted)) << "round " << round << " step " << step;
            if (at >= 0) {
                const std::string changed = record();
                // The index is updated first, while the list still holds the old record at that
                // index.
                index.Replace(at, changed);
                items.Put(at, changed);
            }
        }
    }
}
