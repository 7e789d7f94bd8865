// Saving over a stored value that others change: two writers, merges, backups.
#include "Exception.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "FavTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include "ChildProcess.h"

#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace favtest;

#ifdef _WIN32
// The collection under the running test's own key of the real registry.
class TItems : public TFavoriteItems {
public:
    // The same redirect as in the registry tests: the collection lives under the running test's
    // own key.
    std::string GetSection() const override {
        return "\\" + testsupport::WinRegistryTest::TestKeyName();
    }
};
using SaveTestBase = testsupport::WinRegistryTest;
#else
using TItems = TFavoriteItems;
using SaveTestBase = ::testing::Test;
#endif

class SaveTest : public SaveTestBase {
protected:
    // On Windows the registry is real, and only the backup folder is moved into the test folder.
    // Elsewhere the registry file lives there, and backups go to their default place beside it, as
    // the first backup test checks.
    void SetUp() override {
        SaveTestBase::SetUp();
        dir = testsupport::FreshTestDir("store_save_");
#ifdef _WIN32
        SetBackupFolder((dir / "backups").string());
#else
        SetRegistryFile((dir / "HKEY_CURRENT_USER.reg").string());
#endif
    }
    // Settings are reset before the folder is removed, and the base fixture tears down last, the
    // reverse of SetUp.
    void TearDown() override {
        SetBackupFolder("");
        SetRegistryFile("");
        fs::remove_all(dir);
        SaveTestBase::TearDown();
    }
    // A fresh collection is made only to ask for the section and key name that every TItems uses.
    static std::string Section() { return TItems().GetSection(); }
    static std::string KeyName() { return TItems().RegistryKeyName(); }
    // A missing value reads as no bytes.
    static std::vector<std::uint8_t> Stored() {
        const std::optional<TRegValue> v = TRegIniFile(Section()).ReadValue("Items");
        return v ? v->Data : std::vector<std::uint8_t>{};
    }
    // Writes raw bytes straight through the registry layer, bypassing the collection's SaveToReg.
    static void Store(const std::vector<std::uint8_t>& bytes) {
        TRegIniFile(Section()).WriteBinaryData("Items", bytes.data(), bytes.size());
    }
    static void StoreRecords(const std::vector<std::string>& records, int lastID) {
        TFavoriteItems items;
        Fill(items, records, lastID);
        Store(WriteFavoriteStream(items));
    }
    // A change is saved, and in time: a lock that stayed held would fail the save.
    static void ExpectASaveGoesThrough() {
        // A bounded wait: a lock that stays held makes the save throw, which EXPECT_NO_THROW
        // reports, as the lock test shows for 100 milliseconds.
        SetRegistryLockTimeout(std::chrono::milliseconds(2000));
        TItems items;
        items.LoadFromReg();
        Rename(1, "after the crash")(items);
        EXPECT_NO_THROW(items.SaveToReg());
        SetRegistryLockTimeout(std::chrono::milliseconds(0));
        TItems stored;
        stored.LoadFromReg();
        // Reloading from the store shows the rename was written, not just kept in memory.
        ASSERT_NE(stored.FindItem(1), nullptr);
        EXPECT_EQ(GetPart(*stored.FindItem(1), 5, '|'), "after the crash");
    }
    // The backup folder made unusable: a plain file stands where it would go.
    void BlockBackups() const {
        // A plain file named blocker makes any folder below it impossible to create.
        std::ofstream(dir / "blocker") << "x";
        SetBackupFolder((dir / "blocker" / "backups").string());
    }

    fs::path dir;
};

// Two top-level records, the group G with id 3, and c, id 4, inside G.
const std::vector<std::string> Start = {
    R(0, 0, fitUnit, 1, "/p/a.pas", "a"),
    R(0, 1, fitFile, 2, "/p/b.txt", "b"),
    R(0, 2, fitGroup, 3, "", "G"),
    R(3, 0, fitUnit, 4, "/p/c.pas", "c"),
};

// Every change of both writers is in the collection, and it is well formed.
void ExpectEveryChange(TFavoriteItems& items, bool lateA, bool lateB) {
    std::map<std::string, std::string> byAlias; // alias -> record
    std::set<int> ids;
    std::set<std::pair<int, int>> places;
    for (const std::string& r : items.Items()) {
        // Keyed by alias, part 5, so each writer's change is found by name.
        byAlias[GetPart(r, 5, '|')] = r;
        EXPECT_TRUE(ids.insert(GetIntPart(r, 3, '|')).second) << "repeated id: " << r;
        EXPECT_TRUE(places.insert({GetIntPart(r, 0, '|'), GetIntPart(r, 1, '|')}).second)
            << "repeated position: " << r;
        EXPECT_LE(GetIntPart(r, 3, '|'), items.LastID());
    }
    // Every alias must be present before the map is indexed, since operator[] would otherwise
    // insert an empty record for a missing one.
    ASSERT_TRUE(byAlias.count("renamed by A") && byAlias.count("b") && byAlias.count("fromA") &&
                byAlias.count("fromB") && byAlias.count("z.pas"));
    EXPECT_EQ(GetPart(byAlias["renamed by A"], 4, '|'), "/p/a.pas");
    EXPECT_EQ(GetPart(byAlias["b"], 4, '|'), "/q/b.txt"); // B's re-point
    EXPECT_FALSE(byAlias.count("c"));                      // B's delete
    // z.pas sits inside the group B added, so its parent is that group's id.
    EXPECT_EQ(GetIntPart(byAlias["z.pas"], 0, '|'), GetIntPart(byAlias["fromB"], 3, '|'));
    // A's reorder: b now stands before a.
    EXPECT_LT(GetIntPart(byAlias["b"], 1, '|'), GetIntPart(byAlias["renamed by A"], 1, '|'));
    // A's rename of G is present only when A's later edit ran.
    EXPECT_EQ(byAlias.count("G by A"), lateA ? 1u : 0u);
    if (lateB) {
        ASSERT_TRUE(byAlias.count("late"));
        // The late record belongs inside G, whose id is 3.
        EXPECT_EQ(GetIntPart(byAlias["late"], 0, '|'), 3);
    }
}

TEST_F(SaveTest, TwoWritersInAnyOrderKeepEveryChange) {
    // A adds fromA at the top, renames id 1 and swaps the places of ids 1 and 2.
    const Edit editA = Then(Then(Add(fitFile, 0, "/p/fromA.txt", "fromA"), Rename(1, "renamed by A")),
                            Exchange(1, 2));
    // B deletes c (id 4), re-points b (id 2) and adds the group fromB holding z.pas.
    const Edit editB =
        Then(Then(Remove(4), Repoint(2, "/q/b.txt")), AddGroup(0, "fromB", {"/p/z.pas"}));
    const Edit lateA = Rename(3, "G by A");
    const Edit lateB = Add(fitUnit, 3, "/p/late.pas", "late");
    // l load, e edit, c edit on a copy assigned back (as the Edit dialog does), f a later edit,
    // s save; each followed by the writer, A or B.
    const char* scripts[] = {
        "lA lB eA eB sA sB", "lA lB eA eB sB sA", "lA eA sA lB eB sB",
        "lA lB cA eB sB sA", "lA lB eB sB eA sA fB sB", "lA lB eA sA eB sB fA sA fB sB",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // Every script starts from the same stored value: Start with LastID 4.
        StoreRecords(Start, 4);
        TItems a, b;
        TItems* last = nullptr;
        bool didLateA = false, didLateB = false;
        std::istringstream steps(script);
        for (std::string step; steps >> step;) {
            // The second letter picks the writer; the first letter picks the action.
            TItems& who = step[1] == 'A' ? a : b;
            switch (step[0]) {
            case 'l': who.LoadFromReg(); break;
            case 'e': (&who == &a ? editA : editB)(who); break;
            case 'c': {
                // The edit is made on a copy and assigned back, so the script checks that a
                // collection given its edits through Assign still merges like one edited in place.
                TFavoriteItems copy;
                copy.Assign(who);
                editA(copy);
                who.Assign(copy);
                break;
            }
            case 'f':
                (&who == &a ? lateA : lateB)(who);
                (&who == &a ? didLateA : didLateB) = true;
                break;
            // Remembers the writer that saved last; the stored value must equal its collection.
            case 's': who.SaveToReg(); last = &who; break;
            }
        }
        TItems stored;
        stored.LoadFromReg();
        ExpectEveryChange(stored, didLateA, didLateB);
        // The last writer holds what it stored.
        EXPECT_EQ(WriteFavoriteStream(*last), Stored());
    }
}

TEST_F(SaveTest, EverySaveThatChangesTheValueKeepsABackupFirst) {
    TItems items;
    items.LoadFromReg();
    items.AddItem(fitUnit, 0, "/p/a.pas", "a");
    TSaveReport r = items.SaveToReg(); // nothing was stored: nothing to keep
    EXPECT_TRUE(r.Changed);
    EXPECT_TRUE(r.BackupFiles.empty());
    EXPECT_TRUE(ListBackups().empty());

    const std::vector<std::uint8_t> first = Stored();
    // Saving again with nothing changed writes nothing and keeps no backup.
    r = items.SaveToReg();
    EXPECT_FALSE(r.Changed);
    EXPECT_TRUE(r.BackupFiles.empty());

    items.ChangeAlias(items.GetItem(0), "A");
    r = items.SaveToReg();
    EXPECT_FALSE(r.Merged);
    ASSERT_EQ(r.BackupFiles.size(), 1u);
    // The one backup holds the value as it stood before this save, which is the one read into
    // first.
    EXPECT_EQ(ReadBackup(r.BackupFiles[0], KeyName()).Data, first);
    EXPECT_EQ(Stored(), WriteFavoriteStream(items));
    const std::vector<TBackup> listed = ListBackups();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].File, r.BackupFiles[0]);
#ifndef _WIN32
    SetBackupFolder("");
    // Beside the registry file, in a folder of its own.
    EXPECT_EQ(fs::path(BackupFolder()), dir / "backups" / "HKEY_CURRENT_USER.reg");
#endif
}

TEST_F(SaveTest, ValueThatCannotBeReadAtSaveIsBackedUpAndNotMerged) {
    StoreRecords(Start, 4);
    TItems items;
    items.LoadFromReg();
    items.AddItem(fitFile, 0, "/p/n.txt", "n");
    // The value is damaged after the load, so the save cannot merge with it. It stores its own
    // collection and keeps the damaged bytes as a backup.
    const std::vector<std::uint8_t> garbage = testsupport::B("TPF0 damaged");
    Store(garbage);

    const TSaveReport r = items.SaveToReg();
    EXPECT_TRUE(r.StoredUnreadable);
    EXPECT_FALSE(r.Merged);
    EXPECT_EQ(Stored(), WriteFavoriteStream(items));
    ASSERT_EQ(r.BackupFiles.size(), 1u);
    EXPECT_EQ(ReadBackup(r.BackupFiles[0], KeyName()).Data, garbage);
}

TEST_F(SaveTest, FailedBackupNeverCostsTheChangesNorAnUnreadableValue) {
    StoreRecords(Start, 4);
    TItems a, b;
    a.LoadFromReg();
    b.LoadFromReg();
    // B saves first, so A's later save has to merge B's rename with its own.
    Rename(2, "by B")(b);
    b.SaveToReg();
    Rename(1, "by A")(a);
    BlockBackups();

    const TSaveReport r = a.SaveToReg();
    // The merge still happens, and the backup failure is reported in BackupError rather than
    // thrown.
    EXPECT_TRUE(r.Merged);
    EXPECT_FALSE(r.BackupError.empty());
    TItems stored;
    stored.LoadFromReg();
    EXPECT_EQ(stored.Items().Lines(), Sorted({R(0, 0, fitUnit, 1, "/p/a.pas", "by A"),
                                              R(0, 1, fitFile, 2, "/p/b.txt", "by B"), Start[2],
                                              Start[3]}));

    // A value that cannot be read exists nowhere else: without a backup it stays.
    const std::vector<std::uint8_t> garbage = testsupport::B("garbage");
    Store(garbage);
    EXPECT_THROW(a.SaveToReg(), ERegistryException);
    // Replacing the value directly is refused in the same way.
    EXPECT_THROW(ReplaceStoredValue(Section(), WriteFavoriteStream(a)), ERegistryException);
    EXPECT_EQ(Stored(), garbage);
}

TEST_F(SaveTest, LaterWritersChangeGivingWayToADeletionIsKeptToo) {
    StoreRecords(Start, 4);
    TItems a, b;
    a.LoadFromReg();
    b.LoadFromReg();
    // B deletes the record with id 2, which A then renames.
    Remove(2)(b);
    b.SaveToReg();
    const std::vector<std::uint8_t> beforeA = Stored();
    Then(Rename(2, "kept somewhere"), Rename(1, "A"))(a);
    const std::vector<std::uint8_t> own = WriteFavoriteStream(a);

    const TSaveReport r = a.SaveToReg();
    EXPECT_EQ(r.Conflicts, 1);
    ASSERT_EQ(r.BackupFiles.size(), 2u); // A's own collection, then the value it replaced
    EXPECT_EQ(ReadBackup(r.BackupFiles[0], KeyName()).Data, own);
    EXPECT_EQ(ReadBackup(r.BackupFiles[1], KeyName()).Data, beforeA);
    // The newest backup, the stored value A replaced, is listed first.
    EXPECT_EQ(ListBackups().front().File, r.BackupFiles[1]); // restore's default
    ASSERT_EQ(r.Clashes.size(), 1u);
    EXPECT_EQ(r.Clashes[0].Kind, TMergeClash::TheirsDeleted);
    EXPECT_EQ(r.Clashes[0].Id, 2);
    // OwnBackup and StoredBackup name the same files as BackupFiles, in that order.
    EXPECT_EQ(r.OwnBackup, r.BackupFiles[0]);
    EXPECT_EQ(r.StoredBackup, r.BackupFiles[1]);
}

TEST_F(SaveTest, BackupsRotateKeepingTheNewest) {
    // The folder is made by hand so that a file which is not a backup can sit among the backups.
    fs::create_directories(BackupFolder());
    std::ofstream(fs::path(BackupFolder()) / "mine.reg") << "not a backup";
    for (int i = 0; i < 25; ++i) {
        TRegValue v;
        v.Name = "Items";
        // The last one is a string value, whose Text must come back as it was.
        v.Kind = i == 24 ? TRegValueKind::String : TRegValueKind::Binary; // kept as it is
        v.Text = "text value";
        v.Data = {static_cast<std::uint8_t>(i)};
        WriteBackup(KeyName(), v);
    }
    ThinBackups();
    const std::vector<TBackup> backups = ListBackups();
    // Only BackupsKept remain, newest first. backups[0] is the string value written last, and
    // backups[i] holds byte 24 - i, so backups[1] holds 23.
    ASSERT_EQ(backups.size(), BackupsKept);
    EXPECT_EQ(ReadBackup(backups[0].File, KeyName()).Text, "text value");
    for (std::size_t i = 1; i < backups.size(); ++i) {
        // The file names alone order the backups, with the newest name largest.
        EXPECT_LT(backups[i].File, backups[i - 1].File); // names sort in order
        EXPECT_EQ(ReadBackup(backups[i].File, KeyName()).Data,
                  std::vector<std::uint8_t>{static_cast<std::uint8_t>(24 - i)});
    }
    // Thinning leaves files that are not backups alone.
    EXPECT_TRUE(fs::exists(fs::path(BackupFolder()) / "mine.reg"));
    // The time is given to the millisecond with its zone, matching the length of the sample text.
    EXPECT_EQ(backups[0].Time.size(), std::string("2024-01-31 14:25:01.123 UTC").size());
    // ReadBackup refuses a file that is not a backup.
    EXPECT_THROW(ReadBackup((fs::path(BackupFolder()) / "mine.reg").string(), KeyName()),
                 ERegistryException);
}

} // namespace

// The lock held elsewhere (here by another thread, which takes it as another process would):
// every kind of save gives up after the timeout, names the lock, and writes nothing.
TEST_F(SaveTest, ASaveThatCannotGetTheLockWritesNothingAndNamesTheLock) {
    StoreRecords(Start, 4);
    const std::vector<std::uint8_t> before = Stored();
    TItems items;
    items.LoadFromReg();
    Rename(1, "not saved")(items);

    // locked tells the main thread the lock is held before any save starts; done keeps it held
    // until all three saves have been tried.
    std::promise<void> locked, done;
    std::thread holder([&] {
        const TRegistryLock lock(Section());
        locked.set_value();
        done.get_future().wait();
    });
    locked.get_future().wait();
    // The timeout appears in the error message, so each save must report "100 milliseconds".
    SetRegistryLockTimeout(std::chrono::milliseconds(100));
    const std::vector<std::uint8_t> other = WriteFavoriteStream(items);
    // Three ways of writing: the collection's save, a direct replace, and a raw write through
    // TRegIniFile. Each must take the same lock.
    const std::vector<std::function<void()>> saves = {
        [&] { items.SaveToReg(); },
        [&] { ReplaceStoredValue(Section(), other); },
        [&] { Store(other); },
    };
    for (std::size_t i = 0; i < saves.size(); ++i) {
        SCOPED_TRACE(i);
        try {
            saves[i]();
            ADD_FAILURE() << "saved while the lock was held";
        } catch (const ERegistryException& e) {
            EXPECT_NE(e.Message().find(TRegistryLock::LockName(Section())), std::string::npos)
                << e.Message();
            EXPECT_NE(e.Message().find("100 milliseconds"), std::string::npos) << e.Message();
        }
        // Each failed save leaves the stored bytes as they were.
        EXPECT_EQ(Stored(), before);
    }
    // No backup was made either: each save gave up before backing anything up.
    EXPECT_TRUE(ListBackups().empty());
    done.set_value();
    holder.join();

    // Released, the same save goes through.
    items.SaveToReg();
    SetRegistryLockTimeout(std::chrono::milliseconds(0));
    TItems stored;
    stored.LoadFromReg();
    ASSERT_NE(stored.FindItem(1), nullptr);
    EXPECT_EQ(GetPart(*stored.FindItem(1), 5, '|'), "not saved");
}

#ifndef _WIN32
// A process that dies holding the lock takes it with it; the lock file it leaves is made with
// the registry file's permissions and serves the next save.
TEST_F(SaveTest, ALockLeftByAKilledProcessBlocksNobody) {
    StoreRecords(Start, 4);
    const fs::path registry = RegistryFile();
    // These are the permissions the lock file is expected to copy.
    fs::permissions(registry, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path lockFile = TRegistryLock::LockName(Section());
    // The child must create the lock file itself, or the permission check would test an older
    // file.
    fs::remove(lockFile);

    // The child writes one byte once it holds the lock, and the parent's read blocks until then,
    // so the kill below always hits a holder.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    testsupport::ChildProcess holder = testsupport::ChildProcess::Fork([&] {
        const TRegistryLock lock(Section());
        const char held = 'x';
        [[maybe_unused]] const auto n = ::write(pipeFds[1], &held, 1);
        ::pause();
    });
    ::close(pipeFds[1]);
    char held = 0;
    ASSERT_EQ(::read(pipeFds[0], &held, 1), 1);
    ::close(pipeFds[0]);
    holder.Kill();
    ASSERT_FALSE(holder.Running());
    // The killed holder leaves its lock file behind, yet the save below must still go through.
    ASSERT_TRUE(fs::exists(lockFile));
    EXPECT_EQ(fs::status(lockFile).permissions() & fs::perms::all, fs::status(registry).permissions() & fs::perms::all);

    ExpectASaveGoesThrough();
}
#else
// A holder that dies with the lock leaves the mutex abandoned; the next save takes it.
TEST_F(SaveTest, ALockLeftByADeadHolderBlocksNobody) {
    StoreRecords(Start, 4);
    const std::string name = TRegistryLock::LockName(Section());
    HANDLE left = nullptr;
    // The thread takes the mutex and ends without releasing it, which leaves the mutex abandoned.
    // The handle stays open, so the mutex still exists.
    std::thread([&] {
        left = CreateMutexA(nullptr, FALSE, name.c_str());
        WaitForSingleObject(left, INFINITE); // taken, and never released
    }).join();
    ASSERT_NE(left, nullptr);

    ExpectASaveGoesThrough();
    // Closed only after the save, so the abandoned mutex existed throughout.
    CloseHandle(left);
}
#endif
