// Saving one value leaves the rest of the registry file as it was; the file's one name.
#include "Exception.h"
#include "RegFile.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>

namespace {

namespace fs = std::filesystem;
using testsupport::B;
using testsupport::Bytes;

// The key whose "Items" value the cases set, as it appears in a section header.
const char* const Fav = "HKEY_CURRENT_USER\\Favorites";

// 8-bit text as UTF-16LE with a byte-order mark: each byte one unit ("\xe9" is U+00E9).
Bytes Wide(std::string_view text) {
    // The byte-order mark FF FE, then each byte followed by a zero, so every 8-bit byte becomes
    // the UTF-16LE unit of the same number.
    Bytes out{0xFF, 0xFE};
    for (const char c : text)
        out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
    return out;
}

TRegValue Items(Bytes data) {
    TRegValue v;
    v.Name = "Items";
    v.Kind = TRegValueKind::Binary;
    v.Data = std::move(data);
    return v;
}

// SetRegFileValue must return the input bytes with only the Items lines changed; the other key's
// 8-bit text and comment stay byte for byte. The name's spelling and the blanks around '=' stay,
// and continuation lines collapse into one. A missing value goes after the key's last value,
// before the comment. A missing key is appended in the file's own line ends, ending an
// unterminated last line first. After a key's deletion a new section follows it, since an import
// would delete the earlier value.
TEST(SetRegFileValue, ChangesOnlyTheValueItSets) {
    const std::string other = "[HKEY_CURRENT_USER\\Other]\r\n\"s\"=\"caf\xe9\" ; kept\r\n\r\n";
    struct Case {
        const char* what;
        Bytes before, after;
    };
    const Case cases[] = {
        {"in place, 8-bit text and the name's spelling kept",
         B("REGEDIT4\r\n\r\n" + other + "[" + Fav + "]\r\n\"items\" = hex:ff\r\n\"z\"=dword:2\r\n"),
         B("REGEDIT4\r\n\r\n" + other + "[" + Fav + "]\r\n\"items\" = hex:01,02\r\n\"z\"=dword:2\r\n")},
        {"in UTF-16", Wide("REGEDIT4\r\n\r\n" + other + "[" + Fav + "]\r\n\"Items\"=hex:ff\r\n"),
         Wide("REGEDIT4\r\n\r\n" + other + "[" + Fav + "]\r\n\"Items\"=hex:01,02\r\n")},
        {"continuation lines replaced",
         B(std::string("REGEDIT4\r\n[") + Fav + "]\r\n\"Items\"=hex:01,\\\r\n  02,03\r\n\"b\"=-\r\n"),
         B(std::string("REGEDIT4\r\n[") + Fav + "]\r\n\"Items\"=hex:01,02\r\n\"b\"=-\r\n")},
        {"added after the key's last value",
         B(std::string("REGEDIT4\r\n[") + Fav + "]\r\n\"a\"=\"x\"\r\n; end\r\n\r\n[K]\r\n"),
         B(std::string("REGEDIT4\r\n[") + Fav + "]\r\n\"a\"=\"x\"\r\n\"Items\"=hex:01,02\r\n; end\r\n\r\n[K]\r\n")},
        {"a new key at the end, in the file's line ends", B("REGEDIT4\n\n[K]\n\"z\"=hex:00"),
         B(std::string("REGEDIT4\n\n[K]\n\"z\"=hex:00\n\n[") + Fav + "]\n\"Items\"=hex:01,02\n\n")},
        {"after the key's deletion",
         B(std::string("REGEDIT4\r\n[") + Fav + "]\r\n\"Items\"=hex:09\r\n\r\n[-" + Fav + "]\r\n\r\n"),
         B(std::string("REGEDIT4\r\n[") + Fav + "]\r\n\"Items\"=hex:09\r\n\r\n[-" + Fav + "]\r\n\r\n[" +
           Fav + "]\r\n\"Items\"=hex:01,02\r\n\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SetRegFileValue(c.before, Fav, Items({1, 2})), c.after);
    }
}

// Runs only where the registry is a file; each test builds its own folder of real files and links.
class RegistryFileEdit : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the registry is a file off Windows only";
#endif
        // The folder is made canonical because the expected names are built from it, while
        // ResolvedRegistryFile returns them with every link resolved.
        dir = fs::canonical(testsupport::FreshTestDir("core_edit_"));
        fs::create_directories(dir / "real");
        file = dir / "real" / "r.reg";
    }
    void TearDown() override {
        SetRegistryFile("");
        // dir stays empty when SetUp skipped the test, and then nothing is removed.
        if (!dir.empty())
            fs::remove_all(dir);
    }
    fs::path dir, file;
};

// Every way of naming the file must resolve to one path: through "..", a relative link, a folder
// link, a dangling link, or a chain ending in one. The lock name is that path plus ".lock", so all
// of them share one lock. A dangling link resolves to where it points even though no file is there
// yet.
TEST_F(RegistryFileEdit, EveryNameOfTheFileResolvesToOneFileAndOneLock) {
    std::ofstream(file) << "REGEDIT4\r\n";
    fs::create_symlink("real/r.reg", dir / "link.reg");
    fs::create_symlink("real/new.reg", dir / "dangling.reg");
    fs::create_symlink("dangling.reg", dir / "chain.reg");
    fs::create_directories(dir / "other");
    fs::create_directory_symlink(dir / "real", dir / "other" / "folder");
    struct Case {
        fs::path named, resolved;
    };
    const Case cases[] = {
        {file, file},
        {dir / "real" / ".." / "real" / "r.reg", file},
        {dir / "link.reg", file},
        {dir / "other" / "folder" / "r.reg", file},
        {dir / "dangling.reg", dir / "real" / "new.reg"},
        {dir / "chain.reg", dir / "real" / "new.reg"},
        // ".." after a link leads up from where the link points, as the system reads it.
        {dir / "other" / "folder" / ".." / "x.reg", dir / "x.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        SetRegistryFile(c.named.string());
        EXPECT_EQ(ResolvedRegistryFile(), c.resolved.string());
        EXPECT_EQ(TRegistryLock::LockName("\\Favorites"), c.resolved.string() + ".lock");
    }
}

// Through a link: the save changes the file the link leads to, only its value (another key's
// 8-bit text stays 8-bit), and removes the litter killed saves of that file left beside it.
TEST_F(RegistryFileEdit, ASaveChangesOnlyItsValueAndRemovesOnlyItsOwnLitter) {
    const std::string before = std::string("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Other]\r\n") +
                               "\"s\"=\"caf\xe9\"\r\n\r\n[" + Fav + "]\r\n\"Items\"=hex:00\r\n\r\n";
    std::ofstream(file, std::ios::binary) << before;
    fs::create_symlink(file, dir / "link.reg");
    SetRegistryFile((dir / "link.reg").string());
    // Litter is the file's name, a number, a number and ".tmp", spelt exactly so. Each of the
    // others differs in one part and must be left: a missing or third number, letters, an empty
    // number, upper-case "TMP", extra text, or another file's name.
    const char* const litter[] = {"r.reg.123.4.tmp", "r.reg.99999.0.tmp"};
    const char* const others[] = {"r.reg.123.tmp", "r.reg.1.2.tmp.bak", "r.reg.a.2.tmp",
                                  "x.reg.1.2.tmp", "r.reg.1.2.TMP",     "r.reg..2.tmp",
                                  "r.reg.1.2.tmpx", "rr.reg.1.2.tmp",   "r.reg.1.2.3.tmp"};
    for (const auto& names : {std::span<const char* const>(litter), std::span<const char* const>(others)})
        for (const char* name : names)
            std::ofstream(dir / "real" / name) << "x";
    // A folder with a litter-shaped name is left too, since only files a save makes are removed.
    fs::create_directory(dir / "real" / "r.reg.5.6.tmp"); // not a file a save makes
    const std::uint8_t byte = 7;
    // The write goes through the link set above, so it must land in real/r.reg.
    TRegIniFile("\\Favorites").WriteBinaryData("Items", &byte, 1);
    std::string after = before;
    // The expected file is the old one with the one byte changed from 00 to 07; the other key's
    // 8-bit "caf\xe9" stays as it was.
    after.replace(after.find("hex:00"), 6, "hex:07");
    EXPECT_EQ(testsupport::ReadFileText(file), after);
    // The link must still be a link afterwards, not replaced by a file.
    EXPECT_TRUE(fs::is_symlink(dir / "link.reg"));
    for (const char* name : litter)
        EXPECT_FALSE(fs::exists(dir / "real" / name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(dir / "real" / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / "real" / "r.reg.5.6.tmp"));
}

} // namespace
