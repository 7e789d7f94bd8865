// Which backups stay: the newest by sequence, then the newest of each recent hour and day,
// with the clock set by the test.
#include "FavRecovery.h"
#include "RegFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using TTime = sys_time<milliseconds>;

const std::string Key = "HKEY_CURRENT_USER\\Favorites";
const TTime D = sys_days{2026y / March / 10};

TRegValue Value(int i) {
    TRegValue v;
    v.Name = "Items";
    v.Kind = TRegValueKind::Binary;
    v.Data = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    return v;
}

struct TMade {
    TTime Time;
    bool TimeOnlyName = false; // named as before the sequence
};

std::vector<TMade> Series(TTime start, int count, minutes step) {
    std::vector<TMade> made;
    for (int i = 0; i < count; ++i)
        made.push_back({start + i * step});
    return made;
}

std::vector<TMade> Join(std::initializer_list<std::vector<TMade>> parts) {
    std::vector<TMade> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<int> Range(int first, int last, std::vector<int> more = {}) {
    for (int i = first; i <= last; ++i)
        more.push_back(i);
    return more;
}

// A backup file as saves made them before names had a sequence.
std::string TimeOnlyBackup(const fs::path& folder, TTime t, int i) {
    const sys_days day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss<milliseconds> hms(t - day);
    char name[64];
    std::snprintf(name, sizeof name, "Favorites-%04d%02u%02u-%02d%02d%02d-%03d.reg",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
                  static_cast<int>(hms.subseconds().count()));
    TRegDocument document;
    document.AddKey(Key);
    document.SetValue(Key, Value(i));
    SaveRegFile((folder / name).string(), document);
    return (folder / name).string();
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
        std::vector<TMade> made; // in the order the backups are written
        TTime now;               // when they are thinned
        std::vector<int> kept;   // of `made`, newest first as listed
    };
    const auto timeOnly = [](TTime t) { return std::vector<TMade>{{t, true}}; };
    const Case cases[] = {
        {"a busy hour of edits keeps yesterday's",
         Join({Series(D - days(1) + hours(10), 1, {}), Series(D + hours(12), 60, minutes(1))}),
         D + hours(13), Range(41, 60, {0})},
        {"the newest of each of the last 48 hours and 30 days",
         Join({Series(D - days(40) + hours(12), 1, {}),
               Series(D - days(30) + hours(23), 1, {}),               // a day too old
               Series(D - days(29) + hours(8), 2, hours(12)),         // the second is its day's
               Series(D - days(2) + hours(12) + minutes(40), 1, {}),  // 48 hours back: too old
               Series(D - days(2) + hours(13) + minutes(10), 2, minutes(40)), // one per hour
               Series(D - days(2) + hours(14) + minutes(5), 1, {}),
               Series(D + hours(11), 20, minutes(2))}),
         D + hours(12), Range(3, 3, Range(6, 27))},
        // Hours and days count back from the latest backup, or all those ahead of the clock
        // would stay.
        {"after the clock went back the latest backup is still the newest",
         Join({Series(D - days(3) + hours(10), 2, hours(1)), Series(D - days(1) + hours(10), 1, {}),
               Series(D + hours(12), 5, minutes(1)),
               Series(D - days(10) + hours(9), 25, minutes(1))}),
         D - days(10) + hours(9) + minutes(30), Range(1, 2, Range(7, 7, Range(13, 32)))},
        {"names of the time alone are older than every numbered one",
         Join({timeOnly(D - days(1) + hours(9)), timeOnly(D - days(1) + hours(10)),
               timeOnly(D + hours(12) + minutes(30)), Series(D + hours(12), 22, minutes(1))}),
         D + hours(13), Range(0, 1, Range(5, 24))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name;
        SetBackupFolder(folder.string());
        std::vector<std::string> files;
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            const int n = static_cast<int>(i);
            if (c.made[i].TimeOnlyName) {
                files.push_back(TimeOnlyBackup(folder, c.made[i].Time, n));
                continue;
            }
            backup_testing::SetClock(c.made[i].Time);
            const TBackupWritten written = WriteBackup(Key, Value(n));
            ASSERT_TRUE(written.Written);
            files.push_back(written.File);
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
    const TBackupWritten first = WriteBackup(Key, Value(1));
    const TBackupWritten again = WriteBackup(Key, Value(1));
    EXPECT_FALSE(again.Written);
    EXPECT_EQ(again.File, first.File);
    EXPECT_EQ(ListBackups().size(), 1u);

    // Only the newest counts: the value of an older backup is written again.
    ASSERT_TRUE(WriteBackup(Key, Value(2)).Written);
    const TBackupWritten back = WriteBackup(Key, Value(1));
    EXPECT_TRUE(back.Written);
    ASSERT_EQ(ListBackups().size(), 3u);
    EXPECT_EQ(ListBackups().front().File, back.File);
    EXPECT_EQ(ReadBackup(back.File, Key), Value(1));
}

} // namespace
