// favorites repair: a stored value that cannot be read, or records that break the rules,
// recovered and stored as a clean value.
#include "Command.h"
#include "Exception.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "RegFile.h"
#include "Registry.h"
#include "RegistryLock.h"

#include <filesystem>
#include <optional>

namespace tool {

namespace {

// The registry file as it was, kept beside the backups before a repair rewrites it.
std::string KeepDamagedFile(const std::string& file) {
    namespace fs = std::filesystem;
    const fs::path folder = BackupFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int n = 1;; ++n) {
        const fs::path copy =
            folder / (fs::path(file).filename().string() + ".damaged-" + std::to_string(n));
        if (fs::exists(copy, ec))
            continue;
        if (!fs::copy_file(file, copy, ec))
            throw ToolError("repair: cannot keep a copy of \"" + file + "\": " + ec.message());
        return copy.string();
    }
}

// Every copy of the stored value, the one in use last. A registry file that no longer parses
// (trailing NULs, garbage lines) is first rewritten without its unreadable lines, kept as it
// was; `note` then says so.
std::vector<TRegValue> StoredCopies(const std::string& section, std::string& note) {
    const std::string name(sFavIdent);
    const std::string key = "HKEY_CURRENT_USER\\" + RegistrySubKey(section);
    std::optional<TRegValue> value;
    try {
        value = TRegIniFile(section).ReadValue(name);
    } catch (const ERegistryException&) {
        // Only a registry file can hold text that does not parse.
        const std::string file = RegistryFile();
        try {
            LoadRegFile(file);
        } catch (const ERegistryException&) {
            TRegDocument document;
            int dropped = 0;
            // An odd file (a pipe, a device, one over the limit) is refused as reading refuses it.
            const std::vector<std::uint8_t> bytes = ReadRegFileBytes(file);
            try {
                document = ParseDamagedRegFile(bytes, dropped);
            } catch (const ERegistryException&) {
                throw ToolError("repair: the registry file \"" + file +
                                "\" cannot be read, not even in part");
            }
            const std::string kept = KeepDamagedFile(file);
            SaveRegFile(file, document);
            NoteStored();
            note = "; dropped " + std::to_string(dropped) + " unreadable line(s) of " + file +
                   ", which is kept as it was in " + kept;
            return ValueCopies(document, key, name);
        }
        throw;
    }
    if (!value)
        return {};
    // The registry file may hold the value more than once; a registry holds it once.
    try {
        std::vector<TRegValue> copies = ValueCopies(LoadRegFile(RegistryFile()), key, name);
        if (!copies.empty() && copies.back() == *value)
            return copies;
    } catch (const ERegistryException&) {
    }
    return {*value};
}

int Run(const Args& args) {
    ExpectNoMore(args, 0, "repair");
    const std::string section = TFavoriteItems().GetSection();
    // The value repaired is the value replaced: no other writer comes in between.
    const TRegistryLock lock(section);
    std::string note;
    const std::vector<TRegValue> copies = StoredCopies(section, note);
    TFavoriteItems repaired;
    const TRepairChoice choice = ChooseRepairCopy(copies, repaired);
    if (choice.Bytes.empty()) {
        WriteStdout(note.empty() ? std::string("nothing to repair\n")
                                 : "Repaired the registry file" + note + "\n");
        return 0;
    }
    const TRepairOutcome& outcome = choice.Outcome;
    const TSaveReport report = ReplaceStoredValue(section, choice.Bytes);
    Report(report);
    WriteStdout("Repaired the stored favorites: kept " + std::to_string(outcome.Kept()) +
                ", salvaged " + std::to_string(outcome.Salvaged) + ", dropped " +
                std::to_string(outcome.Dropped()) + " record(s) (" + Counts(repaired) + ")" +
                (report.BackupFiles.empty()
                     ? std::string()
                     : "; the value it replaced is kept in " + report.BackupFiles.back()) +
                note + "\n");
    return 0;
}

} // namespace

extern const TCommand RepairCommand{
    "repair", "repair",
    "recover the records of a stored value that cannot be\n"
    "read, or mend records that break the record rules,\n"
    "and store them as a clean value; it reads a registry\n"
    "file damaged around the value, and every copy of it",
    {}, Run};

} // namespace tool
