// Backups of the stored favorites: .reg files of the Favorites key in a folder of the registry
// file's own, ordered by a sequence in their names and thinned by age.
#include "FavBackup.h"

#include "Exception.h"
#include "FavConsts.h"
#include "Registry.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace {

std::mutex gFolderMutex;
std::string gFolderOverride;
std::optional<std::chrono::system_clock::time_point> gClock;

// "Favorites-000042-20240131-142501-123-8c1f03a2.reg" (sequence, UTC time, hash of the value);
// before the sequence "Favorites-20240131-142501-123.reg".
constexpr std::string_view Prefix = "Favorites-";
constexpr std::string_view Suffix = ".reg";
constexpr std::size_t StampLength = 19; // YYYYMMDD-HHMMSS-mmm
constexpr int SequenceWidth = 6;        // at least, so that names list in order

using TMillis = std::chrono::sys_time<std::chrono::milliseconds>;

TMillis Now() {
    std::lock_guard lock(gFolderMutex);
    return std::chrono::floor<std::chrono::milliseconds>(
        gClock.value_or(std::chrono::system_clock::now()));
}

std::string Stamp(TMillis t) {
    using namespace std::chrono;
    const sys_days day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss<milliseconds> hms(t - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d-%03d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()),
                  static_cast<int>(hms.subseconds().count()));
    return text;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseStamp(std::string_view s, TMillis& t) {
    if (s.size() != StampLength)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((i == 8 || i == 15) ? s[i] != '-' : (s[i] < '0' || s[i] > '9'))
            return false;
    const auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    using namespace std::chrono;
    const year_month_day ymd{year(num(0, 4)), month(static_cast<unsigned>(num(4, 2))),
                             day(static_cast<unsigned>(num(6, 2)))};
    if (!ymd.ok() || num(9, 2) > 23 || num(11, 2) > 59 || num(13, 2) > 60)
        return false;
    t = sys_days(ymd) + hours(num(9, 2)) + minutes(num(11, 2)) + seconds(num(13, 2)) +
        milliseconds(num(16, 3));
    return true;
}

struct TFound {
    fs::path File;
    std::uint64_t Sequence = 0; // 0 for a name of the time alone
    TMillis Time;
    std::optional<std::uint32_t> Hash; // of the value held, when the name has it
};

} // namespace

// A hash of the value, in the name so that a save sees without reading the newest backup
// whether it may hold the same value.
std::uint32_t BackupValueHash(const TRegValue& value) {
    std::uint32_t h = 2166136261u; // FNV-1a
    const auto add = [&h](const void* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            h = (h ^ static_cast<const std::uint8_t*>(data)[i]) * 16777619u;
    };
    const std::uint32_t fields[] = {static_cast<std::uint32_t>(value.Kind), value.Number,
                                    value.RawType};
    add(fields, sizeof fields);
    add(value.Text.data(), value.Text.size());
    add(value.Data.data(), value.Data.size());
    return h;
}

namespace {

// Whether the name is one of our backups ("Favorites-SEQUENCE-STAMP[-HASH].reg", or of the
// time alone "Favorites-STAMP.reg"), and if so its sequence, time and hash.
bool ParseName(std::string_view name, TFound& found) {
    if (name.size() < Prefix.size() + StampLength + Suffix.size() ||
        name.substr(0, Prefix.size()) != Prefix || name.substr(name.size() - Suffix.size()) != Suffix)
        return false;
    std::string_view rest = name.substr(Prefix.size(), name.size() - Prefix.size() - Suffix.size());
    found.Sequence = 0;
    found.Hash.reset();
    if (rest.size() == StampLength)
        return ParseStamp(rest, found.Time);
    const std::size_t dash = rest.find('-');
    const std::string_view sequence = rest.substr(0, dash);
    if (dash == std::string_view::npos || !AllDigits(sequence) ||
        std::from_chars(sequence.data(), sequence.data() + sequence.size(), found.Sequence).ec !=
            std::errc() ||
        found.Sequence == 0)
        return false;
    rest.remove_prefix(dash + 1);
    if (rest.size() == StampLength + 9) {
        std::uint32_t hash = 0;
        const std::string_view hex = rest.substr(StampLength + 1);
        if (rest[StampLength] != '-' ||
            std::from_chars(hex.data(), hex.data() + hex.size(), hash, 16).ptr !=
                hex.data() + hex.size())
            return false;
        found.Hash = hash;
        rest = rest.substr(0, StampLength);
    }
    return ParseStamp(rest, found.Time);
}

// A temporary file that a save of a backup left: "BACKUP.PID.COUNTER.tmp".
bool IsTemporary(std::string_view name) {
    const std::optional<std::string_view> target = TempFileTarget(name);
    TFound backup;
    return target && ParseName(*target, backup);
}

// Oldest first: by sequence, and the names of the time alone by time.
bool Older(const TFound& a, const TFound& b) {
    return a.Sequence != b.Sequence ? a.Sequence < b.Sequence : a.Time < b.Time;
}

// Our backups in the folder, oldest first.
std::vector<TFound> Scan(const fs::path& folder) {
    std::vector<TFound> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        TFound backup;
        backup.File = it->path();
        if (it->is_regular_file(ec) && ParseName(it->path().filename().string(), backup))
            found.push_back(std::move(backup));
    }
    std::sort(found.begin(), found.end(), Older);
    return found;
}

std::vector<TBackup> Listed(const std::string& folder) {
    std::vector<TBackup> backups;
    if (folder.empty())
        return backups;
    const std::vector<TFound> found = Scan(folder);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        std::string time = Stamp(it->Time); // YYYYMMDD-HHMMSS-mmm
        time = time.substr(0, 4) + "-" + time.substr(4, 2) + "-" + time.substr(6, 2) + " " +
               time.substr(9, 2) + ":" + time.substr(11, 2) + ":" + time.substr(13, 2) + "." +
               time.substr(16, 3) + " UTC";
        backups.push_back({it->File.string(), std::move(time)});
    }
    return backups;
}

// Whether the file holds exactly these bytes.
bool Holds(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    if (fs::file_size(file, ec) != bytes.size() || ec)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> held(bytes.size());
    in.read(reinterpret_cast<char*>(held.data()), static_cast<std::streamsize>(held.size()));
    return in && held == bytes;
}

// Which backups (oldest first) the rules keep, counting hours and days back from `now`, or
// from the newest time among them when that is later (the clock went back).
std::vector<bool> Kept(const std::vector<TFound>& found, TMillis now) {
    using namespace std::chrono;
    std::vector<bool> keep(found.size(), false);
    for (std::size_t i = found.size() > BackupsKept ? found.size() - BackupsKept : 0;
         i < found.size(); ++i)
        keep[i] = true;
    for (const TFound& backup : found)
        now = std::max(now, backup.Time);
    // The newest in each bucket: the last one met, as they come oldest first.
    std::map<sys_time<hours>, std::size_t> byHour;
    std::map<sys_days, std::size_t> byDay;
    for (std::size_t i = 0; i < found.size(); ++i) {
        byHour[floor<hours>(found[i].Time)] = i;
        byDay[floor<days>(found[i].Time)] = i;
    }
    for (const auto& [hour, i] : byHour)
        if (floor<hours>(now) - hour < hours(BackupHoursKept))
            keep[i] = true;
    for (const auto& [day, i] : byDay)
        if (floor<days>(now) - day < days(BackupDaysKept))
            keep[i] = true;
    return keep;
}

// Removes the temporary files of backup saves in the folder; with `olderThan`, only those
// that were last written longer ago.
void RemoveTemporaries(const fs::path& folder,
                       std::optional<fs::file_time_type::duration> olderThan = std::nullopt) {
    std::error_code ec;
    const fs::file_time_type now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || !IsTemporary(it->path().filename().string()))
            continue;
        if (olderThan) {
            const fs::file_time_type written = it->last_write_time(ignored);
            if (ignored || now - written < *olderThan)
                continue;
        }
        fs::remove(it->path(), ignored);
    }
}

} // namespace

std::string BackupFolder() {
    {
        std::lock_guard lock(gFolderMutex);
        if (!gFolderOverride.empty())
            return gFolderOverride;
    }
    return DefaultBackupFolder();
}

void SetBackupFolder(const std::string& path) {
    std::lock_guard lock(gFolderMutex);
    gFolderOverride = path;
}

std::string SharedBackupFolder() {
    {
        std::lock_guard lock(gFolderMutex);
        if (!gFolderOverride.empty())
            return {};
    }
    return DefaultSharedBackupFolder();
}

std::vector<TBackup> ListBackups() {
    return Listed(BackupFolder());
}

std::vector<TBackup> ListSharedBackups() {
    return Listed(SharedBackupFolder());
}

TBackupWritten WriteBackup(const std::string& keyName, const TRegValue& value) {
    const fs::path folder = BackupFolder();
    const std::vector<TFound> found = Scan(folder);
    TRegDocument document;
    document.AddKey(keyName);
    document.SetValue(keyName, value);
    const std::uint32_t hash = BackupValueHash(value);
    // Only a likely match is read: writing the document twice would slow every save.
    if (!found.empty() && found.back().Hash.value_or(hash) == hash &&
        Holds(found.back().File, WriteRegFile(document, document.Format)))
        return {found.back().File.string(), false};

    const std::uint64_t sequence = found.empty() ? 1 : found.back().Sequence + 1;
    std::string number = std::to_string(sequence);
    if (number.size() < SequenceWidth)
        number.insert(0, SequenceWidth - number.size(), '0');
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    const fs::path file = folder / (std::string(Prefix) + number + "-" + Stamp(Now()) + "-" + hex +
                                    std::string(Suffix));
    SaveRegFile(file.string(), document);
    return {file.string(), true};
}

TRegValue ReadBackup(const std::string& file, const std::string& keyName) {
    const TRegDocument document = LoadRegFile(file);
    if (const TRegValue* value = document.FindValue(keyName, sFavIdent))
        return *value;
    throw ERegistryException("The backup \"" + file + "\" holds no value \"" +
                             std::string(sFavIdent) + "\" under [" + keyName + "]");
}

std::vector<std::string> BackupsOfHash(std::uint32_t hash) {
    std::vector<std::string> files;
    const std::vector<TFound> found = Scan(BackupFolder());
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (it->Hash == hash)
            files.push_back(it->File.string());
    return files;
}

void ThinBackups(std::span<const std::uint32_t> named) noexcept {
    try {
        const fs::path folder = BackupFolder();
        RemoveTemporaries(folder);
        // Other registry files' saves may write there still (programs started before the
        // folders were per registry file): only what no running save can be writing goes.
        if (const std::string shared = SharedBackupFolder(); !shared.empty())
            RemoveTemporaries(shared, std::chrono::hours(1));
        const std::vector<TFound> found = Scan(folder);
        const std::vector<bool> keep = Kept(found, Now());
        std::error_code ec;
        for (std::size_t i = 0; i < found.size(); ++i)
            if (!keep[i] && !(found[i].Hash && std::find(named.begin(), named.end(),
                                                          *found[i].Hash) != named.end()))
                fs::remove(found[i].File, ec); // an old backup left behind costs nothing
    } catch (const std::exception&) {
        // The value is stored; tidying the backups can wait for the next save.
    }
}

namespace backup_testing {
void SetClock(std::optional<std::chrono::system_clock::time_point> now) {
    std::lock_guard lock(gFolderMutex);
    gClock = now;
}
} // namespace backup_testing
