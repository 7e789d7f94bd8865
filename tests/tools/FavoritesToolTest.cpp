/*
 * End-to-end tests of the favorites command-line tool, each command run as a real process through
 * RunTool, StartTool or ChildProcess against a registry of the test's own: a .reg file under
 * dir/cfg off Windows, a key of its own on Windows. FavoritesToolFiles builds a fresh folder with
 * three files, then a ScopedTestRegistry, and removes both in the reverse order.
 * FavoritesToolScenario runs each Scenarios() row with "@" expanded to that folder.
 * FavoritesToolTree imports a known tree first. StoreRaw bypasses the tool to plant broken values,
 * Stored() snapshots everything so a test can tell nothing was written, and
 * RunWhileAnotherProgramStores holds the save lock to force a merge.
 */
#include "AccentedNames.h"
#include "FavRecent.h"
#include "MachineState.h"
#include "RegFile.h"
#include "Registry.h"
#include "RegistryLock.h"

#include "TestSupport.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
// windows.h first: winternl.h needs its types.
#include <winternl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

using testsupport::ChildProcess;
using testsupport::ExpectRefused;
using testsupport::RunTool;
using testsupport::StartTool;
using Result = testsupport::RunResult;

std::string ReadFile(const fs::path& file) {
    return testsupport::ReadFileText(file);
}

// Binary mode keeps the bytes exactly as given, so CR LF, NUL and 0x1A reach the file unchanged on
// Windows too; a failed flush is a non-fatal test failure, and the test goes on.
void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out.flush())
        ADD_FAILURE() << "cannot write " << file;
}

// Each char becomes one byte as it stands, so a value the tool printed can be compared with the
// Data of a TRegValue.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Whether the started tool comes to wait for the lock of the Favorites key, which this process
// holds; it has read the stored value by then.
bool WaitsForTheLock(ChildProcess& tool) {
    // Off Windows the name is compared, as a path, with the targets of the tool's open
    // descriptors; on Windows it names the mutex opened below.
    const std::string lock = TRegistryLock::LockName("\\Favorites");
#ifdef _WIN32
    // The lock is a named mutex: the tool's handle to it comes after the lock's and this one.
    using Query = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    // NtQueryObject is looked up at run time; when it or the mutex cannot be had, the loop never
    // runs and the function answers false.
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
    // Opening the mutex here adds a handle of its own, which is why more than two handles (the
    // lock's, this one, the tool's) means the tool holds one.
    const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, lock.c_str());
    bool waiting = false;
    // At most 2000 rounds of up to 2 ms each, about four seconds, ending early once the tool is
    // waiting or has ended.
    for (int i = 0; query && mutex && i < 2000 && !waiting; ++i) {
        PUBLIC_OBJECT_BASIC_INFORMATION info{};
        // A negative NTSTATUS is a failure, which leaves waiting false for this round.
        waiting = query(mutex, ObjectBasicInformation, &info, sizeof info, nullptr) >= 0 &&
                  info.HandleCount > 2;
        // Wait returning true means the tool exited; it cannot come to wait any more, so the
        // search stops with false.
        if (!waiting && tool.Wait(std::chrono::milliseconds(2)))
            break; // the tool ended without waiting
    }
    if (mutex)
        CloseHandle(mutex);
    return waiting;
#else
    // The tool opens the lock file after its exec: until then the child holds this process's
    // descriptors.
    const fs::path proc = "/proc/" + std::to_string(tool.Pid());
    // Canonical, because the kernel's exe link is a resolved path. Until the link names the tool,
    // the child is still the forked copy of this process and holds this process's own lock
    // descriptor, which would match falsely.
    const fs::path exe = fs::canonical(testsupport::FavoritesProgram());
    bool waiting = false;
    // At most 2000 rounds with a 2 ms pause between them, so a tool that never waits fails the
    // test after a few seconds.
    for (int i = 0; i < 2000 && !waiting; ++i) {
        // The error code ends a round quietly when the process exits or a descriptor closes during
        // the scan, instead of throwing.
        std::error_code ec;
        if (fs::read_symlink(proc / "exe", ec) == exe)
            for (fs::directory_iterator it(proc / "fd", ec), end; !ec && it != end;
                 it.increment(ec))
                waiting = waiting || fs::read_symlink(it->path(), ec) == lock;
        if (!waiting)
            ::usleep(2000);
    }
    return waiting;
#endif
}

// The lock saves take on Windows, as --help names it.
const char* const LockMutex = "Local\\Quarvel.Registry.HKEY_CURRENT_USER/FAVORITES";

// What --help names: every command with its arguments, the global option, the lock of each
// system.
const char* const HelpNames[] = {
    "list [--json]", "check [--json]", "add", "add-request", "encode", "decode",
    "export-value", "import-value", "export-reg", "import-reg", "remove ID",
    "rename ID ALIAS", "move ID --parent GROUP", "relocate OLD NEW [--dry-run]",
    "repair", "backups", "restore [N]", "--registry", "find [--json] [--limit N] [QUERY]",
    "FILE.lock beside the registry file", LockMutex,
};

// Each HelpNames entry only has to appear somewhere in the output, so the test does not pin its
// layout; standard error must stay empty.
TEST(FavoritesTool, HelpNamesEveryCommand) {
    const Result help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* name : HelpNames)
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
    // A command's --help is the whole help.
    EXPECT_EQ(RunTool({"add", "--help"}).out, help.out);
#ifdef _WIN32
    // The mutex name --help prints is the one the tool's lock code computes, so the two cannot
    // drift apart.
    EXPECT_EQ(TRegistryLock::LockName("\\Favorites"), LockMutex);
#endif
}

// Each text goes through encode and then decode and must come back byte for byte; the status of
// encode is asserted first, so a failed encode stops the case instead of decoding its error.
TEST(FavoritesTool, EncodeAndDecode) {
    // A record with a path of over 300 characters, to show that long fields survive the round
    // trip.
    const std::string long_record = "000000000|000|3|1|/x/" + std::string(300, 'l') + "|long";
    // The cases: no records; two records with a group; a negative LastID with an empty line and a
    // record of empty fields; and a value whose bytes include the two that text mode would alter.
    const std::vector<std::string> texts = {
        "0\n",
        "40000\n000000000|000|2|1|/home/u/Unit1.pas|Unit1.pas\n000000000|001|5|2||G\n",
        "-1\n\n|||\n" + long_record + "\n",
        // Bytes 1A and 0A in the value: a text-mode stream would end or widen them.
        "26\n0123456789\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Result encoded = RunTool({"encode"}, text);
        ASSERT_EQ(encoded.status, 0) << encoded.err;
        const Result decoded = RunTool({"decode"}, encoded.out);
        EXPECT_EQ(decoded.status, 0) << decoded.err;
        EXPECT_EQ(decoded.out, text);
    }
    // CR LF input, no final line end.
    EXPECT_EQ(RunTool({"decode"}, RunTool({"encode"}, "7\r\na|b\r\nc").out).out, "7\na|b\nc\n");
}

// The separator of the paths the tool makes (absolute ones, relocated ones).
#ifdef _WIN32
constexpr char Sep = '\\';
#else
constexpr char Sep = '/';
#endif

// The line end on standard error, which stays in text mode: CR LF on Windows.
#ifdef _WIN32
constexpr const char* ErrLineEnd = "\r\n";
#else
constexpr const char* ErrLineEnd = "\n";
#endif

// A path written with '/' as the tool writes it on this system.
std::string Native(std::string path) {
    // On Windows "/src/" becomes "\src\"; elsewhere the text comes back unchanged.
    std::replace(path.begin(), path.end(), '/', Sep);
    return path;
}

// A second registry of the test's own while it lives; then this process and the programs it
// starts are pointed back at the first, which the end of a ScopedTestRegistry would not do.
class OtherRegistry {
public:
    // FBack is declared before FStore, so it is built first and records the first registry before
    // FStore points this process at the folder given.
    explicit OtherRegistry(const fs::path& folder) : FStore(folder) {}
    const testsupport::ScopedTestRegistry& Store() const { return FStore; }
    // The other registry's naming arguments go in front of the command, e.g. {"export-value"}
    // becomes FStore.Arguments() followed by "export-value".
    Result Run(std::vector<std::string> args, const std::string& input = "") const {
        const std::vector<std::string> named = FStore.Arguments();
        args.insert(args.begin(), named.begin(), named.end());
        return RunTool(args, input);
    }

private:
    // Its default member initializers capture the registry in use at construction; its destructor
    // runs after FStore's and restores both this process's setting and the variable the started
    // programs read.
    struct PointBack {
        std::string Root = RegistryRoot(), File = RegistryFile();
        ~PointBack() {
#ifdef _WIN32
            SetRegistryRoot(Root);
            testsupport::SetEnv("QUARVEL_REGISTRY_ROOT", Root);
#else
            SetRegistryFile(File);
            testsupport::SetEnv("QUARVEL_REGISTRY", File);
#endif
        }
    } FBack; // ends after FStore
    testsupport::ScopedTestRegistry FStore;
};

// The tool on a registry of the test's own: a file in dir/cfg off Windows, a key of its own
// on Windows.
class FavoritesToolFiles : public ::testing::Test {
protected:
    // Runs again inside a test when a test calls it twice, so everything here must tolerate
    // leftovers from the first run.
    void SetUp() override {
        // RemoveRenameMove sets up again: the old registry has to let go before the new one.
        registry.reset();
        // A row of a parameterized test is named "Run/Row".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // gtest names a parameterized row "Run/Row"; the slash would make a nested folder, so
        // "Run/AddAUnit" becomes "Run_AddAUnit".
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::path(::testing::TempDir()) / ("tool_" + name);
        // Clears anything a crashed earlier run left in the same folder.
        fs::remove_all(dir);
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "cfg");
        // The three files the tests add as favorites; their content is irrelevant, only their
        // existence is checked by the tool.
        for (const char* name : {"Proj.dpr", "Unit1.pas", "notes.txt"})
            WriteFile(dir / name, "x");
        // The registry is made only after dir/cfg exists, since off Windows its file lives there.
        registry = std::make_unique<testsupport::ScopedTestRegistry>(dir / "cfg");
        d = dir.string();
    }
    // The registry is released before the folder it lives in is removed; an empty dir means SetUp
    // never got that far.
    void TearDown() override {
        registry.reset();
        if (!dir.empty())
            fs::remove_all(dir);
    }

#ifndef _WIN32
    // Starts `writers` shells that each add `adds` favorites one after another through the
    // tool, and waits for them all to succeed.
    void RunWriters(int writers, int adds) const {
        std::vector<ChildProcess> shells;
        for (int w = 0; w < writers; ++w) {
            // $0 is the tool, $1 the registry file and $2 the path added; with adds 15, writer 1
            // adds aliases w1-1 to w1-15, and "|| exit 1" stops at the first failed add so the
            // shell's status reports it.
            const std::string script = "for i in $(seq 1 " + std::to_string(adds) +
                                       "); do \"$0\" --registry \"$1\" add --alias \"w" +
                                       std::to_string(w) + "-$i\" \"$2\" || exit 1; done";
            // All shells are started before any is waited for, so the writers run at the same time
            // and contend for the lock.
            shells.emplace_back(std::vector<std::string>{"/bin/sh", "-c", script,
                                                         testsupport::FavoritesProgram(),
                                                         registry->File(), At("/Unit1.pas")});
        }
        for (ChildProcess& shell : shells) {
            // Each shell gets five minutes, which bounds the test if a writer hangs.
            const Result r = shell.Finish(std::chrono::minutes(5));
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
#endif
    // The tool's arguments that name the test's registry, then `args`.
    std::vector<std::string> WithRegistry(const std::vector<std::string>& args) const {
        std::vector<std::string> all = registry->Arguments();
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    // The tool on this test's registry; input, when given, is its standard input.
    Result Fav(const std::vector<std::string>& args, const std::string& input = "") const {
        return RunTool(WithRegistry(args), input);
    }
    // The raw stored bytes as export-value prints them; empty when nothing is stored yet.
    std::string Value() const {
        const Result r = Fav({"export-value"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // The stored value in readable form: LastID on the first line, then one record per line.
    std::string Records() const {
        return RunTool({"decode"}, Value()).out;
    }
    // Everything stored, to tell that a command wrote nothing.
    std::string Stored() const { return registry->Snapshot(); }
    // The tool run while another program holds the lock, which stores `theirs` as the value
    // once the tool has read the value and waits to save.
    Result RunWhileAnotherProgramStores(const std::vector<std::string>& args,
                                        const std::string& input, const std::string& theirs) const {
        // The tool is declared outside the block so it outlives the lock: the block's end releases
        // the lock only after the other value is written, and then the tool goes on to save.
        ChildProcess tool;
        {
            // This process takes the same lock the tool's save needs, so the tool must stop and
            // wait.
            const TRegistryLock lock("\\Favorites");
            tool = StartTool(WithRegistry(args), input);
            // Writing before the tool waits would let it read the other value and no merge would
            // happen; if it never waits the test fails here.
            EXPECT_TRUE(WaitsForTheLock(tool)) << "the tool never waited for the lock";
            // Written directly under the held lock, as another program's save would; the tool
            // later finds the value changed since it read it.
            TRegIniFile("\\Favorites")
                .WriteBinaryData("Items", reinterpret_cast<const std::uint8_t*>(theirs.data()),
                                 theirs.size());
        }
        return tool.Finish();
    }
    // The stored value set to any bytes or text, as damage would leave it.
    void StoreRaw(TRegValue value) const {
        // Name forced to "Items", so callers set only kind and contents.
        value.Name = "Items";
#ifdef _WIN32
        // A string kind is stored as REG_SZ with its terminating NUL; any other kind as REG_BINARY
        // with the bytes as they are.
        const bool text = value.Kind == TRegValueKind::String;
        const std::string bytes =
            text ? value.Text + '\0' : std::string(value.Data.begin(), value.Data.end());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, RegistrySubKey("\\Favorites").c_str(), 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, value.Name.c_str(), 0, text ? REG_SZ : REG_BINARY,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
#else
        // Off Windows the registry file is edited through the .reg library directly, never through
        // the tool, so values the tool would refuse can be planted.
        TRegDocument document = LoadRegFile(registry->File());
        document.SetValue("HKEY_CURRENT_USER\\Favorites", std::move(value));
        SaveRegFile(registry->File(), document);
#endif
    }
    // Every command that loads the stored value before it changes anything refuses a store it
    // cannot read, saying `says`, and writes nothing.
    void ExpectEveryLoadRefused(const std::string& says) const {
        // A one-record value, valid, used as the input of import-value so that command fails on
        // loading the store and not on its input.
        const std::string value = RunTool({"encode"}, "1\n000000000|000|3|1|/x|x\n").out;
        const std::string reg = (dir / "in.reg").string();
        {
            // The .reg file is made through a second registry that ends with the block, putting
            // this process back on the test's registry before the checks.
            const OtherRegistry source(dir / "source");
            ASSERT_EQ(source.Run({"import-value"}, value).status, 0);
            ASSERT_EQ(source.Run({"export-reg", reg}).status, 0);
        }
        // Every command that loads before it writes, with arguments that would succeed on a
        // readable store.
        const std::vector<std::vector<std::string>> commands = {
            {"list"},
            {"list", "--json"},
            {"check"},
            {"check", "--json"},
            {"add", At("/Proj.dpr")},
            {"add-request"},
            {"import-value"},
            {"import-reg", reg},
            {"remove", "1"},
            {"rename", "1", "y"},
            {"move", "1", "--parent", "0"},
            {"relocate", "/", d},
            {"find", "x"},
        };
        const std::string before = Stored();
        for (const auto& command : commands) {
            SCOPED_TRACE(testing::PrintToString(command));
            // import-value gets the valid value; the others get an add-request text (type 2, alias
            // A, a path). check and find refuse with status 2, as status 1 from them means a
            // finding; the rest refuse with 1.
            ExpectRefused(Fav(command, command[0] == "import-value" ? value : "2\nA\n/p.pas\n"),
                          says, command[0] == "check" || command[0] == "find" ? 2 : 1);
            // The whole store, not just the value, must be as before each command.
            EXPECT_EQ(Stored(), before);
        }
    }
    // A path below the test's folder, given with '/', as the tool writes it.
    std::string At(const std::string& path) const {
        // d followed by the path with this system's separator, e.g. "/src/" gives d + "/src/" off
        // Windows.
        return d + Native(path);
    }

    fs::path dir;
    std::string d;
    std::unique_ptr<testsupport::ScopedTestRegistry> registry;
};

// ---- The tool's scenarios: one run each, on a store set up as the row says ------------------

// In every text of a row "@" stands for the test's folder; the path after it is written with
// '/', and the tool sees this system's separator.
struct Scenario {
    // Also the parameterized test's name, through the instantiation's name generator, so each row
    // needs a distinct name.
    std::string name{};
    std::string stored{}; // records stored before the run, as encode reads them; empty: nothing
    std::vector<int> recent{}; // ids opened on this machine before the run, most recent first
    std::string file{};   // written to @/in.reg before the run, when not empty
    // False for usage rows: the tool is run without any registry arguments and must refuse before
    // it touches one.
    bool named = true;  // the test's registry named in front of the arguments
    std::vector<std::string> args{};
    std::string input{};   // standard input
    bool encode = false; // the input is records, given as the value encode makes of them
    // The expected exit status; with no expected output and quiet false, a status other than 0 is
    // checked as a refusal by ExpectRefused.
    int status = 0;
    std::string out{}; // standard output, whole
    std::string err{}; // what the refusal says, when the status is not 0 and nothing is printed
    bool quiet = false; // a status not 0 with nothing printed is a result, not a refusal
    std::optional<std::string> after{}; // the stored records after the run; none: nothing written
};

// gtest prints a parameter through this, so a failing row is reported by its name instead of every
// field.
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// Fields are parent (nine digits), position (three digits), type, id, path and alias; type 2 lists
// as a Unit, 4 a Folder, 5 a Group, 0 a Project and 3 a File.
const std::string Unit = "000000000|000|2|1|@/Unit1.pas|Unit1.pas\n";
// LastID 2: the unit as id 1 at position 0 and group G as id 2 at position 1, both at the top
// level.
const std::string UnitAndGroup = "2\n" + Unit + "000000000|001|5|2||G\n";
// Group G (id 1) at the top, holding a unit (id 2) at position 0 and a file (id 3) at position 1.
const std::string GroupUnitFile = "3\n000000000|000|5|1||G\n000000001|000|2|2|/p/x.pas|U\n"
                                  "000000001|001|3|3|/p/odd|Odd\n";
// Top level: Unit1.pas (1), src (2), Tools (3), Empty (4); Tools holds Proj.dpr (5) and Sub (6);
// Sub holds notes.txt (7).
const std::string TreeRecords = "000000000|000|2|1|@/Unit1.pas|Unit1.pas\n"
                                "000000000|001|4|2|@/src/|src\n"
                                "000000000|002|5|3||Tools\n"
                                "000000000|003|5|4||Empty\n"
                                "000000003|000|0|5|@/Proj.dpr|Proj.dpr\n"
                                "000000003|001|5|6||Sub\n"
                                "000000006|000|3|7|@/notes.txt|notes.txt\n";
const std::string Tree = "7\n" + TreeRecords;
const std::string Head = "REGEDIT4\n[HKEY_CURRENT_USER\\Favorites]\n";
// Paths under C:\Users\me\Projects written in two cases; a group whose alias is that folder; a
// file under ProjectsOld, which shares the prefix without lying inside; and one local path.
const std::string FromWindows = "6\n"
                                "000000000|000|0|1|C:\\Users\\me\\Projects\\App\\Main.dpr|Main\n"
                                "000000000|001|4|2|c:\\users\\ME\\projects\\App\\|App\n"
                                "000000000|002|5|3||C:\\Users\\me\\Projects\n"
                                "000000003|000|2|4|C:\\Users\\me\\Projects\\Gone.pas|Gone\n"
                                "000000003|001|3|5|C:\\Users\\me\\ProjectsOld\\a.txt|Old\n"
                                "000000003|002|3|6|@/notes.txt|Here\n";
// What relocating FromWindows gives: the three paths inside the folder are re-pointed whatever
// their case, while the group's alias, the ProjectsOld path and the local path are kept.
const std::string Relocated = "6\n"
                              "000000000|000|0|1|@/Projects/App/Main.dpr|Main\n"
                              "000000000|001|4|2|@/Projects/App/|App\n"
                              "000000000|002|5|3||C:\\Users\\me\\Projects\n"
                              "000000003|000|2|4|@/Projects/Gone.pas|Gone\n"
                              "000000003|001|3|5|C:\\Users\\me\\ProjectsOld\\a.txt|Old\n"
                              "000000003|002|3|6|@/notes.txt|Here\n";
// One line per re-pointed favorite, in record order, old path then new.
const std::string RelocateSays = "Project \"Main\": C:\\Users\\me\\Projects\\App\\Main.dpr -> "
                                 "@/Projects/App/Main.dpr\n"
                                 "Folder \"App\": c:\\users\\ME\\projects\\App\\ -> @/Projects/App/\n"
                                 "Unit \"Gone\": C:\\Users\\me\\Projects\\Gone.pas -> "
                                 "@/Projects/Gone.pas\n";

// Favorites to find: a unit in a group, a missing file with an accent in a group inside it,
// and two units at the top level whose names hold "main".
// "Café" as records hold it: ANSI on Windows.
const std::string Cafe = testsupport::RecordText("Café");
// Tools (1) holds Accounts (2) and Sub (3); Sub holds a missing file (4) with the accented alias;
// Domain (5) and Main (6) are missing units at the top level.
const std::string Findable = "6\n000000000|000|5|1||Tools\n000000001|000|2|2|@/Unit1.pas|Accounts\n"
                             "000000001|001|5|3||Sub\n000000003|000|3|4|/gone/" +
                             Cafe + ".txt|" + Cafe +
                             "\n"
                             "000000000|001|2|5|/gone/Domain.pas|Domain\n"
                             "000000000|002|2|6|/gone/Main.pas|Main\n";
// The lines find prints: kind, alias, id, path, "[missing]" when the path does not exist, and the
// group path when the favorite is not at the top level.
const std::string FoundAccounts = "Unit \"Accounts\" (id 2) @/Unit1.pas [in Tools]\n";
const std::string FoundCafe =
    "File \"" + Cafe + "\" (id 4) /gone/" + Cafe + ".txt [missing] [in Tools/Sub]\n";
const std::string FoundDomain = "Unit \"Domain\" (id 5) /gone/Domain.pas [missing]\n";
const std::string FoundMain = "Unit \"Main\" (id 6) /gone/Main.pas [missing]\n";

// The stored value of a collection with LastID 0 and no records.
const std::string EmptyValue =
    std::string("TPF0\x0ETFavoriteItems\x00\x06LastID\x02\x00\x00\x00", 31);

// Usage rows run without a registry; the rest are set up on the fixture's registry with stored
// records, a .reg file or recent openings as each row says.
std::vector<Scenario> Scenarios() {
    using namespace std::string_literals;
    std::vector<Scenario> rows = {
        // Usage, before any registry is named; check fails with 2, as 1 says favorites are missing.
        {.name = "Version", .named = false, .args = {"--version"},
         .out = "favorites " QUENDLE_VERSION "\n"},
        {.name = "NoCommand", .named = false, .status = 1, .err = "missing command"},
        {.name = "UnknownCommand", .named = false, .args = {"frobnicate"}, .status = 1,
         .err = "unknown command \"frobnicate\""},
        {.name = "RegistryWithoutValue", .named = false, .args = {"--registry"}, .status = 1,
         .err = "--registry needs a value"},
        {.name = "ListWithAnArgument", .named = false, .args = {"list", "extra"}, .status = 1,
         .err = "unexpected argument \"extra\""},
        {.name = "DecodeWithAnArgument", .named = false, .args = {"decode", "extra"}, .status = 1,
         .err = "unexpected argument"},
        {.name = "AddWithoutPath", .named = false, .args = {"add"}, .status = 1,
         .err = "missing PATH"},
        {.name = "AliasWithoutValue", .named = false, .args = {"add", "--alias"}, .status = 1,
         .err = "--alias needs a value"},
        {.name = "AddWithAnUnknownOption", .named = false, .args = {"add", "--colour", "x"},
         .status = 1, .err = "unknown option \"--colour\""},
        {.name = "AddRequestWithAnArgument", .named = false, .args = {"add-request", "x"},
         .status = 1, .err = "unexpected argument"},
        {.name = "ExportRegWithoutFile", .named = false, .args = {"export-reg"}, .status = 1,
         .err = "missing FILE"},
        {.name = "ImportRegWithTwoFiles", .named = false, .args = {"import-reg", "a", "b"},
         .status = 1, .err = "unexpected argument \"b\""},
        {.name = "ListAsATree", .named = false, .args = {"list", "--tree"}, .status = 1,
         .err = "unexpected argument \"--tree\""},
        {.name = "RemoveWithoutId", .named = false, .args = {"remove"}, .status = 1,
         .err = "missing ID"},
        {.name = "RemoveAWord", .named = false, .args = {"remove", "one"}, .status = 1,
         .err = "ID must be a whole number"},
        {.name = "RemoveTwo", .named = false, .args = {"remove", "1", "2"}, .status = 1,
         .err = "unexpected argument \"2\""},
        {.name = "RenameWithoutAlias", .named = false, .args = {"rename", "1"}, .status = 1,
         .err = "missing ALIAS"},
        {.name = "MoveWithoutId", .named = false, .args = {"move", "--parent", "0"}, .status = 1,
         .err = "missing ID"},
        {.name = "MoveWithoutParent", .named = false, .args = {"move", "1"}, .status = 1,
         .err = "missing --parent GROUP"},
        {.name = "MoveIntoAWord", .named = false, .args = {"move", "1", "--parent", "x"},
         .status = 1, .err = "--parent must be a whole number"},
        {.name = "MoveTwo", .named = false, .args = {"move", "1", "2", "--parent", "0"},
         .status = 1, .err = "unexpected argument \"2\""},
        {.name = "RelocateOneFolder", .named = false, .args = {"relocate", "/a"}, .status = 1,
         .err = "needs the folders OLD and NEW"},
        {.name = "RelocateThreeFolders", .named = false, .args = {"relocate", "/a", "/b", "/c"},
         .status = 1, .err = "unexpected argument \"/c\""},
        {.name = "RelocateWithAnUnknownOption", .named = false,
         .args = {"relocate", "--force", "/a", "/b"}, .status = 1,
         .err = "unknown option \"--force\""},
        {.name = "CheckWithAnUnknownArgument", .named = false, .args = {"check", "--all"},
         .status = 2, .err = "unexpected argument \"--all\""},
        {.name = "FindAtMostNone", .named = false, .args = {"find", "--limit", "0", "x"},
         .status = 2, .err = "find: --limit must be at least 1, not \"0\""},
        {.name = "FindAtMostAWord", .named = false, .args = {"find", "--limit", "ten", "x"},
         .status = 2, .err = "--limit must be a whole number, not \"ten\""},

        // The value's own form.
        {.name = "EncodeNoRecords", .named = false, .args = {"encode"}, .input = "0\n",
         .out = EmptyValue},
        {.name = "EncodeNothing", .named = false, .args = {"encode"}, .status = 1,
         .err = "LastID"},
        {.name = "EncodeAWordForLastID", .named = false, .args = {"encode"},
         .input = "seven\nrecord\n", .status = 1, .err = "\"seven\""},
        {.name = "EncodeTooLargeALastID", .named = false, .args = {"encode"},
         .input = "99999999999\n", .status = 1, .err = "LastID"},
        {.name = "DecodeNothing", .named = false, .args = {"decode"}, .status = 1},
        {.name = "DecodeNoStream", .named = false, .args = {"decode"},
         .input = "TPF1 not a stream", .status = 1},
        {.name = "DecodeACutValue", .named = false, .args = {"decode"},
         .input = EmptyValue.substr(0, 30), .status = 1},

        // Adding, step by step to a small tree, and listing it.
        {.name = "ListNothingStored", .args = {"list"}},
        {.name = "AddAUnit", .args = {"add", "@/Unit1.pas"},
         .out = "Added Unit \"Unit1.pas\" with id 1 to group 0\n", .after = "1\n" + Unit},
        {.name = "AddAFolderWithAnAlias", .stored = "1\n" + Unit,
         .args = {"add", "--alias", "Sources", "@/src/"},
         .out = "Added Folder \"Sources\" with id 2 to group 0\n",
         .after = "2\n" + Unit + "000000000|001|4|2|@/src/|Sources\n"},
        {.name = "AddAFolderNamedAfterItself",
         .stored = "2\n" + Unit + "000000000|001|4|2|@/src/|Sources\n", .args = {"add", "@/src/"},
         .out = "Added Folder \"src\" with id 3 to group 0\n",
         .after = "3\n" + Unit + "000000000|001|4|2|@/src/|Sources\n000000000|002|4|3|@/src/|src\n"},
        {.name = "AddRequestAGroupOfFiles",
         .stored = "3\n" + Unit + "000000000|001|4|2|@/src/|Sources\n000000000|002|4|3|@/src/|src\n",
         .args = {"add-request"}, .input = "5\nTools\n@/notes.txt\n@/Proj.dpr\n",
         .out = "3\n4\n", // fourth at the top level, given id 4
         .after = "6\n" + Unit + "000000000|001|4|2|@/src/|Sources\n000000000|002|4|3|@/src/|src\n"
                  "000000000|003|5|4||Tools\n000000004|000|0|5|@/Proj.dpr|Proj.dpr\n"
                  "000000004|001|3|6|@/notes.txt|notes.txt\n"},
        {.name = "AddIntoAGroup",
         .stored = "6\n" + Unit + "000000000|001|4|2|@/src/|Sources\n000000000|002|4|3|@/src/|src\n"
                   "000000000|003|5|4||Tools\n000000004|000|0|5|@/Proj.dpr|Proj.dpr\n"
                   "000000004|001|3|6|@/notes.txt|notes.txt\n",
         .args = {"add", "--parent", "4", "--alias=U", "@/Unit1.pas"},
         .out = "Added Unit \"U\" with id 7 to group 4\n",
         .after = "7\n" + Unit + "000000000|001|4|2|@/src/|Sources\n000000000|002|4|3|@/src/|src\n"
                  "000000000|003|5|4||Tools\n000000004|000|0|5|@/Proj.dpr|Proj.dpr\n"
                  "000000004|002|3|6|@/notes.txt|notes.txt\n000000004|001|2|7|@/Unit1.pas|U\n"},
        {.name = "ListTheTree", .stored = Tree, .args = {"list"},
         .out = "Unit \"Unit1.pas\" (id 1) @/Unit1.pas\nFolder \"src\" (id 2) @/src/\n"
                "Group \"Tools\" (id 3)\n  Project \"Proj.dpr\" (id 5) @/Proj.dpr\n"
                "  Group \"Sub\" (id 6)\n    File \"notes.txt\" (id 7) @/notes.txt\n"
                "Group \"Empty\" (id 4)\n"},
        {.name = "ListMarksTheMissing",
         .stored = "3\n000000000|000|4|1|@/gone/|Gone\n000000000|001|5|2||G\n"
                   "000000002|000|3|3|@/gone.txt|g\n",
         .args = {"list"},
         .out = "Folder \"Gone\" (id 1) @/gone/ [missing]\nGroup \"G\" (id 2)\n"
                "  File \"g\" (id 3) @/gone.txt [missing]\n"},
        // Find: words the shell split are one query; best first; groups, case and accents.
        {.name = "FindInAGroup", .stored = Findable, .args = {"find", "tools", "acc"},
         .out = FoundAccounts},
        {.name = "FindIgnoresCaseAndAccents", .stored = Findable, .args = {"find", "CAFE"},
         .out = FoundCafe},
        {.name = "FindHeadMatchesFirst", .stored = Findable, .args = {"find", "main"},
         .out = FoundMain + FoundDomain},
        {.name = "FindAtMostOne", .stored = Findable, .args = {"find", "--limit=1", "main"},
         .out = FoundMain},
        {.name = "FindRecentFirst", .stored = Findable, .recent = {6, 4}, .args = {"find"},
         .out = FoundMain + FoundCafe + FoundAccounts + FoundDomain},
        {.name = "FindAsJson", .stored = Findable, .args = {"find", "--json", "cafe"},
         .out = "[\n  {\n    \"id\": 4,\n    \"kind\": \"File\",\n    \"type\": 3,\n"
                "    \"alias\": \"Café\",\n    \"path\": \"/gone/Café.txt\",\n"
                "    \"exists\": false,\n    \"groups\": [\n      \"Tools\",\n      \"Sub\"\n"
                "    ]\n  }\n]\n"},
        {.name = "FindNothing", .stored = Findable, .args = {"find", "xyz"}, .status = 1,
         .quiet = true},
        {.name = "FindNothingAsJson", .stored = Findable, .args = {"find", "xyz", "--json"},
         .status = 1, .out = "[]\n"},
        // Broken records may make a group its own member; the tree is still finite.
        {.name = "ListAGroupInsideItself",
         .stored = "2\n000000000|000|5|1||A\n000000001|000|5|1||A again\n", .args = {"list"},
         .out = "Group \"A\" (id 1)\n  Group \"A again\" (id 1)\n"},

        // Add refuses bad input and saves nothing.
        {.name = "AddAMissingFile", .stored = "1\n" + Unit, .args = {"add", "@/missing.pas"},
         .status = 1, .err = "does not exist"},
        {.name = "AddABlankAlias", .stored = "1\n" + Unit,
         .args = {"add", "--alias", "  ", "@/Proj.dpr"}, .status = 1,
         .err = "Aliase must have a value."},
        {.name = "AddAnEmptyAlias", .stored = "1\n" + Unit,
         .args = {"add", "--alias", "", "@/Proj.dpr"}, .status = 1,
         .err = "Aliase must have a value."},
        {.name = "AddTheRoot", .stored = "1\n" + Unit, .args = {"add", "/"}, .status = 1,
         .err = "Aliase must have a value."},
        {.name = "AddAnAliasWithABar", .stored = "1\n" + Unit,
         .args = {"add", "--alias", "a|b", "@/Proj.dpr"}, .status = 1,
         .err = "alias must not contain '|'"},
        {.name = "AddAnAliasOfTwoLines", .stored = "1\n" + Unit,
         .args = {"add", "--alias", "x\ny", "@/Proj.dpr"}, .status = 1, .err = "one line"},
        {.name = "AddIntoNoGroup", .stored = "1\n" + Unit,
         .args = {"add", "--parent", "99", "@/Proj.dpr"}, .status = 1,
         .err = "no group with id 99"},
        {.name = "AddIntoAUnit", .stored = "1\n" + Unit,
         .args = {"add", "--parent", "1", "@/Proj.dpr"}, .status = 1,
         .err = "no group with id 1"},
        {.name = "AddIntoAWord", .stored = "1\n" + Unit,
         .args = {"add", "--parent", "x", "@/Proj.dpr"}, .status = 1,
         .err = "--parent must be a whole number"},
        {.name = "AddTwoFiles", .stored = "1\n" + Unit,
         .args = {"add", "@/Proj.dpr", "@/notes.txt"}, .status = 1,
         .err = "unexpected argument"},

        // add-request passes the request as it comes.
        {.name = "AddRequestAGroup", .args = {"add-request"}, .input = "5\nG\n", .out = "0\n1\n",
         .after = "1\n000000000|000|5|1||G\n"},
        {.name = "AddRequestIntoAGroupWithCrLf", .stored = "1\n000000000|000|5|1||G\n",
         .args = {"add-request", "--parent", "1"}, .input = "2\r\nU\r\n/p/x.pas\r\n",
         .out = "0\n1\n", .after = "2\n000000000|000|5|1||G\n000000001|000|2|2|/p/x.pas|U\n"},
        {.name = "AddRequestWithoutAFinalLineEnd",
         .stored = "2\n000000000|000|5|1||G\n000000001|000|2|2|/p/x.pas|U\n",
         .args = {"add-request", "--parent=1"}, .input = "3\nOdd\n/p/odd", .out = "1\n1\n",
         .after = GroupUnitFile},
        {.name = "AddRequestAWordForType", .stored = GroupUnitFile, .args = {"add-request"},
         .input = "x\nA\n/p\n", .status = 1, .err = "Error in adding items (ItemType Error)"},
        {.name = "AddRequestANegativeType", .stored = GroupUnitFile, .args = {"add-request"},
         .input = "-1\nA\n/p\n", .status = 1, .err = "Error in adding items (ItemType Error)"},
        {.name = "AddRequestNoType", .stored = GroupUnitFile, .args = {"add-request"},
         .input = "\nA\n/p\n", .status = 1, .err = "Error in adding items (ItemType Error)"},
        {.name = "AddRequestNoPath", .stored = GroupUnitFile, .args = {"add-request"},
         .input = "2\nA\n", .status = 1, .err = "List index out of bounds (2)"},
        {.name = "AddRequestNoAlias", .stored = GroupUnitFile, .args = {"add-request"},
         .input = "2\n", .status = 1, .err = "List index out of bounds (1)"},
        {.name = "AddRequestNothing", .stored = GroupUnitFile, .args = {"add-request"},
         .status = 1, .err = "List index out of bounds (0)"},
        {.name = "AddRequestIntoAWord", .stored = GroupUnitFile,
         .args = {"add-request", "--parent", "one"}, .input = "2\nA\n/p\n", .status = 1,
         .err = "--parent"},

        // Values and requests that break the record rules.
        {.name = "ImportAValueWithAShortRecord", .stored = UnitAndGroup, .args = {"import-value"},
         .input = "2\n000000000|000|3|1|/p|p\nxxxxxxxx\n", .encode = true, .status = 1,
         .err = "favorites: import-value: standard input breaks the record rules: record 2 "
                "(xxxxxxxx): it has 1 fields, not 6"},
        {.name = "ImportAValueOfAType7", .stored = UnitAndGroup, .args = {"import-value"},
         .input = "1\n000000000|000|7|1|/p|p\n", .encode = true, .status = 1,
         .err = "favorites: import-value: standard input breaks the record rules: record 1 "
                "(000000000|000|7|1|/p|p): the type \"7\" is not 0 to 5"},
        {.name = "ImportAValueWithAUnitForParent", .stored = UnitAndGroup,
         .args = {"import-value"}, .input = "2\n000000000|000|3|1|/p|p\n000000001|000|3|2|/q|q\n",
         .encode = true, .status = 1,
         .err = "favorites: import-value: standard input breaks the record rules: record 2 "
                "(000000001|000|3|2|/q|q): its parent 1 is not a group of the value"},
        {.name = "ImportAValueWithLastIDBelowAnId", .stored = UnitAndGroup,
         .args = {"import-value"}, .input = "1\n000000000|000|3|4|/p|p\n", .encode = true,
         .status = 1,
         .err = "favorites: import-value: standard input breaks the record rules: LastID 1 is "
                "below the greatest id 4"},
        {.name = "AddRequestOfAType7", .stored = UnitAndGroup, .args = {"add-request"},
         .input = "7\nOdd\n/p/odd\n", .status = 1,
         .err = "add-request: the request's record 1 (000000000|002|7|3|/p/odd|Odd): the type "
                "\"7\" is"},
        {.name = "AddRequestIntoAUnit", .stored = UnitAndGroup,
         .args = {"add-request", "--parent", "1"}, .input = "3\nX\n/p/x\n", .status = 1,
         .err = "add-request: the request's record 1 (000000001|000|3|3|/p/x|X): its parent 1 "
                "is not a group of the value"},
        {.name = "AddRequestIntoNoGroup", .stored = UnitAndGroup,
         .args = {"add-request", "--parent", "99"}, .input = "3\nX\n/p/x\n", .status = 1,
         .err = "add-request: the request's record 1 (000000099|000|3|3|/p/x|X): its parent 99 "
                "is not"},
        {.name = "AddRequestAnAliasWithANul", .stored = UnitAndGroup, .args = {"add-request"},
         .input = "3\nA\0B\n/p/x\n"s, .status = 1,
         .err = "add-request: the request's line 2 (A\\x00B): it holds '|', CR, LF or NUL"},
        {.name = "AddRequestAPathWithABar", .stored = UnitAndGroup, .args = {"add-request"},
         .input = "5\nH\n/p/a.pas\n/p/a|b.pas\n", .status = 1,
         .err = "add-request: the request's line 4 (/p/a|b.pas): it holds '|', CR, LF or NUL"},

        // Importing a value refuses what cannot be one.
        {.name = "ImportNoValue", .stored = "5\n000000000|000|3|5|/x/a.txt|a\n",
         .args = {"import-value"}, .status = 1},
        {.name = "ImportGarbage", .stored = "5\n000000000|000|3|5|/x/a.txt|a\n",
         .args = {"import-value"}, .input = "garbage", .status = 1},
        {.name = "ImportACutValue", .stored = "5\n000000000|000|3|5|/x/a.txt|a\n",
         .args = {"import-value"}, .input = EmptyValue.substr(0, 20), .status = 1},
        {.name = "ImportRegUnparseable", .stored = "1\n" + Unit,
         .file = Head + "\"Items\"=hex:0z\n", .args = {"import-reg", "@/in.reg"}, .status = 1,
         .err = "line 3"},
        {.name = "ImportRegWithoutTheKey", .stored = "1\n" + Unit,
         .file = "REGEDIT4\n[HKEY_CURRENT_USER\\Other]\n\"Items\"=hex:01\n",
         .args = {"import-reg", "@/in.reg"}, .status = 1, .err = "no binary value"},
        {.name = "ImportRegAStringValue", .stored = "1\n" + Unit,
         .file = Head + "\"Items\"=\"TPF0\"\n", .args = {"import-reg", "@/in.reg"}, .status = 1,
         .err = "no binary value"},
        {.name = "ImportRegADeletedValue", .stored = "1\n" + Unit,
         .file = Head + "\"Items\"=hex:01\n\"Items\"=-\n", .args = {"import-reg", "@/in.reg"},
         .status = 1, .err = "no binary value"},
        {.name = "ImportRegNoStream", .stored = "1\n" + Unit,
         .file = Head + "\"Items\"=hex:01,02,03\n", .args = {"import-reg", "@/in.reg"},
         .status = 1},
        {.name = "ImportRegAnEmptyValue", .stored = "1\n" + Unit, .file = Head + "\"Items\"=hex:\n",
         .args = {"import-reg", "@/in.reg"}, .status = 1},
        {.name = "ImportRegNoFile", .stored = "1\n" + Unit, .args = {"import-reg", "@/none.reg"},
         .status = 1, .err = "does not exist"},

        // Remove, rename and move on the tree: the other children keep their positions, as
        // in the Edit dialog, no id is issued, and a moved record goes to the end of the list.
        {.name = "RemoveAUnit", .stored = Tree, .args = {"remove", "1"},
         .out = "Removed Unit \"Unit1.pas\" (id 1)\n",
         .after = "7\n000000000|001|4|2|@/src/|src\n000000000|002|5|3||Tools\n"
                  "000000000|003|5|4||Empty\n000000003|000|0|5|@/Proj.dpr|Proj.dpr\n"
                  "000000003|001|5|6||Sub\n000000006|000|3|7|@/notes.txt|notes.txt\n"},
        {.name = "RemoveAnEmptyGroup", .stored = Tree, .args = {"remove", "4"},
         .out = "Removed Group \"Empty\" (id 4)\n",
         .after = "7\n000000000|000|2|1|@/Unit1.pas|Unit1.pas\n000000000|001|4|2|@/src/|src\n"
                  "000000000|002|5|3||Tools\n000000003|000|0|5|@/Proj.dpr|Proj.dpr\n"
                  "000000003|001|5|6||Sub\n000000006|000|3|7|@/notes.txt|notes.txt\n"},
        {.name = "RenameAGroup", .stored = Tree, .args = {"rename", "6", "Inner"},
         .out = "Renamed Group \"Sub\" (id 6) to \"Inner\"\n",
         .after = "7\n000000000|000|2|1|@/Unit1.pas|Unit1.pas\n000000000|001|4|2|@/src/|src\n"
                  "000000000|002|5|3||Tools\n000000000|003|5|4||Empty\n"
                  "000000003|000|0|5|@/Proj.dpr|Proj.dpr\n000000003|001|5|6||Inner\n"
                  "000000006|000|3|7|@/notes.txt|notes.txt\n"},
        {.name = "RenameToNothing", .stored = Tree, .args = {"rename", "1", ""},
         .out = "Renamed Unit \"Unit1.pas\" (id 1) to \"\"\n",
         .after = "7\n000000000|000|2|1|@/Unit1.pas|\n000000000|001|4|2|@/src/|src\n"
                  "000000000|002|5|3||Tools\n000000000|003|5|4||Empty\n"
                  "000000003|000|0|5|@/Proj.dpr|Proj.dpr\n000000003|001|5|6||Sub\n"
                  "000000006|000|3|7|@/notes.txt|notes.txt\n"},
        // A unit goes in front of the group, which moves up one.
        {.name = "MoveAUnitIntoAGroup", .stored = Tree, .args = {"move", "1", "--parent", "3"},
         .out = "Moved Unit \"Unit1.pas\" (id 1) to group 3, position 1\n",
         .after = "7\n000000000|001|4|2|@/src/|src\n000000000|002|5|3||Tools\n"
                  "000000000|003|5|4||Empty\n000000003|000|0|5|@/Proj.dpr|Proj.dpr\n"
                  "000000003|002|5|6||Sub\n000000006|000|3|7|@/notes.txt|notes.txt\n"
                  "000000003|001|2|1|@/Unit1.pas|Unit1.pas\n"},
        // A group with its members, after the top level's groups; the old place is a gap.
        {.name = "MoveAGroupToTheTop", .stored = Tree, .args = {"move", "6", "--parent=0"},
         .out = "Moved Group \"Sub\" (id 6) to group 0, position 4\n",
         .after = "7\n000000000|000|2|1|@/Unit1.pas|Unit1.pas\n000000000|001|4|2|@/src/|src\n"
                  "000000000|002|5|3||Tools\n000000000|003|5|4||Empty\n"
                  "000000003|000|0|5|@/Proj.dpr|Proj.dpr\n000000006|000|3|7|@/notes.txt|notes.txt\n"
                  "000000000|004|5|6||Sub\n"},
        {.name = "MoveAGroupIntoAnother", .stored = Tree, .args = {"move", "--parent", "4", "3"},
         .out = "Moved Group \"Tools\" (id 3) to group 4, position 0\n",
         .after = "7\n000000000|000|2|1|@/Unit1.pas|Unit1.pas\n000000000|001|4|2|@/src/|src\n"
                  "000000000|003|5|4||Empty\n000000003|000|0|5|@/Proj.dpr|Proj.dpr\n"
                  "000000003|001|5|6||Sub\n000000006|000|3|7|@/notes.txt|notes.txt\n"
                  "000000004|000|5|3||Tools\n"},
        {.name = "MoveAFileToTheTop", .stored = Tree, .args = {"move", "7", "--parent", "0"},
         .out = "Moved File \"notes.txt\" (id 7) to group 0, position 1\n",
         .after = "7\n000000000|000|2|1|@/Unit1.pas|Unit1.pas\n000000000|002|4|2|@/src/|src\n"
                  "000000000|003|5|3||Tools\n000000000|004|5|4||Empty\n"
                  "000000003|000|0|5|@/Proj.dpr|Proj.dpr\n000000003|001|5|6||Sub\n"
                  "000000000|001|3|7|@/notes.txt|notes.txt\n"},

        // Refusals on the tree change nothing.
        {.name = "RemoveAGroupWithMembers", .stored = Tree, .args = {"remove", "3"}, .status = 1,
         .err = "remove: Cann't Delete. Item contains sub items."},
        {.name = "RemoveNoItem", .stored = Tree, .args = {"remove", "99"}, .status = 1,
         .err = "there is no favorite or group with id 99"},
        {.name = "RemoveTheTop", .stored = Tree, .args = {"remove", "0"}, .status = 1,
         .err = "there is no favorite or group with id 0"},
        {.name = "RenameToABar", .stored = Tree, .args = {"rename", "1", "a|b"}, .status = 1,
         .err = "the alias must not contain '|'"},
        {.name = "RenameToTwoLines", .stored = Tree, .args = {"rename", "1", "a\nb"}, .status = 1,
         .err = "the alias must be on one line"},
        {.name = "RenameNoItem", .stored = Tree, .args = {"rename", "42", "x"}, .status = 1,
         .err = "with id 42"},
        {.name = "MoveAGroupIntoItself", .stored = Tree, .args = {"move", "3", "--parent", "3"},
         .status = 1, .err = "a group cannot move into itself or one of its own"},
        {.name = "MoveAGroupIntoItsMember", .stored = Tree,
         .args = {"move", "3", "--parent", "6"}, .status = 1,
         .err = "a group cannot move into itself or one of its own"},
        {.name = "MoveIntoAProject", .stored = Tree, .args = {"move", "1", "--parent", "5"},
         .status = 1, .err = "there is no group with id 5"},
        {.name = "MoveIntoNoGroup", .stored = Tree, .args = {"move", "1", "--parent", "99"},
         .status = 1, .err = "with id 99"},
        {.name = "MoveTheTop", .stored = Tree, .args = {"move", "0", "--parent", "3"}, .status = 1,
         .err = "with id 0"},
        {.name = "RelocateFromNothing", .stored = Tree, .args = {"relocate", "", "@/x"},
         .status = 1, .err = "OLD must name a folder"},
        {.name = "RelocateToNothing", .stored = Tree, .args = {"relocate", "@", ""}, .status = 1,
         .err = "NEW must name a folder"},
        {.name = "RelocateToABar", .stored = Tree, .args = {"relocate", "@", "/new|x"},
         .status = 1, .err = "the folder NEW must not contain '|'"},

        // A value from Windows re-pointed to this machine's folders.
        {.name = "RelocateDryRun", .stored = FromWindows,
         .args = {"relocate", "C:\\Users\\me\\Projects", "@/Projects", "--dry-run"},
         .out = RelocateSays + "Would re-point 3 favorites; 2 of them exist on disk. Nothing "
                               "saved (--dry-run).\n"},
        {.name = "RelocateFromWindows", .stored = FromWindows,
         .args = {"relocate", "C:/Users/me/Projects/", "@/Projects"},
         .out = RelocateSays + "Re-pointed 3 favorites; 2 of them exist on disk.\n",
         .after = Relocated},
        {.name = "RelocateNothingFound", .stored = Relocated,
         .args = {"relocate", "/nowhere", "/else"},
         .out = "Re-pointed 0 favorites; 0 of them exist on disk.\n"},
    };
#ifndef _WIN32
    // Windows names cannot hold '|'; the tool refuses the path before it looks for the file.
    rows.push_back({.name = "AddAPathWithABar", .stored = "1\n" + Unit, .args = {"add", "@/a|b.txt"},
                    .status = 1, .err = "path must not contain '|'"});
#endif
    // Off Windows the rows end with the one that needs a file whose name holds '|'.
    return rows;
}

class FavoritesToolScenario : public FavoritesToolFiles,
                              public ::testing::WithParamInterface<Scenario> {
protected:
    // Projects/App/Main.dpr exists for the relocation rows, so of the three paths they re-point
    // two exist (the file and its folder) and Gone.pas does not.
    void SetUp() override {
        FavoritesToolFiles::SetUp();
        fs::create_directories(dir / "Projects" / "App");
        WriteFile(dir / "Projects" / "App" / "Main.dpr", "x");
#ifndef _WIN32
        // The file with a bar in its name exists, so AddAPathWithABar is refused for the bar and
        // not as a missing file.
        WriteFile(dir / "a|b.txt", "x");
#endif
    }
    // The row's text with "@" put as the test's folder.
    std::string Expand(const std::string& text) const {
        std::string expanded;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '@') {
                expanded += text[i];
                continue;
            }
            expanded += d;
            for (; i + 1 < text.size() && !std::strchr(" \"|\r\n", text[i + 1]); ++i)
                expanded += text[i + 1] == '/' ? Sep : text[i + 1];
        }
        return expanded;
    }
    // The encode status is checked, so a row whose stored records do not encode fails at once
    // instead of storing the error text.
    std::string Encode(const std::string& records) const {
        const Result r = RunTool({"encode"}, records);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

TEST_P(FavoritesToolScenario, Run) {
    const Scenario& s = GetParam();
    // Stored with StoreRaw, not import-value, so rows can start from records that break the rules.
    if (!s.stored.empty()) {
        // Broken records are stored as they are, though no import takes them.
        TRegValue value;
        value.Kind = TRegValueKind::Binary;
        value.Data = Bytes(Encode(Expand(s.stored)));
        StoreRaw(value);
    }
    if (!s.file.empty())
        WriteFile(dir / "in.reg", Expand(s.file));
    std::vector<std::string> args;
    for (const std::string& a : s.args)
        args.push_back(Expand(a));
    // Rows marked encode give records that become a binary value first; others give text with "@"
    // expanded.
    const std::string input = s.encode ? Encode(s.input) : Expand(s.input);
    // This machine's openings of the registry the tool is given, a second apart.
    std::vector<TRecentUse> uses;
    // Times count down from 100, so the first id is the most recent: recent {6, 4} gives {100, 6}
    // and {99, 4}, each for the registry file this test uses.
    for (const int id : s.recent)
        uses.push_back({100 - std::ssize(uses), id, ResolvedRegistryFile()});
    const std::string recent = uses.empty() ? "" : FormatRecentUse(uses);
    // Written only when the row has openings; the check at the end compares against the same text,
    // or against nothing.
    if (!recent.empty())
        WriteMachineState(std::string(RecentUseName), recent);
    const std::string before = Stored();

    // Unnamed rows run with no registry arguments at all.
    const Result r = s.named ? Fav(args, input) : RunTool(args, input);
    // A refusal prints nothing to standard output, so it is checked by its message and status;
    // every other row, including quiet ones like FindNothing, must match status and output exactly
    // with nothing on standard error.
    if (s.status != 0 && s.out.empty() && !s.quiet) {
        ExpectRefused(r, Expand(s.err), s.status);
    } else {
        EXPECT_EQ(r.status, s.status) << r.err;
        EXPECT_EQ(r.out, Expand(s.out));
        EXPECT_EQ(r.err, "");
    }
    // With after set, the decoded records must equal it; without it, the whole store must be
    // untouched.
    if (s.after)
        EXPECT_EQ(Records(), Expand(*s.after));
    else
        EXPECT_EQ(Stored(), before);
    // No command notes an opening.
    EXPECT_EQ(ReadMachineState(std::string(RecentUseName)).value_or(""), recent);
}

// Each row is named by its name field, e.g. Tool/FavoritesToolScenario.Run/AddAUnit.
INSTANTIATE_TEST_SUITE_P(Tool, FavoritesToolScenario, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& row) {
                             return row.param.name;
                         });
// "./src/../Proj.dpr" from inside dir is stored as dir/Proj.dpr, resolved and without the dot
// segments, as a Project (type 0).
TEST_F(FavoritesToolFiles, AddMakesRelativePathsAbsolute) {
    const fs::path cwd = fs::current_path();
    // The current folder is put back before any check, so it is restored even when the tool fails.
    fs::current_path(dir);
    const Result r = Fav({"add", "./src/../Proj.dpr"});
    fs::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Records(), "1\n000000000|000|0|1|" + At("/Proj.dpr") + "|Proj.dpr\n");
}

// Accented names from the command line are stored as the add-in stores them (ANSI on
// Windows), found by check and shown as UTF-8 in JSON; a character the code page lacks is
// refused by name, and nothing is stored.
TEST_F(FavoritesToolFiles, AccentedPathsAreStoredInTheRecordsCodePage) {
    testsupport::ExpectTheTestCodePage();
    std::vector<std::string> records;
    // Each accented name is made on disk and added; the expected record ends in the path and then
    // the alias as records hold it.
    for (const testsupport::TAccentedName& name : testsupport::AccentedNames) {
        const std::string file = testsupport::MakeNamedFile(dir, name.folder, name.file);
        EXPECT_EQ(Fav({"add", file}).status, 0);
        records.push_back(file + "|" + testsupport::RecordText(name.file) + "\n");
    }
    const std::string before = Records();
    const std::string json = Fav({"list", "--json"}).out;
    // The records hold each file, and the JSON listing holds each folder name as UTF-8.
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_NE(before.find(records[i]), std::string::npos) << before;
        EXPECT_NE(json.find(testsupport::AccentedNames[i].folder), std::string::npos) << json;
    }
    // check 0 means every accented path is found on disk under the name the records hold.
    EXPECT_EQ(Fav({"check"}).status, 0);

    // The arguments go out as UTF-8, so a name outside the records' code page reaches the tool
    // whole.
    testsupport::StartOptions options = testsupport::ToolOptions("", {});
    options.utf8Arguments = true;
    std::vector<std::string> argv{testsupport::FavoritesProgram()};
    for (const std::string& arg :
         WithRegistry({"add", "--alias", testsupport::OutsideTheCodePage, At("/Unit1.pas")}))
        argv.push_back(arg);
    // The argument vector starts with the program, as ChildProcess takes it directly instead of
    // through RunTool.
    const Result outside = ChildProcess(argv, options).Finish(std::chrono::seconds(60));
#ifdef _WIN32
    // On Windows the character is refused by its code point and nothing is stored; elsewhere the
    // add succeeds.
    ExpectRefused(outside, "The character U+041E cannot be stored");
    EXPECT_EQ(Records(), before);
#else
    EXPECT_EQ(outside.status, 0) << outside.err;
#endif
}

TEST_F(FavoritesToolFiles, RawValueExportAndImport) {
    // With nothing stored, export-value prints nothing.
    EXPECT_EQ(Value(), ""); // nothing stored yet
    const std::string value = RunTool({"encode"}, "5\n000000000|000|3|5|/x/a.txt|a\n").out;
    const Result imported = Fav({"import-value"}, value);
    EXPECT_EQ(imported.status, 0) << imported.err;
    // An imported value comes back byte for byte.
    EXPECT_EQ(Value(), value);
    EXPECT_EQ(Fav({"list"}).out, "File \"a\" (id 5) /x/a.txt [missing]\n");

}

// A unit, then a group with a 40-character alias holding a project, exported, checked and imported
// elsewhere.
TEST_F(FavoritesToolFiles, RegFileExportAndImport) {
    ASSERT_EQ(Fav({"add", At("/Unit1.pas")}).status, 0);
    ASSERT_EQ(
        Fav({"add-request"}, "5\n" + std::string(40, 'G') + "\n" + At("/Proj.dpr") + "\n").status,
        0);
    const std::string value = Value();
    const fs::path exported = dir / "out" / "fav.reg";
    const Result r = Fav({"export-reg", exported.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string text = ReadFile(exported);
    ASSERT_GE(text.size(), 2u);
    // The export starts with FF FE, the UTF-16 little-endian byte order mark.
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE");
    const TRegDocument doc = LoadRegFile(exported.string());
    // Exactly the one key with the one value, holding exactly what export-value prints.
    ASSERT_EQ(doc.Keys.size(), 1u);
    EXPECT_EQ(doc.Keys[0].Name, "HKEY_CURRENT_USER\\Favorites");
    ASSERT_EQ(doc.Keys[0].Values.size(), 1u);
    EXPECT_EQ(doc.Keys[0].Values[0].Name, "Items");
    EXPECT_EQ(doc.Keys[0].Values[0].Data, Bytes(value));

    // Into another registry, in both formats.
    const OtherRegistry other(dir / "other");
    const Result in5 = other.Run({"import-reg", exported.string()});
    EXPECT_EQ(in5.status, 0) << in5.err;
    EXPECT_EQ(other.Run({"export-value"}).out, value);

    // Bytes as "XX," with a backslash-continued line after every tenth; for the 31 bytes of
    // EmptyValue that gives lines of 10, 10, 10 and 1, ending in a comma that pop_back drops.
    std::string hex;
    for (std::size_t i = 0; i < EmptyValue.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X,", static_cast<unsigned char>(EmptyValue[i]));
        hex += b;
        if (i % 10 == 9)
            hex += "\\\n    ";
    }
    hex.pop_back();
    const fs::path handmade = dir / "old.reg";
    // Key and value names in lower case: import matches them without regard to case.
    WriteFile(handmade, "REGEDIT4\n\n[hkey_current_user\\favorites]\n\"items\"=hex:" + hex + "\n");
    const Result in4 = other.Run({"import-reg", handmade.string()});
    EXPECT_EQ(in4.status, 0) << in4.err;
    // The value had issued ids up to 3: LastID stays there, so none is issued again.
    EXPECT_EQ(other.Run({"export-value"}).out, RunTool({"encode"}, "3\n").out);
}

// Nothing overwrites a stored value that cannot be read.
TEST_F(FavoritesToolFiles, UnreadableStoreIsLeftAlone) {
    // Two bytes that cannot be read as a value.
    TRegValue damaged;
    damaged.Kind = TRegValueKind::Binary;
    damaged.Data = {0x01, 0x02};
    TRegValue text;
    text.Kind = TRegValueKind::String;
    text.Text = "text";
    // The message names the repair of the registry in use.
    const std::string repair = registry->File().empty()
                                   ? std::string("favorites repair")
                                   : "favorites --registry " + registry->File() + " repair";
    // The damaged value is tried twice, once for each part of its message; a string value is
    // refused for its type.
    const std::vector<std::pair<TRegValue, std::string>> stores = {
        {damaged, "the stored favorites (HKEY_CURRENT_USER\\Favorites\\Items) cannot be read"},
        {damaged, ". To recover what can still be read, run: " + repair},
        {text, "Invalid data type for 'Items'"},
    };
    for (const auto& [store, says] : stores) {
        SCOPED_TRACE(says);
        // Each store is planted before the whole round of commands.
        StoreRaw(store);
        ExpectEveryLoadRefused(says);
    }
    // A value of the wrong type cannot even be exported.
    ExpectRefused(Fav({"export-reg", (dir / "x.reg").string()}), "Invalid data type for 'Items'");
    // No file is made when export fails.
    EXPECT_FALSE(fs::exists(dir / "x.reg"));
}

// Nothing overwrites a registry file that does not parse, and nothing reads it.
TEST_F(FavoritesToolFiles, UnparseableRegistryFileIsLeftAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "the registry is a file only off Windows; the Windows registry has no text "
                    "that could fail to parse";
#endif
    // Not .reg text at all, so the file cannot be loaded.
    WriteFile(registry->File(), "not a registry file at all");
    ExpectEveryLoadRefused("Cannot read the registry file");
    // export-value, which only reads, is refused too.
    ExpectRefused(Fav({"export-value"}), "Cannot read the registry file");
}

TEST_F(FavoritesToolFiles, RepairRecoversADamagedValueAndKeepsIt) {
    // With nothing stored, repair has nothing to do.
    EXPECT_EQ(Fav({"repair"}).out, "nothing to repair\n"); // nothing stored
    const std::string value = RunTool({"encode"}, "3\n000000000|000|2|1|/p/a.pas|a\n"
                                                  "000000000|001|5|2||G\n"
                                                  "000000002|000|3|3|/p/b.txt|b\n")
                                  .out;
    ASSERT_EQ(Fav({"import-value"}, value).status, 0);
    const std::string sound = Stored();
    // A readable value is left alone, down to the last byte of the store.
    EXPECT_EQ(Fav({"repair"}).out, "nothing to repair\n");
    EXPECT_EQ(Stored(), sound);

    TRegValue damaged;
    damaged.Kind = TRegValueKind::Binary;
    // The value cut just before the third record's path: the first two records stay readable, so
    // repair keeps 2 and drops 1.
    damaged.Data = Bytes(value.substr(0, value.find("/p/b.txt")));
    StoreRaw(damaged);
    ExpectRefused(Fav({"list"}), "cannot be read");
    const Result repaired = Fav({"repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    // The replaced value's backup is named from the default backup folder and begins "Favorites-".
    const std::string kept = DefaultBackupFolder() + Sep + "Favorites-";
    const std::string says =
        "Repaired the stored favorites: kept 2, salvaged 0, dropped 1 "
        "record(s) (1 favorites, 1 groups); the value it replaced is kept in " +
        kept;
    // rfind with position 0 tests that the output starts with the text.
    EXPECT_EQ(repaired.out.rfind(says, 0), 0u) << repaired.out;
    // The record cut short had been given id 3: it is not issued again.
    EXPECT_EQ(Records(), "3\n000000000|000|2|1|/p/a.pas|a\n000000000|001|5|2||G\n");
    // The backup path is the output's last word less its final character, and it holds the damaged
    // bytes exactly.
    const std::string backup = repaired.out.substr(repaired.out.rfind(' ') + 1);
    EXPECT_EQ(LoadRegFile(backup.substr(0, backup.size() - 1))
                  .FindValue("HKEY_CURRENT_USER\\Favorites", "Items")
                  ->Data,
              damaged.Data);

    // A value of another type is kept in the backup as it was.
    TRegValue text;
    text.Kind = TRegValueKind::String;
    text.Text = "not binary";
    // A string value has no records to read: repair stores LastID 0 and no records, and keeps the
    // string in a backup.
    StoreRaw(text);
    EXPECT_EQ(Fav({"repair"})
                  .out.rfind("Repaired the stored favorites: kept 0, salvaged 0, "
                             "dropped 0 record(s)",
                             0),
              0u);
    EXPECT_EQ(Records(), "0\n");
    const Result listed = Fav({"backups"});
    // The newest backup is listed first, numbered 1, and described as one that cannot be read.
    EXPECT_EQ(listed.out.substr(0, 3), "1  ") << listed.out;
    EXPECT_NE(listed.out.find("  cannot be read  "), std::string::npos) << listed.out;
}

// A value that breaks the record rules comes back neither from a .reg file nor from a backup.
TEST_F(FavoritesToolFiles, RegFilesAndBackupsThatBreakTheRecordRulesAreRefused) {
    ASSERT_EQ(Fav({"add", At("/Unit1.pas")}).status, 0); // id 1, a unit
    ASSERT_EQ(Fav({"add-request"}, "5\nG\n").status, 0); // id 2, a group
    const std::string before = Stored();
    const std::string reg = (dir / "in.reg").string();
    // Each value is encoded from records, then put in a .reg file for import-reg.
    struct Value {
        const char* records; // as encode reads them
        std::string says;
    };
    const Value values[] = {
        {"2\n000000000|000|3|1|/p|p\nxxxxxxxx\n", "record 2 (xxxxxxxx): it has 1 fields, not 6"},
        {"1\n000000000|000|7|1|/p|p\n",
         "record 1 (000000000|000|7|1|/p|p): the type \"7\" is not 0 to 5"},
        {"2\n000000000|000|3|1|/p|p\n000000001|000|3|2|/q|q\n",
         "record 2 (000000001|000|3|2|/q|q): its parent 1 is not a group of the value"},
        {"1\n000000000|000|3|4|/p|p\n", "LastID 1 is below the greatest id 4"},
    };
    // Each .reg file is refused with a message naming the file and the rule broken, and the store
    // is untouched.
    for (const Value& v : values) {
        SCOPED_TRACE(v.records);
        const std::string value = RunTool({"encode"}, v.records).out;
        TRegDocument document;
        document.SetValue("HKEY_CURRENT_USER\\Favorites",
                          TRegValue{"Items", TRegValueKind::Binary, {}, 0, 0, Bytes(value)});
        SaveRegFile(reg, document);
        ExpectRefused(Fav({"import-reg", reg}), "import-reg: the value in \"" + reg +
                                                    "\" breaks the record rules: " + v.says);
        EXPECT_EQ(Stored(), before);
    }

    // A backup of a stored value that broke the rules is not restored.
    TRegValue broken;
    // The broken value is stored directly; importing a sound empty value then replaces it, so the
    // broken one becomes backup 1.
    broken.Kind = TRegValueKind::Binary;
    broken.Data = Bytes(RunTool({"encode"}, values[0].records).out);
    StoreRaw(broken);
    ASSERT_EQ(Fav({"import-value"}, RunTool({"encode"}, "9\n").out).status, 0);
    const std::string sound = Stored();
    // Restoring that backup is refused for the same rule, and the sound value stays.
    ExpectRefused(Fav({"restore", "1"}), "breaks the record rules: " + values[0].says);
    EXPECT_EQ(Stored(), sound);
}
// Each command that brings a value back keeps LastID at the greatest id ever issued, so the
// next add gets a new id, not that of a favorite another program still holds.
TEST_F(FavoritesToolFiles, LastIDNeverGoesDown) {
    // Ids 1 to 3, then id 3 removed, so LastID is 3 with only two favorites left.
    for (const char* name : {"Proj.dpr", "Unit1.pas", "notes.txt"})
        ASSERT_EQ(Fav({"add", At("/") + name}).status, 0);
    ASSERT_EQ(Fav({"remove", "3"}).status, 0);
    // The backup that holds the first favorite alone, LastID 1.
    std::istringstream rows(Fav({"backups"}).out);
    std::string oldest;
    for (std::string row; std::getline(rows, row);)
        if (row.find("  1 favorites, 0 groups  ") != std::string::npos)
            oldest = row.substr(0, row.find(' '));
    ASSERT_FALSE(oldest.empty());
    const std::string reg = (dir / "empty.reg").string();
    TRegDocument document;
    document.SetValue("HKEY_CURRENT_USER\\Favorites",
                      TRegValue{"Items", TRegValueKind::Binary, {}, 0, 0, Bytes(EmptyValue)});
    SaveRegFile(reg, document);

    // Three ways to bring back a value with a LastID below 3: restoring the oldest backup,
    // importing an empty value, importing a .reg file holding one.
    const std::vector<std::pair<std::vector<std::string>, std::string>> steps = {
        {{"restore", oldest}, ""},
        {{"import-value"}, EmptyValue},
        {{"import-reg", reg}, ""},
    };
    // After each step the next add must still get a new id: 4, then 5, then 6.
    int id = 3;
    for (const auto& [args, input] : steps) {
        SCOPED_TRACE(args[0]);
        const Result r = Fav(args, input);
        ASSERT_EQ(r.status, 0) << r.err;
        const Result added = Fav({"add", At("/src/")});
        EXPECT_NE(added.out.find("with id " + std::to_string(++id)), std::string::npos)
            << added.out;
    }
    // A stored value whose ids lie above its LastID loads as it is; an add still takes a new id.
    TRegValue stored;
    // LastID 1 with a record of id 9; adds then issue 10 and 11, seen as the first line of the
    // records.
    stored.Kind = TRegValueKind::Binary;
    stored.Data = Bytes(RunTool({"encode"}, "1\n000000000|000|3|9|/p|p\n").out);
    StoreRaw(stored);
    id = 9;
    for (const auto& [args, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"add", At("/src/")}, ""}, {{"add-request"}, "5\nG\n"}}) {
        ASSERT_EQ(Fav(args, input).status, 0) << args[0];
        EXPECT_EQ(Records().rfind(std::to_string(++id) + "\n", 0), 0u) << args[0] << Records();
    }
}

TEST_F(FavoritesToolFiles, CheckReportsAndRepairMendsBrokenRecords) {
    // a is sound; b takes a's id; c names a parent 7 that is no group; d has type 9; "phantom" has
    // one field; LastID 2 is below d's id 6 and c's 5.
    const std::string a = "000000000|000|2|1|" + At("/Unit1.pas") + "|a";
    const std::string b = "000000000|001|3|1|" + At("/notes.txt") + "|b";
    const std::string c = "000000007|000|3|5|" + At("/notes.txt") + "|c";
    const std::string d = "000000000|002|9|6|" + At("/Proj.dpr") + "|d";
    TRegValue broken;
    broken.Kind = TRegValueKind::Binary;
    broken.Data =
        Bytes(RunTool({"encode"}, "2\n" + a + "\nphantom\n" + b + "\n" + c + "\n" + d + "\n").out);
    StoreRaw(broken);
    // A store whose records break the rules still loads for list.
    EXPECT_EQ(Fav({"list"}).status, 0); // it still loads as it is

    const std::string repair = registry->File().empty()
                                   ? std::string("favorites repair")
                                   : "favorites --registry " + registry->File() + " repair";
    // check lists each broken record with its number and text, then the LastID problem, then the
    // repair command; status 1.
    const Result check = Fav({"check"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out, "Broken: record 2 (phantom): it has 1 fields, not 6\n"
                         "Broken: record 3 (" +
                             b +
                             "): the id 1 is taken by record 1\n"
                             "Broken: record 4 (" +
                             c +
                             "): its parent 7 is not a group of the value\n"
                             "Broken: record 5 (" +
                             d +
                             "): the type \"9\" is not 0 to 5\n"
                             "Broken: LastID 2 is below the greatest id 5\n"
                             "Broken: to mend these records, run: " +
                             repair + "\n");
    const Result json = Fav({"check", "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    // Five entries, the LastID problem last; entry 1 is record 3, b.
    ASSERT_EQ(doc["broken"].size(), 5u);
    EXPECT_EQ(doc["broken"][1]["record"], 3);
    EXPECT_EQ(doc["broken"][1]["text"], b);
    EXPECT_EQ(doc["broken"][4]["problem"], "LastID 2 is below the greatest id 5");

    // Four favorites stay and phantom is dropped; the replaced value is kept in a backup.
    const Result repaired = Fav({"repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(repaired.out.rfind("Repaired the stored favorites: kept 2, salvaged 2, dropped 1 "
                                 "record(s) (4 favorites, 0 groups); the value it replaced is "
                                 "kept in ",
                                 0),
              0u)
        << repaired.out;
    // The salvaged ones under ids above every id issued; the orphan at the top level.
    EXPECT_EQ(Records(), "8\n" + a + "\n000000000|001|3|5|" + At("/notes.txt") + "|c\n" +
                             "000000000|002|3|7|" + At("/notes.txt") + "|b\n" +
                             "000000000|003|0|8|" + At("/Proj.dpr") + "|d\n");
    // After repair nothing is broken and a second repair has nothing to do.
    const Result after = Fav({"check"});
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(Fav({"repair"}).out, "nothing to repair\n");
    // The dropped record is in the backup of the value replaced.
    const std::string backup = repaired.out.substr(repaired.out.rfind(' ') + 1);
    EXPECT_EQ(LoadRegFile(backup.substr(0, backup.size() - 1))
                  .FindValue("HKEY_CURRENT_USER\\Favorites", "Items")
                  ->Data,
              broken.Data);
}

// Damage around the value in the registry file: repair stores the whole value, never an
// empty one.
TEST_F(FavoritesToolFiles, RepairReachesDamageAroundTheValue) {
#ifdef _WIN32
    GTEST_SKIP() << "the registry is a file only off Windows";
#endif
    const std::string records = "2\n000000000|000|3|1|/p/a.txt|a\n000000000|001|3|2|/p/b.txt|b\n";
    const std::string value = RunTool({"encode"}, records).out;
    ASSERT_EQ(Fav({"import-value"}, value).status, 0);
    // The file as the tool wrote it, before any damage is added.
    const std::string whole = ReadFile(registry->File());
    // The document with a second Favorites key appended holding the given data, written in the
    // document's own format.
    const auto withCopy = [&](std::vector<std::uint8_t> data) {
        TRegDocument document = LoadRegFile(registry->File());
        document.Keys.push_back({"HKEY_CURRENT_USER\\Favorites",
                                 false,
                                 {TRegValue{"Items", TRegValueKind::Binary, {}, 0, 0, data}}});
        return WriteRegFile(document, document.Format);
    };
    const auto text = [](const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* name;
        std::string file;
        const char* says;
    };
    // Bytes after the whole file make one unreadable line; a second copy of the key after the
    // whole one, garbage or empty, leaves the first value to be kept whole.
    const Case cases[] = {
        {"trailing NULs", whole + std::string(512, '\0'), "dropped 1 unreadable line(s)"},
        {"trailing garbage", whole + "\x01garbage\xFF", "dropped 1 unreadable line(s)"},
        {"a garbage copy of the key after the whole one",
         text(withCopy(Bytes("TPF0\x0E\x01\x02garbage"))), "kept 2, salvaged 0, dropped 0"},
        {"an empty copy after the whole one", text(withCopy({})), "kept 2, salvaged 0, dropped 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The damaged file, repaired, gives the two records back, and a second repair finds
        // nothing.
        WriteFile(registry->File(), c.file);
        const Result r = Fav({"repair"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(Records(), records);
        EXPECT_EQ(Fav({"repair"}).out, "nothing to repair\n");
    }
}

TEST_F(FavoritesToolFiles, BackupsListAndRestore) {
    const std::string folder = DefaultBackupFolder();
    // With no backups the listing names the folder it looked in.
    EXPECT_EQ(Fav({"backups"}).out, "no backups in " + folder + "\n");
    for (const char* name : {"Proj.dpr", "Unit1.pas", "notes.txt"})
        ASSERT_EQ(Fav({"add", At("/") + name}).status, 0);
    const std::string three = Value();

    const Result listed = Fav({"backups"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::istringstream lines(listed.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    // Three adds make two backups: the second and third adds each replaced a value, the first
    // replaced nothing.
    ASSERT_EQ(rows.size(), 2u) << listed.out; // the first add replaced nothing
    EXPECT_EQ(rows[0].rfind("1  ", 0), 0u);
    EXPECT_NE(rows[0].find(" UTC  2 favorites, 0 groups  " + folder + Sep + "Favorites-"),
              std::string::npos)
        << rows[0];
    EXPECT_NE(rows[1].find(" UTC  1 favorites, 0 groups  "), std::string::npos) << rows[1];

    // Backup 2 is the older, with one favorite; the restore keeps a backup of the three-favorite
    // value first.
    const Result restored = Fav({"restore", "2"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out.rfind("Restored the backup of ", 0), 0u) << restored.out;
    // LastID stays at 3: ids 2 and 3 were issued and are not issued again.
    EXPECT_EQ(Records(), "3\n000000000|000|0|1|" + At("/Proj.dpr") + "|Proj.dpr\n");
    // Restoring keeps a backup first, so restoring the newest undoes the restore.
    ASSERT_EQ(Fav({"restore"}).status, 0);
    EXPECT_EQ(Value(), three);

    const std::string before = Stored();
    // Four backups by now: two from the adds, one from each restore; numbers 0 and 9 are out of
    // range and nothing is written.
    ExpectRefused(Fav({"restore", "9"}), "there is no backup 9 (4 in " + folder + ")");
    ExpectRefused(Fav({"restore", "0"}), "there is no backup 0");
    ExpectRefused(Fav({"restore", "one"}), "must be a whole number");
    ExpectRefused(Fav({"restore", "1", "2"}), "unexpected argument");
    EXPECT_EQ(Stored(), before);

    // Importing replaces the value too, so it keeps a backup first.
    ASSERT_EQ(Fav({"import-value"}, EmptyValue).status, 0);
    const Result after = Fav({"backups"});
    EXPECT_EQ(after.out.rfind("1  ", 0), 0u);
    EXPECT_NE(after.out.find("5  "), std::string::npos) << after.out;
    EXPECT_NE(after.out.substr(0, after.out.find('\n')).find("3 favorites, 0 groups"),
              std::string::npos)
        << after.out;
}

// A small tree with known ids, as the other tool tests below start from.
class FavoritesToolTree : public FavoritesToolFiles {
protected:
    void SetUp() override {
        FavoritesToolFiles::SetUp();
        // The same tree as Tree, with real paths, imported through the tool so the store holds a
        // sound value.
        const std::string records = "7\n"
                                    "000000000|000|2|1|" +
                                    At("/Unit1.pas") +
                                    "|Unit1.pas\n"
                                    "000000000|001|4|2|" +
                                    At("/src/") +
                                    "|src\n"
                                    "000000000|002|5|3||Tools\n"
                                    "000000000|003|5|4||Empty\n"
                                    "000000003|000|0|5|" +
                                    At("/Proj.dpr") +
                                    "|Proj.dpr\n"
                                    "000000003|001|5|6||Sub\n"
                                    "000000006|000|3|7|" +
                                    At("/notes.txt") + "|notes.txt\n";
        ASSERT_EQ(Fav({"import-value"}, RunTool({"encode"}, records).out).status, 0);
    }
    // The stored records in (parent, position) order, ignoring where a command put them in
    // the list.
    std::vector<std::string> Sorted() const {
        std::vector<std::string> lines;
        std::istringstream in(Records());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty())
            lines.erase(lines.begin()); // LastID
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Rec(3, 1, 5, 6, "", "Sub") gives "000000003|001|5|6||Sub"; a non-empty path goes through At.
    std::string Rec(int parent, int position, int type, int id, const std::string& path,
                    const std::string& alias) const {
        // Nine digits, a bar, three digits, a bar and the NUL make 15 chars.
        char head[16];
        std::snprintf(head, sizeof head, "%09d|%03d|", parent, position);
        return head + std::to_string(type) + "|" + std::to_string(id) + "|" +
               (path.empty() ? "" : At(path)) + "|" + alias;
    }
};

// Back to the Windows form, then a relative NEW, and a relative OLD, taken from the current
// folder.
TEST_F(FavoritesToolFiles, RelocateTakesRelativeFoldersFromTheCurrentFolder) {
    fs::create_directories(dir / "Projects" / "App");
    WriteFile(dir / "Projects" / "App" / "Main.dpr", "x");
    const std::string records = "1\n000000000|000|0|1|" + At("/Projects/App/Main.dpr") + "|Main\n";
    ASSERT_EQ(Fav({"import-value"}, RunTool({"encode"}, records).out).status, 0);
    // Re-pointing to a Windows folder writes its separator: Projects/App/Main.dpr becomes
    // D:\Work\App\Main.dpr.
    const Result back = Fav({"relocate", At("/Projects"), "D:\\Work"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_NE(Records().find("|D:\\Work\\App\\Main.dpr|"), std::string::npos);
    const fs::path cwd = fs::current_path();
    // From inside dir, OLD "d:\work" matches the stored D:\Work without regard to case, and NEW
    // "Projects" is taken as dir/Projects.
    fs::current_path(dir);
    const Result relative = Fav({"relocate", "d:\\work", "Projects"});
    const std::string afterRelative = Records();
    // A relative OLD is resolved the same way, so Projects/App/Main.dpr becomes /moved/Main.dpr.
    const Result relativeOld = Fav({"relocate", "Projects/App", "/moved"});
    // The current folder is restored before the checks.
    fs::current_path(cwd);
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_NE(afterRelative.find("|" + At("/Projects/App/Main.dpr") + "|"), std::string::npos);
    EXPECT_EQ(relativeOld.status, 0) << relativeOld.err;
    EXPECT_NE(Records().find("|/moved/Main.dpr|"), std::string::npos);
}
TEST_F(FavoritesToolTree, CheckNamesTheMissingWithTheirGroups) {
    // Everything exists: status 0 and no output.
    const Result all = Fav({"check"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "");

    // src is an empty folder, so remove takes it; each missing favorite is printed with its group
    // path, "Favorites" standing for the top.
    fs::remove(dir / "notes.txt");
    fs::remove(dir / "src");
    const Result some = Fav({"check"});
    EXPECT_EQ(some.status, 1) << some.err;
    EXPECT_EQ(some.out, "Favorites: Folder \"src\" " + At("/src/") + "\n" +
                            "Favorites/Tools/Sub: File \"notes.txt\" " + At("/notes.txt") + "\n");

    const Result json = Fav({"check", "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    // Only the two missing ones, in tree order; notes.txt carries its parent and the whole group
    // path.
    ASSERT_EQ(doc["missing"].size(), 2u);
    const nlohmann::json& notes = doc["missing"][1];
    EXPECT_EQ(notes["id"], 7);
    EXPECT_EQ(notes["kind"], "File");
    EXPECT_EQ(notes["type"], 3);
    EXPECT_EQ(notes["alias"], "notes.txt");
    EXPECT_EQ(notes["path"], At("/notes.txt"));
    EXPECT_EQ(notes["parent"], 6);
    EXPECT_EQ(notes["group"], nlohmann::json::array({"Favorites", "Tools", "Sub"}));

    // A store it cannot read is an error, not a missing favorite.
    TRegValue damaged;
    damaged.Kind = TRegValueKind::Binary;
    damaged.Data = {0x01, 0x02};
    StoreRaw(damaged);
    // An unreadable store is status 2, as status 1 reports missing favorites.
    ExpectRefused(Fav({"check"}), "cannot be read", 2);
    ExpectRefused(Fav({"check", "--json"}), "cannot be read", 2);
}

TEST_F(FavoritesToolTree, ListAsJson) {
    // Proj.dpr removed, so its entry shows exists false.
    fs::remove(dir / "Proj.dpr");
    const Result r = Fav({"list", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["lastId"], 7);
    const nlohmann::json& top = doc["children"];
    // The four top-level entries; only favorites carry exists, and a group has children, an empty
    // array when it has none.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0], nlohmann::json({{"id", 1},
                                      {"kind", "Unit"},
                                      {"type", 2},
                                      {"alias", "Unit1.pas"},
                                      {"path", At("/Unit1.pas")},
                                      {"exists", true}}));
    EXPECT_EQ(top[1]["kind"], "Folder");
    EXPECT_EQ(top[1]["exists"], true);
    const nlohmann::json& tools = top[2];
    EXPECT_EQ(tools["kind"], "Group");
    EXPECT_FALSE(tools.contains("exists"));
    ASSERT_EQ(tools["children"].size(), 2u);
    EXPECT_EQ(tools["children"][0]["exists"], false);
    EXPECT_EQ(tools["children"][1]["children"][0]["alias"], "notes.txt");
    EXPECT_EQ(top[3]["children"], nlohmann::json::array());

    // 8-bit text from Windows comes out as UTF-8; a group inside itself once.
    const std::string value = RunTool({"encode"}, "3\n000000000|000|3|1|C:\\J\xFCrgen.txt|\xFC\n"
                                                  "000000000|001|5|2||A\n000000002|000|5|2||A\n")
                                  .out;
    // A single 8-bit byte in path and alias; and group 2 with a member that is group 2 again.
    TRegValue stored; // broken records load as they are, though no import takes them
    stored.Kind = TRegValueKind::Binary;
    stored.Data = Bytes(value);
    StoreRaw(stored);
    const nlohmann::json odd = nlohmann::json::parse(Fav({"list", "--json"}).out);
    // The byte comes out as its two-byte UTF-8 sequence.
    EXPECT_EQ(odd["children"][0]["path"], "C:\\J\xC3\xBCrgen.txt");
    EXPECT_EQ(odd["children"][0]["alias"], "\xC3\xBC");
    // The group inside itself is listed once more, with no children, so the tree ends.
    EXPECT_EQ(odd["children"][1]["children"][0]["children"], nlohmann::json::array());
}

// Decoded records (LastID first) hold the adds of every writer ("w<writer>-<n>"), each with
// an id of its own.
void ExpectEveryAdd(const std::string& records, int writers, int adds) {
    std::set<std::string> ids;
    std::istringstream lines(records);
    std::string line;
    std::getline(lines, line); // LastID
    // LastID must equal the number of adds, e.g. 4 writers of 15 adds give 60.
    EXPECT_EQ(line, std::to_string(writers * adds));
    while (std::getline(lines, line))
        ids.insert(line.substr(16, line.find('|', 16) - 16));
    // Fewer distinct ids than adds means two adds got the same id.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(writers * adds)) << "repeated ids";
    for (int w = 0; w < writers; ++w)
        for (int i = 1; i <= adds; ++i) {
            const std::string alias = "|w" + std::to_string(w) + "-" + std::to_string(i);
            // The alias is looked up with its line end, so w1-1 is not matched by w1-10.
            EXPECT_NE(records.find(alias + "\n"), std::string::npos) << alias << records;
        }
}

// Names, sizes and times of everything below a folder, to tell that nothing was written.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> Snapshot(const fs::path& top) {
    // Errors end the walk quietly, so a missing folder snapshots as empty; folders count size 0.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
        found[it->path().string()] = {it->is_regular_file() ? it->file_size() : 0,
                                      it->last_write_time()};
    return found;
}

TEST_F(FavoritesToolFiles, ReadingCommandsWriteNothing) {
    ASSERT_EQ(Fav({"add", At("/Unit1.pas")}).status, 0);
    // The second add replaces a value, so a backup exists for backups to list.
    ASSERT_EQ(Fav({"add", At("/notes.txt")}).status, 0); // and a backup
    const std::string value = Value();
    const std::string out = (dir / "out.reg").string();
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"list", "--json"}, {"check"}, {"check", "--json"}, {"export-value"},
        {"export-reg", out}, {"backups"}, {"decode"}, {"--help"}, {"list", "--help"},
        {"find", "unit"}, {"find", "--json", ""},
    };
    // Where a write would show besides the stored values: off Windows the folders of the
    // registry files, which hold their backups; on Windows the folders of the backups.
#ifdef _WIN32
    std::vector<fs::path> folders = {DefaultBackupFolder()};
#else
    // The missing registry file is in a folder that may not be written.
    fs::create_directories(dir / "locked");
    // Read and search but no write: any file or folder a command tried to make there would fail or
    // show.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<fs::path> folders = {dir / "locked", dir / "cfg"};
#endif
    // Snapshots the folders and the store, runs every command on that store, then requires status
    // 0, an empty standard error and everything as it was.
    const auto readEverything = [&](const std::string& name,
                                    const testsupport::ScopedTestRegistry& store) {
        std::vector<decltype(Snapshot(dir))> before;
        for (const fs::path& folder : folders)
            before.push_back(Snapshot(folder));
        const std::string stored = store.Snapshot();
        for (std::vector<std::string> args : commands) {
            SCOPED_TRACE(name + ": " + args[0] + (args.size() > 1 ? " " + args[1] : ""));
            // decode gets the stored value as its input; the others get none.
            const bool decode = args[0] == "decode";
            const std::vector<std::string> named = store.Arguments();
            args.insert(args.begin(), named.begin(), named.end());
            const Result r = RunTool(args, decode ? value : "");
            // find finds nothing where nothing is stored.
            EXPECT_EQ(r.status, name == "missing" && args[named.size()] == "find" ? 1 : 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
        for (std::size_t i = 0; i < folders.size(); ++i)
            EXPECT_EQ(Snapshot(folders[i]), before[i]) << folders[i];
        EXPECT_EQ(store.Snapshot(), stored);
    };
    {
        // A registry that holds nothing yet: a missing file, a key that is not there.
        const OtherRegistry missing(dir / "locked" / "sub");
#ifdef _WIN32
        folders.push_back(DefaultBackupFolder());
#endif
        // The missing registry lies under the folder that cannot be written, so a command that
        // tried to create it would show.
        readEverything("missing", missing.Store());
        // The missing registry stays missing, and list on it prints nothing.
        EXPECT_EQ(missing.Store().Snapshot(), "");
        EXPECT_EQ(missing.Run({"list"}).out, "");
    }
    readEverything("made above", *registry);
    // Reading commands never made the missing registry's folder.
    EXPECT_FALSE(fs::exists(dir / "locked" / "sub"));
#ifndef _WIN32
    // Write permission back, so TearDown can remove the folder.
    fs::permissions(dir / "locked", fs::perms::owner_all);
#endif
}

// Real processes saving at once: every one of their changes is kept.
TEST_F(FavoritesToolFiles, ManyWritersAtOnceLoseNothing) {
    // 4 writers of 15 adds: 60 favorites, each with its own id.
    constexpr int Writers = 4, Adds = 15;
#ifdef _WIN32
    // No shell to loop in: a thread per writer runs its adds one after another.
    std::vector<std::string> failures(Writers);
    // Each thread writes only its own failures slot, so they share no state until join.
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([&, w] {
            // A writer stops at its first failure and records alias, status and message.
            for (int i = 1; i <= Adds && failures[w].empty(); ++i) {
                const std::string alias = "w" + std::to_string(w) + "-" + std::to_string(i);
                const Result r = Fav({"add", "--alias", alias, At("/Unit1.pas")});
                if (r.status != 0)
                    failures[w] = alias + ": " + std::to_string(r.status) + " " + r.err;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
#else
    RunWriters(Writers, Adds);
#endif
    // Every alias once and every id distinct, with LastID 60.
    ExpectEveryAdd(Records(), Writers, Adds);
}

#ifndef _WIN32
// The registry file replaced over and over as a file-sync engine replaces it, while writers
// add: its new copy written aside, the file deleted, the copy renamed in 1.4 ms later. A save
// that read the file in the gap, or whose file was replaced before its rename, would lose
// favorites; none may be lost.
TEST_F(FavoritesToolFiles, ManyWritersWhileTheFileIsSwappedLoseNothing) {
    constexpr int Writers = 3, Adds = 10;
    // The file must exist before the engine starts swapping it.
    ASSERT_EQ(Fav({"add", "--alias", "first", At("/Unit1.pas")}).status, 0);
    const fs::path file = registry->File();
    std::atomic<bool> stop{false};
    int swaps = 0;
    // Runs until the writers finish: read the file, write its copy aside, delete it, leave a gap,
    // rename the copy in.
    std::thread engine([&] {
        const fs::path temp = file.parent_path() / (".syncthing." + file.filename().string() + ".tmp");
        const fs::path aside = file.parent_path() / ".engine-aside";
        while (!stop) {
            // Far more often than an engine brings other machines' changes.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            // A save may be renaming its file in at this moment; the round is skipped when the
            // file is not there.
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat read {};
            ::fstat(fd, &read);
            std::string bytes;
            char buffer[65536];
            // The whole file is read through the same descriptor whose inode was taken.
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                bytes.append(buffer, static_cast<std::size_t>(n));
            ::close(fd);
            // The copy is what the engine will put back, so a save made after this read would be
            // lost if it were not detected.
            WriteFile(temp, bytes);
            // The engine deletes only the version it knows: one a save put in meanwhile goes
            // back, and the engine tries again.
            if (::rename(file.c_str(), aside.c_str()) != 0)
                continue;
            struct stat moved {};
            ::stat(aside.c_str(), &moved);
            // Another inode means a save replaced the file since it was read; it goes back and
            // this round ends without a swap.
            if (moved.st_ino != read.st_ino) {
                ::rename(aside.c_str(), file.c_str());
                continue;
            }
            ::unlink(aside.c_str());
            // For 1.4 ms there is no registry file at all; a save reading now must not take it as
            // empty.
            std::this_thread::sleep_for(std::chrono::microseconds(1400));
            ::rename(temp.c_str(), file.c_str());
            // Only completed swaps count.
            ++swaps;
        }
    });
    RunWriters(Writers, Adds);
    stop = true;
    engine.join();
    // At least three swaps, so the writers really saved while the file was being replaced.
    EXPECT_GE(swaps, 3) << "the file was hardly swapped while the writers saved";
    const std::string records = Records();
    // The favorite added before the engine started must survive every swap too.
    EXPECT_NE(records.find("|first\n"), std::string::npos);
    for (int w = 0; w < Writers; ++w)
        for (int i = 1; i <= Adds; ++i) {
            const std::string alias = "|w" + std::to_string(w) + "-" + std::to_string(i);
            EXPECT_NE(records.find(alias + "\n"), std::string::npos) << alias << records;
        }
}
#endif

// Another program stores a rename of the same item while the tool waits for the lock: the tool
// says that it merged, which alias it took, and where the other one is kept.
TEST_F(FavoritesToolFiles, AClashIsNamedWithTheBackupThatHoldsTheOtherValue) {
    ASSERT_EQ(Fav({"add", At("/Unit1.pas")}).status, 0);
    // The other program renames the same item 1 to "by other".
    const std::string theirs =
        RunTool({"encode"}, "1\n000000000|000|2|1|" + At("/Unit1.pas") + "|by other\n").out;
    const Result r = RunWhileAnotherProgramStores({"rename", "1", "by tool"}, "", theirs);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string backups = DefaultBackupFolder() + Sep;
    // Two lines on standard error, separated by the platform's line end: that a merge happened,
    // then which alias was taken and the backup path.
    const std::string prefix = "favorites: merged with changes another program stored meanwhile" +
                               std::string(ErrLineEnd) +
                               "favorites: item 1: took this command's alias \"by tool\"; the "
                               "other program's alias \"by other\" is kept in " +
                               backups;
    ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    // The path starts where the backup folder starts in the prefix and runs to the next line end;
    // its length is the text after the prefix up to that line end, plus the folder's length.
    const std::string backup =
        r.err.substr(prefix.size() - backups.size(),
                     r.err.find(ErrLineEnd, prefix.size()) - prefix.size() + backups.size());
    // The named backup holds the other program's value byte for byte.
    const TRegDocument document = LoadRegFile(backup);
    const TRegValue* kept = document.FindValue("HKEY_CURRENT_USER\\Favorites", "Items");
    ASSERT_NE(kept, nullptr) << backup;
    EXPECT_EQ(std::string(kept->Data.begin(), kept->Data.end()), theirs);
    // The tool's own alias is what is stored.
    EXPECT_NE(Records().find("|by tool\n"), std::string::npos);
}

// Field n of a record.
std::string RecordField(const std::string& record, int n, char separator) {
    // Skips n separators; with fewer than n it returns empty.
    // RecordField("000000001|000|5|3||New", 5, '|') gives "New", and n 0 gives "000000001"; the
    // last field runs to the end, as find returns npos there.
    std::size_t from = 0;
    for (int i = 0; i < n && from != std::string::npos; ++i)
        from = record.find(separator, from) == std::string::npos ? std::string::npos
                                                                   : record.find(separator, from) + 1;
    if (from == std::string::npos)
        return {};
    return record.substr(from, record.find(separator, from) - from);
}

TEST_F(FavoritesToolFiles, AddRequestPrintsTheIdsAsStoredAfterAMerge) {
    // add-request prints the new group's position and then its id: position 0, id 1.
    ASSERT_EQ(Fav({"add-request"}, "5\nOld\n").out, "0\n1\n");
    // Meanwhile another program adds a unit with id 2, the id the request's group would take.
    const std::string theirs = RunTool({"encode"}, "2\n000000000|000|5|1||Old\n"
                                                   "000000000|001|2|2|" + At("/Unit1.pas") +
                                                       "|Unit1.pas\n").out;
    // The tool's group would take id 2 had nothing changed; the other program's unit holds id 2 by
    // the time the tool saves.
    const Result r =
        RunWhileAnotherProgramStores({"add-request"}, "5\nNew\n" + At("/Proj.dpr") + "\n", theirs);
    ASSERT_EQ(r.status, 0) << r.err;
    // The group stored as "New", and its member, are what the request printed.
    std::string group, member;
    std::istringstream records(Records());
    for (std::string line; std::getline(records, line);) {
        if (RecordField(line, 5, '|') == "New")
            group = line;
        if (RecordField(line, 5, '|') == "Proj.dpr")
            member = line;
    }
    ASSERT_FALSE(group.empty()) << Records();
    // The merge gave the tool's group another id.
    EXPECT_NE(RecordField(group, 3, '|'), "2"); // taken by the other program's unit
    // The printed lines equal the stored position, without its leading zeros, and the stored id,
    // so a caller gets the ids the store really holds.
    EXPECT_EQ(r.out, std::to_string(std::stoi(RecordField(group, 1, '|'))) + "\n" + RecordField(group, 3, '|') +
                         "\n");
    // The member's parent field is the group's id as stored.
    EXPECT_EQ(std::stoi(RecordField(member, 0, '|')), std::stoi(RecordField(group, 3, '|')));
}

#ifndef _WIN32
// A change that is stored is not reported as a failure when its confirmation cannot be
// printed: a script that retried would store it twice. A reading command still fails.
TEST_F(FavoritesToolFiles, AStoredChangeWhoseConfirmationCannotBePrintedSucceeds) {
    struct Case {
        const char* name;
        std::string shell; // runs the tool, its standard error going to the file `err`
        int status;
        bool stored;
    };
    // The quoted tool and registry file, so each shell command below only appends a command.
    const std::string tool = "\"" + testsupport::FavoritesProgram() + "\" --registry \"" +
                             registry->File() + "\" ";
    const fs::path err = dir / "err";
    const std::string toErr = " 2>\"" + err.string() + "\"";
    const std::string add = tool + "add \"" + At("/Unit1.pas") + "\"" + toErr;
    // Standard output on a full device, closed, or a pipe whose reader has exited, against a
    // reading command on a full device; the 0.5 s sleep lets true exit before the tool writes.
    const Case cases[] = {
        {"output full", add + " >/dev/full", 0, true},
        {"output closed", add + " >&-", 0, true},
        // The reader is gone before the confirmation is written.
        {"reader gone", "{ sleep 0.5; " + add + "; echo $? >\"" + (dir / "status").string() +
                            "\"; } | true",
         0, true},
        {"reading command", tool + "export-value >/dev/full" + toErr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty value, so stored says only whether this case's add
        // reached the store.
        ASSERT_EQ(Fav({"import-value"}, EmptyValue).status, 0);
        fs::remove(dir / "status");
        // The pipeline's status is true's; the tool's own status comes from the status file when
        // the case wrote one.
        int status = testsupport::RunProgram({"/bin/sh", "-c", c.shell}).status;
        if (fs::exists(dir / "status"))
            status = std::stoi(ReadFile(dir / "status"));
        EXPECT_EQ(status, c.status);
        const std::string said = ReadFile(err);
        // Exactly one line on standard error: the change is stored but its confirmation could not
        // be printed, or output failed.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.find(c.stored ? "favorites: the change is stored, but its confirmation"
                                     : "favorites: cannot write to standard output"),
                  0u)
            << said;
        // The add is stored exactly when the case expects it.
        EXPECT_EQ(Records().find("|Unit1.pas\n") != std::string::npos, c.stored) << Records();
    }
}
#endif

#ifdef _WIN32
// favorites.exe on the registry of the current user, under a key of the test's own that stands
// for HKEY_CURRENT_USER (the tool takes it from the environment).
class FavoritesToolWinRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("tool_win_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "src");
        for (const char* name : {"Proj.dpr", "Unit1.pas"})
            WriteFile(dir / name, "x");
        d = dir.string();
        // The test's key stands for HKEY_CURRENT_USER, named through the environment, so the tool
        // runs with no registry arguments.
        registry = std::make_unique<testsupport::ScopedTestRegistry>(dir);
    }
    void TearDown() override {
        registry.reset();
        fs::remove_all(dir);
    }

    using Raw = std::optional<std::pair<DWORD, std::string>>;
    static std::string Key() { return RegistrySubKey("\\Favorites"); }
    // Empty when the key or the value is missing; the size is asked first, then the data read and
    // cut to the size the second call returned.
    static Raw GetRaw() {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, Key().c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return std::nullopt;
        Raw raw;
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(k, "Items", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::string data(size, '\0');
            if (RegQueryValueExA(k, "Items", nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                 &size) == ERROR_SUCCESS)
                raw.emplace(type, data.substr(0, size));
        }
        RegCloseKey(k);
        return raw;
    }
    static void SetRaw(DWORD type, const std::string& data) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Key().c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(k, "Items", 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }

    fs::path dir;
    std::string d;
    std::unique_ptr<testsupport::ScopedTestRegistry> registry;
};

TEST_F(FavoritesToolWinRegistry, AddListAndTheStoredValue) {
    EXPECT_EQ(RunTool({"list"}).out, "");
    // A path with backslashes and one with forward slashes both come back absolute with the native
    // separator.
    const Result unit = RunTool({"add", d + "\\Unit1.pas"});
    EXPECT_EQ(unit.status, 0) << unit.err;
    const Result folder = RunTool({"add", "--alias", "Sources", d + "/src/"});
    EXPECT_EQ(folder.status, 0) << folder.err;

    // Paths come back absolute and with the native separator.
    const std::string tree =
        "Unit \"Unit1.pas\" (id 1) " + d + "\\Unit1.pas\nFolder \"Sources\" (id 2) " + d + "\\src\\\n";
    EXPECT_EQ(RunTool({"list"}).out, tree);
    // The folder gone, its line ends in "[missing]".
    fs::remove(dir / "src");
    EXPECT_EQ(RunTool({"list"}).out, "Unit \"Unit1.pas\" (id 1) " + d +
                                         "\\Unit1.pas\nFolder \"Sources\" (id 2) " + d +
                                         "\\src\\ [missing]\n");

    // export-value gives the REG_BINARY value as stored.
    const Result value = RunTool({"export-value"});
    EXPECT_EQ(value.status, 0) << value.err;
    // What export-value prints is the stored REG_BINARY value byte for byte.
    EXPECT_EQ(GetRaw(), Raw(std::make_pair(DWORD{REG_BINARY}, value.out)));
    EXPECT_EQ(RunTool({"decode"}, value.out).out, "2\n000000000|000|2|1|" + d +
                                                      "\\Unit1.pas|Unit1.pas\n000000000|001|4|2|" +
                                                      d + "\\src\\|Sources\n");

    // LastID 26 with a record of id 26 goes in and comes out unchanged.
    const std::string other = RunTool({"encode"}, "26\n000000000|000|3|26|C:\\x.txt|x\n").out;
    const Result imported = RunTool({"import-value"}, other);
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(RunTool({"export-value"}).out, other);
}

TEST_F(FavoritesToolWinRegistry, TypedValuesAreRefusedAndKept) {
    const std::string value = RunTool({"encode"}, "1\n000000000|000|3|1|C:\\x|x\n").out;
    // A REG_SZ of five bytes with its NUL, and a REG_DWORD of 1.
    const std::string one("\x01\0\0\0", 4);
    const std::pair<DWORD, std::string> stores[] = {
        {REG_SZ, std::string("TPF0", 5)},
        {REG_DWORD, one},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"add", d + "\\Proj.dpr"}, {"add-request"}, {"import-value"}, {"export-value"},
    };
    // Each command is refused for the value's type, and the value keeps its type and bytes.
    for (const auto& [type, data] : stores) {
        SetRaw(type, data);
        for (const auto& command : commands) {
            SCOPED_TRACE(std::to_string(type) + " / " + command[0]);
            ExpectRefused(
                RunTool(command, command[0] == "import-value" ? value : "2\nA\nC:\\p.pas\n"),
                "Invalid data type for 'Items'");
            EXPECT_EQ(GetRaw(), Raw(std::make_pair(type, data)));
        }
    }
}

// A value made off Windows, re-pointed to this machine's folders on the registry itself.
TEST_F(FavoritesToolWinRegistry, RelocateCheckAndEditOnTheRegistry) {
    const std::string records = "3\n000000000|000|2|1|/home/me/Projects/Unit1.pas|Unit1.pas\n"
                                "000000000|001|5|2||G\n"
                                "000000002|000|4|3|/home/me/Projects/src/|src\n";
    ASSERT_EQ(RunTool({"import-value"}, RunTool({"encode"}, records).out).status, 0);
    // Both paths are missing on this machine: status 1, each with its group path.
    const Result missing = RunTool({"check"});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_EQ(missing.out, "Favorites: Unit \"Unit1.pas\" /home/me/Projects/Unit1.pas\n"
                           "Favorites/G: Folder \"src\" /home/me/Projects/src/\n");

    // Both re-pointed paths exist under d afterwards, so check --json lists none missing.
    const Result moved = RunTool({"relocate", "/home/me/Projects", d});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.out.find("Re-pointed 2 favorites; 2 of them exist on disk."), std::string::npos)
        << moved.out;
    const Result none = RunTool({"check", "--json"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(nlohmann::json::parse(none.out)["missing"], nlohmann::json::array());
    const nlohmann::json tree = nlohmann::json::parse(RunTool({"list", "--json"}).out);
    EXPECT_EQ(tree["children"][0]["path"], d + "\\Unit1.pas");
    EXPECT_EQ(tree["children"][1]["children"][0]["path"], d + "\\src\\");
    EXPECT_EQ(tree["children"][1]["children"][0]["exists"], true);

    // Rename item 1, move the folder to the top, then remove group 2, now empty; LastID stays 3
    // and the folder sits at position 1.
    EXPECT_EQ(RunTool({"rename", "1", "U"}).status, 0);
    EXPECT_EQ(RunTool({"move", "3", "--parent", "0"}).status, 0);
    EXPECT_EQ(RunTool({"remove", "2"}).status, 0);
    EXPECT_EQ(RunTool({"decode"}, RunTool({"export-value"}).out).out,
              "3\n000000000|000|2|1|" + d + "\\Unit1.pas|U\n000000000|001|4|3|" + d +
                  "\\src\\|src\n");
}

TEST_F(FavoritesToolWinRegistry, RegistryFileOptionIsRefused) {
    // A registry file is refused on Windows; the key stays empty and no file is made.
    ExpectRefused(RunTool({"--registry", d + "\\r.reg", "add", d + "\\Unit1.pas"}), "--registry");
    EXPECT_EQ(GetRaw(), Raw());
    EXPECT_FALSE(fs::exists(dir / "r.reg"));
}
#endif

} // namespace
