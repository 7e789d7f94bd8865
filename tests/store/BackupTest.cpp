// Which backups stay: the newest by sequence, then the newest of each recent hour and day,
// with the clock set by the test.
#include "FavRecovery.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using TTime = sys_time<milliseconds>;

const std::string Key = "HKEY_CURRENT_USER\\Favorites";
const TTime D = sys_days{2026y / March / 10};

TRegValue Value(int i) {
    return {"Items", TRegValueKind::Binary, "", 0, 0, {std::uint8_t(i), std::uint8_t(i >> 8)}};
}

struct TMade {
    TTime Time;
    bool TimeOnlyName = false; // named as before the sequence
};
using TMadeList = std::vector<TMade>;

// `count` backups from `start`, `step` apart.
TMadeList Series(TTime start, int count = 1, minutes step = {}) {
    TMadeList made;
    for (int i = 0; i < count; ++i)
        made.push_back({start + i * step});
    return made;
}
TMadeList operator+(TMadeList a, const TMadeList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<int> Range(int first, int last, std::vector<int> more = {}) {
    for (int i = first; i <= last; ++i)
        more.push_back(i);
    return more;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTestDir("store_backup_");
        SetBackupFolder(dir.string());
    }
    void TearDown() override {
        backup_testing::SetClock(std::nullopt);
        SetBackupFolder("");
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST_F(BackupTest, ThinningKeepsTheNewestAndTheNewestOfEachRecentHourAndDay) {
    struct Case {
        const char* name;
        TMadeList made;        // in the order the backups are written
        TTime now;               // when they are thinned
        std::vector<int> kept;   // of `made`, newest first as listed
    };
    const auto timeOnly = [](TTime t) { return TMadeList{{t, true}}; };
    const Case cases[] = {
        {"a busy hour of edits keeps yesterday's",
         Series(D - days(1) + hours(10)) + Series(D + hours(12), 60, minutes(1)), D + hours(13),
         Range(41, 60, {0})},
        {"the newest of each of the last 48 hours and 30 days",
         Series(D - days(40)) + Series(D - days(30) + hours(23)) // a day too old
             + Series(D - days(29) + hours(8), 2, hours(12))     // the second is its day's
             + Series(D - days(2) + hours(12) + minutes(40))     // 48 hours back: too old
             + Series(D - days(2) + hours(13) + minutes(10), 2, minutes(40)) // one per hour
             + Series(D - days(2) + hours(14) + minutes(5)) + Series(D + hours(11), 20, minutes(2)),
         D + hours(12), Range(3, 3, Range(6, 27))},
        // Hours and days count back from the latest backup, or all those ahead of the clock
        // would stay.
        {"after the clock went back the latest backup is still the newest",
         Series(D - days(3) + hours(10), 2, hours(1)) + Series(D - days(1) + hours(10)) +
             Series(D + hours(12), 5, minutes(1)) + Series(D - days(10) + hours(9), 25, minutes(1)),
         D - days(10) + hours(9) + minutes(30), Range(1, 2, Range(7, 7, Range(13, 32)))},
        {"names of the time alone are older than every numbered one",
         timeOnly(D - days(1) + hours(9)) + timeOnly(D - days(1) + hours(10)) +
             timeOnly(D + hours(12) + minutes(30)) + Series(D + hours(12), 22, minutes(1)),
         D + hours(13), Range(0, 1, Range(5, 24))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        SetBackupFolder(folder.string());
        std::vector<std::string> files;
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            backup_testing::SetClock(c.made[i].Time);
            files.push_back(WriteBackup(Key, Value(static_cast<int>(i))).File);
            if (c.made[i].TimeOnlyName) { // "Favorites-STAMP.reg", as before the sequence
                const std::string name = fs::path(files.back()).filename().string();
                const fs::path old = folder / ("Favorites-" + name.substr(17, 19) + ".reg");
                fs::rename(files.back(), old);
                files.back() = old.string();
            }
        }
        backup_testing::SetClock(c.now);
        ThinBackups();

        std::vector<int> kept = c.kept;
        std::sort(kept.rbegin(), kept.rend());
        std::vector<std::string> expected, listed;
        for (const int i : kept)
            expected.push_back(fs::path(files[static_cast<std::size_t>(i)]).filename().string());
        for (const TBackup& backup : ListBackups())
            listed.push_back(fs::path(backup.File).filename().string());
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(BackupTest, AValueTheNewestBackupHoldsIsNotWrittenAgain) {
    const std::string first = WriteBackup(Key, Value(1)).File;
    const TBackupWritten again = WriteBackup(Key, Value(1));
    EXPECT_EQ(std::pair(again.File, again.Written), std::pair(first, false));
    // Only the newest counts: the value of an older backup is written again.
    WriteBackup(Key, Value(2));
    EXPECT_TRUE(WriteBackup(Key, Value(1)).Written);
    EXPECT_EQ(ListBackups().size(), 3u);
}

} // namespace
