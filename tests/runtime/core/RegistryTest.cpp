/*
 * Checks TRegIniFile and the registry-location functions against a .reg file that stands in for
 * HKEY_CURRENT_USER off Windows, and against the real registry on Windows. Each Registry fixture
 * test points SetRegistryFile at a folder of its own and drives TRegIniFile. It then parses the
 * saved file with LoadRegFile or ParseRegFile to see exactly what was written. The tests hold that
 * reading creates no file or folder, that saves keep unrelated content and the file's format, and
 * that a failed or refused save leaves the old file byte for byte. The RegistryFile and
 * RegistryRoot tests set environment variables through ScopedEnv, which restores them after each
 * case.
 */
#include "Registry.h"
#include "Exception.h"
#include "RegFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

const char* const Fav = "HKEY_CURRENT_USER\\Favorites";

using testsupport::ReadFileText;

// Off Windows the registry is a file.
class Registry : public ::testing::Test {
protected:
    // Redirects the registry to a file inside this test's own folder, so no two tests share a
    // registry file.
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the registry file stands in for the registry off Windows only; "
                        "WinRegistry.* test the registry itself";
#endif
        dir = testsupport::FreshTestDir("core_registry_");
        file = dir / "HKEY_CURRENT_USER.reg";
        SetRegistryFile(file.string());
    }
    void TearDown() override {
        SetRegistryFile("");
        // On Windows GTEST_SKIP returns from SetUp before dir is set, so dir stays empty here and
        // nothing is removed.
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // Binary mode keeps the \r\n line ends and any raw bytes exactly as given.
    void Write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    TRegDocument Document() const { return LoadRegFile(file.string()); }
    // The files in the folder, the lock file that every save makes beside the registry aside.
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::count_if(
            fs::directory_iterator(dir), fs::directory_iterator(),
            [](const fs::directory_entry& e) { return e.path().extension() != ".lock"; }));
    }

    fs::path dir, file;
};

TEST_F(Registry, OpeningWritesNothingAndTheFirstWriteMakesTheKeyAndTheFolders) {
    // The parent folders of this path do not exist yet, which shows that reads create none of them
    // and that the first write creates them all.
    file = dir / "a" / "b" / "reg.reg";
    SetRegistryFile(file.string());
    {
        TRegIniFile reg("\\Favorites");
        // A missing value reports size zero and reads as absent, but ReadBinaryData throws rather
        // than return an empty vector.
        EXPECT_EQ(reg.GetDataSize("Items"), 0u);
        EXPECT_THROW(reg.ReadBinaryData("Items"), ERegistryException);
        EXPECT_FALSE(reg.ReadValue("Items"));
    }
    EXPECT_FALSE(fs::exists(dir / "a")) << "reading made the folders";

    const std::uint8_t byte = 7;
    TRegIniFile("\\Favorites").WriteBinaryData("Items", &byte, 1);
    const std::string text = ReadFileText(file);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 2), "\xFF\xFE"); // the editor's UTF-16 with byte-order mark
    const TRegDocument doc = Document();
    // A newly made file takes the Version5 format, whereas a REGEDIT4 file keeps its own format
    // (see SavingKeepsEverythingElse).
    EXPECT_EQ(doc.Format, TRegFormat::Version5);
    ASSERT_EQ(doc.Keys.size(), 1u);
    EXPECT_EQ(doc.Keys[0].Name, Fav);

    // Opening a key that the file lacks changes nothing either.
    const auto stamp = fs::last_write_time(file);
    // The key has a trailing backslash and no leading one, and the file lacks it; the unchanged
    // timestamp and text show that neither opening nor reading saved anything.
    TRegIniFile other("Software\\Other\\");
    EXPECT_EQ(other.GetDataSize("x"), 0u);
    EXPECT_EQ(fs::last_write_time(file), stamp);
    EXPECT_EQ(ReadFileText(file), text);
}

TEST_F(Registry, KeyPathsNameKeysUnderTheCurrentUser) {
    struct Case {
        const char* path;
        const char* key;
    };
    const Case cases[] = {
        {"\\Favorites", "HKEY_CURRENT_USER\\Favorites"},
        {"Favorites", "HKEY_CURRENT_USER\\Favorites"},
        {"\\Software\\Quarvel\\", "HKEY_CURRENT_USER\\Software\\Quarvel"},
        {"\\", "HKEY_CURRENT_USER"},
    };
    // Each spelling, with or without outer backslashes, must land on the full key name, and a
    // single backslash names HKEY_CURRENT_USER itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::uint8_t one = 1;
        TRegIniFile(c.path).WriteBinaryData("v", &one, 1);
        const TRegDocument doc = Document();
        const TRegValue* v = doc.FindValue(c.key, "v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Data, std::vector<std::uint8_t>{1});
        // Removing the file starts each case from no file, so a value left by an earlier case
        // cannot satisfy FindValue.
        fs::remove(file);
    }
}

TEST_F(Registry, WritesAndReadsBinaryValues) {
    // i * 7 wraps modulo 256; for example, i = 37 gives 259, which is stored as 3. Because 7 is
    // odd, the first 256 entries already cover every byte value.
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    TRegIniFile("\\Favorites").WriteBinaryData("Items", data.data(), data.size());
    TRegIniFile reg("\\Favorites");
    // Value names match whatever their case, so "items" and "ITEMS" both find the value written as
    // "Items".
    EXPECT_EQ(reg.GetDataSize("items"), 1000u);
    EXPECT_EQ(reg.ReadBinaryData("ITEMS"), data);
    // Writing zero bytes keeps a binary value of length zero, and it reads back as an empty vector
    // rather than the exception a missing value gives.
    reg.WriteBinaryData("Items", nullptr, 0);
    EXPECT_EQ(reg.GetDataSize("Items"), 0u);
    EXPECT_EQ(TRegIniFile("\\Favorites").ReadBinaryData("Items"), std::vector<std::uint8_t>{});
}

TEST_F(Registry, ValuesKeepTheirTypes) {
    struct Case {
        const char* line;
        std::size_t size;
    };
    // GetDataSize reports the size of a value of any type. "abc" counts its terminating zero, and
    // dword and hex(2) are four bytes each. hex(0), the "-" deletion line and a value under
    // another name all report zero. Only binary values can be read as binary, so every case throws
    // the same message.
    const Case cases[] = {
        {"\"Items\"=\"abc\"", 4},
        {"\"Items\"=dword:00000001", 4},
        {"\"Items\"=hex(2):41,00,00,00", 4},
        {"\"Items\"=hex(0):", 0},
        {"\"Items\"=-", 0},
        {"\"Other\"=hex:01", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A minimal REGEDIT4 file with one key, whose only value is the case's line.
        Write(std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Favorites]\r\n") + c.line + "\r\n");
        TRegIniFile reg("\\Favorites");
        EXPECT_EQ(reg.GetDataSize("Items"), c.size);
        try {
            reg.ReadBinaryData("Items");
            ADD_FAILURE() << "read as binary";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Invalid data type for 'Items'");
        }
    }
}

TEST_F(Registry, SavingKeepsEverythingElse) {
    const std::string original = "REGEDIT4\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n\"a\"=\"1\"\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Favorites]\r\n@=\"default\"\r\n"
                                 "\"Items\"=hex:01\r\n\"After\"=dword:00000002\r\n\r\n"
                                 "[-HKEY_CURRENT_USER\\Old]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Z]\r\n\"z\"=hex(7):00,00\r\n\r\n";
    Write(original);
    const std::uint8_t data[] = {9, 8, 7};
    TRegIniFile("\\Favorites").WriteBinaryData("Items", data, sizeof data);

    // The expected result is the original file parsed, with only Items given the new bytes. Items
    // is the second value of the Favorites key, after the default @ value. The HKEY_LOCAL_MACHINE
    // key, the [-...] deletion key and the hex(7) value must come back unchanged.
    TRegDocument expected = ParseRegFile(testsupport::B(original));
    expected.Keys[1].Values[1].Data = {9, 8, 7};
    const TRegDocument saved = Document();
    EXPECT_EQ(saved.Keys, expected.Keys);
    // A file in the older format stays in it.
    EXPECT_EQ(saved.Format, TRegFormat::Regedit4);
    // rfind from position 0 can only match at the start, so this checks that the file begins with
    // the REGEDIT4 header.
    EXPECT_EQ(ReadFileText(file).rfind("REGEDIT4\r\n", 0), 0u);
}

TEST_F(Registry, AnUnreadableFileIsNeverOverwritten) {
    // In order: text with no header, a REGEDIT4 file with non-hex digits in a value, and a UTF-16
    // byte-order mark followed by an odd number of bytes.
    const std::vector<std::string> bad = {
        "not a registry file",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\Favorites]\r\n\"Items\"=hex:zz\r\n",
        std::string("\xFF\xFEW\0", 4) + "x",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        Write(text);
        try {
            TRegIniFile reg("\\Favorites");
            ADD_FAILURE() << "opened";
        } catch (const ERegistryException& e) {
            // The error must name the registry file, so that the user can find the file that could
            // not be read.
            EXPECT_NE(e.Message().find(file.string()), std::string::npos) << e.Message();
        }
        // Opening failed, so nothing was saved and the unreadable text is still there.
        EXPECT_EQ(ReadFileText(file), text);
    }

    // Spoilt between opening the key and writing: the write is refused too.
    Write("REGEDIT4\r\n[HKEY_CURRENT_USER\\Favorites]\r\n");
    TRegIniFile reg("\\Favorites");
    Write("garbage");
    const std::uint8_t one = 1;
    // The write must check the file again: saving from what was loaded at opening would replace
    // the spoilt file.
    EXPECT_THROW(reg.WriteBinaryData("Items", &one, 1), ERegistryException);
    EXPECT_EQ(ReadFileText(file), "garbage");
}

TEST_F(Registry, ASaveThatFailsHalfWayLeavesTheOldFile) {
    // The old data is 100 bytes and the new data 5000, so the new file is larger than the old one
    // and a failure can fall beyond the old file's length.
    std::vector<std::uint8_t> old(100, 0xAB);
    TRegIniFile("\\Favorites").WriteBinaryData("Items", old.data(), old.size());
    const std::string before = ReadFileText(file);
    const std::vector<std::uint8_t> bigger(5000, 0xCD);
    // Failures before the first byte, after one byte, exactly at the old file's length, and
    // partway through the larger new file.
    for (const std::size_t after :
         {std::size_t{0}, std::size_t{1}, before.size(), std::size_t{4096}}) {
        SCOPED_TRACE(after);
        regfile_testing::FailNextWriteAfter(after);
        TRegIniFile reg("\\Favorites");
        EXPECT_THROW(reg.WriteBinaryData("Items", bigger.data(), bigger.size()),
                     ERegistryException);
        EXPECT_EQ(ReadFileText(file), before);
        EXPECT_EQ(FilesInDir(), 1u) << "temporary file left behind";
        EXPECT_EQ(TRegIniFile("\\Favorites").ReadBinaryData("Items"), old);
    }
    // The failure is for one save only.
    TRegIniFile("\\Favorites").WriteBinaryData("Items", bigger.data(), bigger.size());
    EXPECT_EQ(TRegIniFile("\\Favorites").ReadBinaryData("Items"), bigger);
}

TEST_F(Registry, SavingThroughALinkKeepsTheLink) {
    const fs::path real = dir / "real.reg";
    // Makes file a link to real.reg, which does not exist yet. The save must write through to the
    // target and leave the link in place rather than swap it for a plain file.
    fs::create_symlink(real, file);
    const std::uint8_t one = 1;
    TRegIniFile("\\Favorites").WriteBinaryData("Items", &one, 1);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_NE(LoadRegFile(real.string()).FindValue(Fav, "Items"), nullptr);
}

// Sets an environment variable for one scope and then puts back its earlier value. A null value is
// passed on as an empty string, and a variable that was unset is restored as an empty string.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        testsupport::SetEnv(name, value ? value : "");
    }
    ~ScopedEnv() { testsupport::SetEnv(FName, FOld.value_or("")); }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// Precedence, case by case: the SetRegistryFile override wins, then QUARVEL_REGISTRY, then
// XDG_CONFIG_HOME/Quarvel/HKEY_CURRENT_USER.reg, then HOME/.config/Quarvel/HKEY_CURRENT_USER.reg.
// An empty value counts as unset at each step.
TEST(RegistryFile, OverrideThenEnvironmentThenConfigFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the registry file stands in for the registry off Windows only";
#endif
    struct Case {
        const char* override;
        const char* registry;
        const char* config;
        const char* home;
        const char* expected;
        const char* toName; // what another program must be told: the default file goes unsaid
    };
    // The last case names the default file through the override, spelt with "./" and against a
    // config folder with a trailing slash. RegistryFile returns the path as given, yet
    // RegistryFileToName is empty because it is still the default file.
    const Case cases[] = {
        {"/o.reg", "/env.reg", "/cfg", "/home/u", "/o.reg", "/o.reg"},
        {"", "/env.reg", "/cfg", "/home/u", "/env.reg", "/env.reg"},
        {"", "", "/cfg", "/home/u", "/cfg/Quarvel/HKEY_CURRENT_USER.reg", ""},
        {"", nullptr, nullptr, "/home/u", "/home/u/.config/Quarvel/HKEY_CURRENT_USER.reg", ""},
        {"", nullptr, "", "/home/u", "/home/u/.config/Quarvel/HKEY_CURRENT_USER.reg", ""},
        {"/cfg/./Quarvel/HKEY_CURRENT_USER.reg", nullptr, "/cfg/", "/home/u",
         "/cfg/./Quarvel/HKEY_CURRENT_USER.reg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // These objects last for one iteration, so each case's variables are restored before the
        // next case sets its own.
        ScopedEnv registry("QUARVEL_REGISTRY", c.registry);
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        ScopedEnv home("HOME", c.home);
        SetRegistryFile(c.override);
        EXPECT_EQ(RegistryFile(), c.expected);
        EXPECT_EQ(RegistryFileToName(), c.toName);
        // Clears the override so it cannot decide the next case.
        SetRegistryFile("");
    }
}

// The root key that stands in for HKEY_CURRENT_USER: the override, else the environment; every
// key path is opened below it, and the backups of its values go to a folder of its own.
TEST(RegistryRoot, KeyPathsGoBelowTheRoot) {
    struct Case {
        const char* override;
        const char* environment;
        const char* keyPath;
        const char* subKey;
    };
    const Case cases[] = {
        {"", nullptr, "\\Favorites", "Favorites"},
        {"", "", "Favorites\\", "Favorites"},
        {"", "Software\\T\\", "\\Favorites", "Software\\T\\Favorites"},
        {"\\Software\\O", "Software\\T", "\\Favorites\\Sub", "Software\\O\\Favorites\\Sub"},
        {"Software\\O", nullptr, "\\", "Software\\O"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subKey);
        ScopedEnv root("QUARVEL_REGISTRY_ROOT", c.environment);
        SetRegistryRoot(c.override);
        EXPECT_EQ(RegistrySubKey(c.keyPath), c.subKey);
#ifdef _WIN32
        const std::string folder = DefaultBackupFolder();
        const bool rooted = RegistryRoot().empty() == false;
        EXPECT_EQ(folder.find("\\Quarvel\\backups\\Software_"), rooted ? folder.find("\\Quarvel\\")
                                                                     : std::string::npos)
            << folder;
#else
        // Off Windows the backups belong beside the registry file, whatever the root.
        EXPECT_EQ(fs::path(DefaultBackupFolder()).parent_path(),
                  fs::weakly_canonical(fs::path(RegistryFile()).parent_path()) / "backups");
#endif
        // Clears the root override for the next case; QUARVEL_REGISTRY_ROOT is restored when root
        // goes out of scope.
        SetRegistryRoot("");
    }
}

#ifdef _WIN32
// On Windows the registry itself, under a key of the test's own.
using WinRegistry = testsupport::WinRegistryTest;

// The data includes a zero byte and a 0xFF byte, which must survive unchanged. The key is opened
// once with a leading backslash and once without.
TEST_F(WinRegistry, BinaryValuesRoundTrip) {
    const std::vector<std::uint8_t> data = {0x54, 0x50, 0x46, 0x30, 0x00, 0xFF};
    {
        TRegIniFile reg("\\" + key);
        EXPECT_EQ(reg.GetDataSize("Items"), 0u);
        reg.WriteBinaryData("Items", data.data(), data.size());
    }
    TRegIniFile reg(key);
    EXPECT_EQ(reg.GetDataSize("Items"), data.size());
    EXPECT_EQ(reg.ReadBinaryData("Items"), data);
    reg.WriteBinaryData("Items", nullptr, 0);
    EXPECT_EQ(reg.GetDataSize("Items"), 0u);
}

TEST_F(WinRegistry, ReadingLeavesNoKeyAndTheFirstWriteMakesItWhateverTheSlashes) {
    const std::uint8_t byte = 7;
    // The same key spelt three ways. Deleting it at the end of each round lets the next round
    // start with the key missing.
    for (const std::string& path : {"\\" + key, key + "\\", "\\" + key + "\\"}) {
        SCOPED_TRACE(path);
        ASSERT_FALSE(KeyExists());
        TRegIniFile reg(path);
        EXPECT_EQ(reg.GetDataSize("Items"), 0u);
        EXPECT_FALSE(reg.ReadValue("Items"));
        EXPECT_FALSE(KeyExists()) << "reading made the key";
        // The key opened while missing writes, and reads what it wrote.
        reg.WriteBinaryData("Items", &byte, 1);
        EXPECT_TRUE(KeyExists());
        EXPECT_EQ(reg.ReadBinaryData("Items"), std::vector<std::uint8_t>{7});
        EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
    }
}

TEST_F(WinRegistry, WritingReplacesAValueOfAnotherType) {
    // Items starts as a string value. WriteBinaryData must replace it with a three-byte REG_BINARY
    // value, which is checked through the Windows API rather than TRegIniFile.
    SetRaw("Items", REG_SZ, "text", 5);
    const std::uint8_t data[] = {1, 2, 3};
    TRegIniFile reg(key);
    reg.WriteBinaryData("Items", data, sizeof data);
    DWORD type = 0, size = 0;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExA(k, "Items", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(reg.ReadBinaryData("Items"), std::vector<std::uint8_t>({1, 2, 3}));
}

TEST_F(WinRegistry, ValuesKeepTheirTypes) {
    const DWORD one = 1;
    SetRaw("Str", REG_SZ, "abc", 4);
    SetRaw("Num", REG_DWORD, &one, sizeof one);
    TRegIniFile reg(key);
    // Sizes come from the stored data whatever its type, counting the string's terminating zero.
    // Reading either value as binary, or reading a missing value, throws the same message.
    EXPECT_EQ(reg.GetDataSize("Str"), 4u);
    EXPECT_EQ(reg.GetDataSize("Num"), 4u);
    for (const char* name : {"Str", "Num", "Missing"}) {
        try {
            reg.ReadBinaryData(name);
            ADD_FAILURE() << name << " read as binary";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid data type for '") + name + "'");
        }
    }
}
#endif

} // namespace
