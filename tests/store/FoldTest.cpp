// Two machines sharing one registry file through a file-sync engine: both change their copy
// before hearing from each other, the engine keeps one and leaves the other as a conflict
// copy, and the store folds it back in. Also the file swapped under a reader and a save.
#include "Exception.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "FavSync.h"
#include "Registry.h"
#include "FavTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace favtest;

constexpr const char* CopyName = "HKEY_CURRENT_USER.sync-conflict-20261213-101010-ABCDEFG.reg";

// The aliases of the stored favorites, sorted, each as often as it is there.
std::vector<std::string> Aliases(const TFavoriteItems& items) {
    std::vector<std::string> aliases;
    for (const std::string& r : items.Items())
        aliases.push_back(GetPart(r, 5, '|'));
    std::sort(aliases.begin(), aliases.end());
    return aliases;
}

class FoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTestDir("store_fold_");
        SetRegistryGapWait(std::chrono::milliseconds(200));
    }
    void TearDown() override {
        SetRegistryFile("");
        SetRegistryGapWait(DefaultRegistryGapWait);
        fs::remove_all(dir);
    }
    // Points the store at a machine's registry file.
    fs::path Machine(const std::string& name) {
        const fs::path file = dir / name / "HKEY_CURRENT_USER.reg";
        SetRegistryFile(file.string());
        return file;
    }
    static void Save(const std::vector<std::string>& records, int lastID) {
        TFavoriteItems items;
        Fill(items, records, lastID);
        items.SaveToReg();
    }
    static void Change(const Edit& edit) {
        TFavoriteItems items;
        items.LoadFromReg();
        edit(items);
        items.SaveToReg();
    }
    static std::vector<std::uint8_t> StoredValue() {
        const std::optional<TRegValue> v = TRegIniFile("\\Favorites").ReadValue("Items");
        return v ? v->Data : std::vector<std::uint8_t>{};
    }
    static std::unique_ptr<TFavoriteItems> Stored() {
        auto items = std::make_unique<TFavoriteItems>();
        items->LoadFromReg();
        return items;
    }
    fs::path dir;
};

const std::vector<std::string> Base = {R(0, 0, 4, 1, "/base1", "Base1"),
                                       R(0, 1, 4, 2, "/base2", "Base2")};
const Edit Nothing = [](TFavoriteItems&) {};

struct FoldCase {
    const char* name;
    // The copy's machine starts from the base too, or (a first join) from favorites of its own.
    std::optional<std::vector<std::string>> copyStart;
    Edit onFile, onCopy;
    std::vector<std::string> expected; // aliases after the fold
    bool ancestorFound;
};

// Each case: the base stored on machine a and carried to b; each changes its own; b's file
// becomes a's conflict copy, which a folds. A second machine holding the same files folds them
// to the same bytes, and what both hold keeps the record rules.
TEST_F(FoldTest, ConflictCopiesFoldWithNothingLostOrDoubled) {
    const std::vector<FoldCase> cases = {
        {"offline adds on both", {}, Then(Add(4, 0, "/a1", "A1"), Add(4, 0, "/a2", "A2")),
         Then(Add(4, 0, "/b1", "B1"), Add(4, 0, "/b2", "B2")),
         {"A1", "A2", "B1", "B2", "Base1", "Base2"}, true},
        {"an add on one, a removal on the other", {}, Add(4, 0, "/a1", "A1"), Remove(2),
         {"A1", "Base1"}, true},
        {"renames of different favorites", {}, Rename(1, "One"), Rename(2, "Two"),
         {"One", "Two"}, true},
        {"one favorite renamed on both: the file's name stays", {}, Rename(1, "ByFile"),
         Rename(1, "ByCopy"), {"Base2", "ByFile"}, true},
        {"a removal on one, a rename of it on the other", {}, Remove(1), Rename(1, "Renamed"),
         {"Base2"}, true},
        {"the same favorite added on both, under other ids", {},
         Then(Add(4, 0, "/a1", "A1"), Add(4, 0, "/same", "Same")), Add(4, 0, "/same", "Same"),
         {"A1", "Base1", "Base2", "Same"}, true},
        {"the copy is an older version of the file", {}, Add(4, 0, "/a1", "A1"), Nothing,
         {"A1", "Base1", "Base2"}, true},
        {"the file is an older version of the copy", {}, Nothing, Remove(1), {"Base2"}, true},
        {"a first join: one favorite both have, under other ids",
         std::vector<std::string>{R(0, 0, 4, 1, "/own", "Own"), R(0, 1, 4, 2, "/base2", "Base2")},
         Nothing, Nothing, {"Base1", "Base2", "Own"}, false},
        {"a first join: a group both have, with members of their own",
         std::vector<std::string>{R(0, 0, 5, 1, "", "Tools"), R(1, 0, 3, 2, "/ed", "ed"),
                                  R(1, 1, 3, 3, "/diff", "diff")},
         AddGroup(0, "Tools", {"/ed", "/grep"}), Nothing,
         {"Base1", "Base2", "Tools", "diff", "ed", "grep"}, false},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        const fs::path a = Machine("a");
        Save(Base, 2);
        const fs::path b = Machine("b");
        if (c.copyStart) {
            Save(*c.copyStart, 3);
        } else {
            fs::create_directories(b.parent_path());
            fs::copy_file(a, b); // the engine carried the base across
        }
        Change(c.onCopy);
        Machine("a");
        Change(c.onFile);
        fs::rename(b, a.parent_path() / CopyName);
        // A second machine with the same files, whose own backups hold the base too.
        fs::copy(a.parent_path(), dir / "c", fs::copy_options::recursive);

        const TFoldReport report = FoldConflictCopies("\\Favorites");
        ASSERT_EQ(report.Copies.size(), 1u);
        EXPECT_EQ(report.Copies[0].Error, "");
        EXPECT_EQ(report.Copies[0].AncestorFound, c.ancestorFound);
        const auto folded = Stored();
        EXPECT_EQ(Aliases(*folded), c.expected);
        EXPECT_EQ(CheckRecordRules(folded->Items().Lines(), folded->LastID()).size(), 0u);
        EXPECT_FALSE(fs::exists(a.parent_path() / CopyName));
        EXPECT_TRUE(fs::exists(fs::path(BackupFolder()) / CopyName));
        const std::vector<std::uint8_t> bytes = StoredValue();

        Machine("c");
        FoldConflictCopies("\\Favorites");
        EXPECT_EQ(StoredValue(), bytes) << "the two machines folded to different values";
        // Folded once more (the copy came back), nothing changes.
        fs::copy_file(fs::path(BackupFolder()) / CopyName, dir / "c" / CopyName);
        EXPECT_FALSE(FoldConflictCopies("\\Favorites").Changed);
        EXPECT_EQ(StoredValue(), bytes);
    }
}

// Three machines changed one version: both copies descend from the version the file started
// from, and what the first copy brought stays when the second is folded.
TEST_F(FoldTest, SeveralCopiesOfOneVersionAllCount) {
    const fs::path a = Machine("a");
    Save(Base, 2);
    std::vector<fs::path> copies;
    for (const std::string machine : {"b", "c"}) {
        const fs::path other = Machine(machine);
        fs::create_directories(other.parent_path());
        fs::copy_file(a, other);
        Change(Add(4, 0, "/" + machine, "From " + machine));
        copies.push_back(a.parent_path() / ("HKEY_CURRENT_USER.sync-conflict-20261213-10101" +
                                            std::to_string(copies.size()) + "-" + machine + ".reg"));
        fs::rename(other, copies.back());
        Machine("a");
    }
    const TFoldReport report = FoldConflictCopies("\\Favorites");
    ASSERT_EQ(report.Folded(), 2);
    EXPECT_TRUE(report.Copies[0].AncestorFound && report.Copies[1].AncestorFound);
    EXPECT_EQ(Aliases(*Stored()), (std::vector<std::string>{"Base1", "Base2", "From b", "From c"}));
}

// What cannot be folded stays where it is and says why; a save folds first and says so.
TEST_F(FoldTest, UnreadableCopiesStayAndSavesFoldFirst) {
    const fs::path a = Machine("a");
    Save(Base, 2);
    const fs::path copy = a.parent_path() / CopyName;
    std::ofstream(copy) << "not a registry file";
    const std::vector<std::uint8_t> before = StoredValue();
    TFoldReport report = FoldConflictCopies("\\Favorites");
    ASSERT_EQ(report.Copies.size(), 1u);
    EXPECT_NE(report.Copies[0].Error, "");
    EXPECT_EQ(DescribeFold(report)[0].rfind("Not folded \"" + std::string(CopyName) + "\": ", 0), 0u)
        << DescribeFold(report)[0];
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(StoredValue(), before);

    fs::remove(copy);

    const fs::path b = Machine("b");
    fs::create_directories(b.parent_path());
    fs::copy_file(a, b);
    Change(Add(4, 0, "/b1", "B1"));
    Machine("a");
    Change(Rename(1, "Changed"));
    fs::rename(b, copy);
    TFavoriteItems items;
    items.LoadFromReg();
    items.AddItem(4, 0, "/a1", "A1");
    const TSaveReport saved = items.SaveToReg();
    ASSERT_EQ(saved.Folded.size(), 1u);
    EXPECT_EQ(saved.Folded[0].rfind("Folded \"" + std::string(CopyName) + "\" into the favorites: 1 added", 0), 0u)
        << saved.Folded[0];
    EXPECT_EQ(Aliases(*Stored()), (std::vector<std::string>{"A1", "B1", "Base2", "Changed"}));
    EXPECT_FALSE(fs::exists(copy));
}

// The lineage: the new hash first, both histories in turns, no repeats, bounded; a malformed
// value is no lineage.
TEST(Lineage, FollowsBothHistoriesWithinItsLength) {
    const std::vector<std::uint64_t> before{1, 2, 3}, folded{9, 2, 8};
    EXPECT_EQ(NextLineage(7, before, folded), (std::vector<std::uint64_t>{7, 1, 9, 2, 3, 8}));
    std::vector<std::uint64_t> longer(100);
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = i + 10;
    EXPECT_EQ(NextLineage(1, longer).size(), LineageLength);
    EXPECT_EQ(ParseLineage(LineageBytes(before)), before);
    EXPECT_TRUE(ParseLineage(std::vector<std::uint8_t>{1, 2, 3}).empty());
    const std::vector<std::uint8_t> value{'T', 'P', 'F', '0'};
    TRegValue binary;
    binary.Kind = TRegValueKind::Binary;
    binary.Data = value;
    EXPECT_EQ(static_cast<std::uint32_t>(LineageHash(value)), BackupValueHash(binary))
        << "a backup is found by the hash in its name";
}

// A file that existed and is missing is waited for while it is swapped in; one that stays
// missing reads as empty after the wait, and one that never existed is not waited for.
TEST_F(FoldTest, AMissingFileIsWaitedForOnlyWhenItExisted) {
    const fs::path a = Machine("a");
    Save(Base, 2);
    const fs::path aside = dir / "aside.reg";
    fs::rename(a, aside);
    std::thread swap([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fs::rename(aside, a);
    });
    EXPECT_EQ(Stored()->Items().Count(), 2) << "read in the gap as if every favorite was gone";
    swap.join();

    fs::remove(a);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Stored()->Items().Count(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));

    SetRegistryGapWait(std::chrono::seconds(30));
    Machine("never");
    EXPECT_EQ(Stored()->Items().Count(), 0) << "waited for a file that never existed";
}

// The file replaced under a save after it read it: the save merges again with what came.
TEST_F(FoldTest, ASaveMergesAgainWhenTheFileIsReplacedBeforeItsRename) {
    const fs::path a = Machine("a");
    Save(Base, 2);
    TFavoriteItems mine;
    mine.LoadFromReg();
    mine.AddItem(4, 0, "/mine", "Mine");
    const fs::path theirs = dir / "theirs.reg";
    fs::copy_file(a, theirs);
    {
        SetRegistryFile(theirs.string());
        Change(Add(4, 0, "/theirs", "Theirs"));
        SetRegistryFile(a.string());
    }
    regfile_testing::BeforeNextRename([&] { fs::rename(theirs, a); });
    mine.SaveToReg();
    EXPECT_EQ(Aliases(*Stored()), (std::vector<std::string>{"Base1", "Base2", "Mine", "Theirs"}));
}

} // namespace
