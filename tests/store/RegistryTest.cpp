/*
 * Tests that the favorites collection comes back unchanged from its stored "Items" value: off
 * Windows through a per-test registry file, and on Windows through a per-test key of the current
 * user's real registry. Saves are checked byte for byte against WriteFavoriteStream of the same
 * collection, then loaded back with LoadFromReg. Other tests store a missing, empty, wrongly typed
 * or malformed value. They check that loading then either yields an empty collection or throws,
 * leaving both the collection and the stored value exactly as they were.
 */
#include "Registry.h"
#include "Exception.h"
#include "FavUtils.h"
#include "RegFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

// Each test gets its own registry file, removed afterwards.
class StoreRegistryTest : public ::testing::Test {
protected:
    // Skipped on Windows. Elsewhere the store is pointed at this test's own file before the test
    // body runs, so every load, save and TRegIniFile in the test reads and writes that file and no
    // other.
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the registry file stands in for the registry off Windows only; "
                        "StoreWinRegistryTest.* test the registry itself";
#endif
        dir = testsupport::FreshTestDir("store_registry_");
        file = (dir / "HKEY_CURRENT_USER.reg").string();
        SetRegistryFile(file);
    }
    void TearDown() override {
        SetRegistryFile("");
        // dir is still empty when SetUp was skipped before filling it, so the guard keeps
        // remove_all off an empty path.
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // Reads the whole file back, so a test can compare it with exactly the text it wrote.
    std::string FileText() const { return testsupport::ReadFileText(file); }
    // Binary mode writes the \r\n line ends exactly as given, which lets FileText be compared with
    // the same string later.
    void WriteFile(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }

    fs::path dir;
    std::string file;
};

TEST_F(StoreRegistryTest, SaveThenLoadRoundTrip) {
    TFavoriteItems saved;
    saved.Items().Add("000000000|000|3|1|/home/u/a.txt|a.txt");
    // At 300 characters this record is longer than a single byte can count, and the LastID of
    // 40000 below does not fit in 16 bits, so the round trip covers values beyond the smallest
    // sizes.
    saved.Items().Add(std::string(300, 'x'));
    saved.SetLastID(40000);
    saved.SaveToReg();

    // Reading the raw value through the registry layer shows that SaveToReg stores, under the
    // \Favorites section, exactly the bytes WriteFavoriteStream produces for the same collection.
    TRegIniFile reg("\\Favorites");
    EXPECT_EQ(reg.ReadBinaryData("Items"), WriteFavoriteStream(saved));

    TFavoriteItems loaded;
    loaded.LoadFromReg();
    EXPECT_EQ(loaded.Items(), saved.Items());
    EXPECT_EQ(loaded.LastID(), 40000);
}

TEST_F(StoreRegistryTest, MissingOrEmptyValueLoadsNothing) {
    TFavoriteItems items;
    items.LoadFromReg(); // no file yet: nothing is read, and nothing written
    EXPECT_TRUE(items.Items().Empty());
    EXPECT_EQ(items.LastID(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));

    // A zero-length binary value: the value exists but holds no bytes.
    TRegIniFile("\\Favorites").WriteBinaryData("Items", nullptr, 0);
    TRegistryStream stream;
    // The stream already holds two bytes. The checks below show that an empty value makes
    // LoadFromRegistry report false and leaves those bytes in place instead of clearing them.
    stream.Write("ab", 2);
    EXPECT_FALSE(stream.LoadFromRegistry("\\Favorites", "Items"));
    EXPECT_EQ(stream.Size(), 2u);
    // An empty value is treated like a missing one: no exception, and the collection stays empty.
    items.LoadFromReg();
    EXPECT_TRUE(items.Items().Empty());
}

TEST_F(StoreRegistryTest, UnreadableValueLeavesCollectionUnchanged) {
    struct Case {
        const char* name;
        std::string value; // the value's line in the registry file
        // True when loading must fail with ERegistryException, false when it must fail with
        // EReadError. Here the string and number values take the first, and the binary value with
        // unusable bytes takes the second.
        bool registryError;
    };
    const Case cases[] = {
        {"string value", "\"Items\"=\"TPF0\"", true},
        {"number value", "\"Items\"=dword:00000001", true},
        {"not a component stream", "\"Items\"=hex:54,50,46,31,00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A complete registry file holding one key and the case's single value line.
        const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Favorites]\r\n" +
                                 c.value + "\r\n\r\n";
        WriteFile(text);
        TFavoriteItems items;
        // The collection is filled before the load, so the checks after it can tell a load that
        // cleared or partly replaced it from one that left it alone.
        items.Items().Add("kept");
        items.SetLastID(5);
        if (c.registryError)
            EXPECT_THROW(items.LoadFromReg(), ERegistryException);
        else
            EXPECT_THROW(items.LoadFromReg(), EReadError);
        EXPECT_EQ(items.Items(), TStringList{"kept"});
        EXPECT_EQ(items.LastID(), 5);
        EXPECT_EQ(FileText(), text); // nothing overwrites a value that could not be read
    }
}

#ifdef _WIN32
// On Windows the real registry of the current user. Each test keeps its favorites under a
// key of its own, so a test run never touches the user's HKEY_CURRENT_USER\Favorites.
using testsupport::B;
using testsupport::Bytes;
using testsupport::operator+;

// The collection, stored under the test's key.
class TTestItems : public TFavoriteItems {
public:
    // Moves the collection from its usual section to the running test's own key.
    std::string GetSection() const override {
        return "\\" + testsupport::WinRegistryTest::TestKeyName();
    }
};

// A value as the registry holds it.
struct RawValue {
    // REG_NONE is also what GetRaw reports for a missing key or value, so one comparison can show
    // that no value was written.
    DWORD Type = REG_NONE;
    Bytes Data;
    // The defaulted comparison checks type and bytes together, so one EXPECT_EQ covers both.
    bool operator==(const RawValue&) const = default;
};

class StoreWinRegistryTest : public testsupport::WinRegistryTest {
protected:
    // Writes "Items" with RegSetValueExA directly, of any type.
    void SetRaw(DWORD type, const Bytes& data) const {
        // The size is narrowed to DWORD because the registry call takes it in that type.
        WinRegistryTest::SetRaw("Items", type, data.data(), static_cast<DWORD>(data.size()));
    }
    // Reads "Items" with RegQueryValueExA directly; type REG_NONE when missing.
    RawValue GetRaw() const {
        RawValue v;
        HKEY k = nullptr;
        // A missing key gives REG_NONE with no data, the same result as a missing value.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return v;
        DWORD size = 0;
        // The first query passes no buffer and only learns the size; the second reads the bytes
        // into a buffer of that size.
        if (RegQueryValueExA(k, "Items", nullptr, &v.Type, nullptr, &size) == ERROR_SUCCESS) {
            v.Data.resize(size);
            RegQueryValueExA(k, "Items", nullptr, &v.Type, v.Data.data(), &size);
        } else {
            // Set back explicitly, so a failed query reads as REG_NONE whatever it left in Type.
            v.Type = REG_NONE;
        }
        RegCloseKey(k);
        return v;
    }
};

TEST_F(StoreWinRegistryTest, SaveThenLoadRoundTrip) {
    TTestItems saved;
    saved.Items().Add("000000000|000|3|1|C:\\Apps\\a.txt|a.txt");
    saved.Items().Add(std::string(300, 'x'));
    saved.SetLastID(40000);
    saved.SaveToReg();
    EXPECT_EQ(GetRaw(), (RawValue{REG_BINARY, WriteFavoriteStream(saved)}));

    TTestItems loaded;
    // Starting with a record shows that LoadFromReg replaces the collection rather than adding to
    // it.
    loaded.Items().Add("replaced");
    loaded.LoadFromReg();
    EXPECT_EQ(loaded.Items(), saved.Items());
    EXPECT_EQ(loaded.LastID(), 40000);
}

TEST_F(StoreWinRegistryTest, StoredBytes) {
    // The parts every expected value shares are built once and joined per case. The records part
    // appears only when the collection has records, while the LastID part appears in every case,
    // even at 0.
    const Bytes header = B("TPF0") + B({0x0E}) + B("TFavoriteItems") + B({0x00});
    const Bytes itemsName = B({0x0D}) + B("Items.Strings") + B({0x01});
    const Bytes lastID = B({0x06}) + B("LastID");
    const Bytes end = B({0x00, 0x00});
    const std::string r30(30, 'a'), r300(300, 'b');
    struct Case {
        const char* name;
        std::vector<std::string> records;
        std::int32_t id;
        Bytes value;
    };
    const Case cases[] = {
        {"empty", {}, 0, header + lastID + B({0x02, 0x00}) + end},
        {"LastID 100", {}, 100, header + lastID + B({0x02, 0x64}) + end},
        {"LastID 200", {}, 200, header + lastID + B({0x03, 0xC8, 0x00}) + end},
        {"LastID 40000", {}, 40000, header + lastID + B({0x04, 0x40, 0x9C, 0x00, 0x00}) + end},
        {"LastID -1", {}, -1, header + lastID + B({0x02, 0xFF}) + end},
        {"short and long records",
         {r30, r300},
         2,
         header + itemsName + B({0x06, 0x1E}) + B(r30) + B({0x0C, 0x2C, 0x01, 0x00, 0x00}) +
             B(r300) + B({0x00}) + lastID + B({0x02, 0x02}) + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestItems items;
        for (const std::string& record : c.records)
            items.Items().Add(record);
        items.SetLastID(c.id);
        items.SaveToReg();
        // Each case pins both the type and every byte, so any change to the stored layout fails
        // here.
        EXPECT_EQ(GetRaw(), (RawValue{REG_BINARY, c.value}));
    }
}

TEST_F(StoreWinRegistryTest, ReadingLeavesNoKeyAndAMissingOrEmptyValueLoadsNothing) {
    // The key must not exist beforehand, or the check after the load could not show that reading
    // left no key behind.
    ASSERT_FALSE(KeyExists());
    TTestItems items;
    items.LoadFromReg();
    EXPECT_FALSE(KeyExists()) << "reading made the key";
    EXPECT_TRUE(items.Items().Empty());
    EXPECT_EQ(items.LastID(), 0);

    SetRaw(REG_BINARY, {});
    TRegistryStream stream;
    stream.Write("ab", 2);
    // As with the file, an empty value makes LoadFromRegistry return false and keep the two bytes
    // already written to the stream.
    EXPECT_FALSE(stream.LoadFromRegistry(items.GetSection(), "Items"));
    EXPECT_EQ(stream.Bytes(), B("ab"));
    items.LoadFromReg();
    EXPECT_TRUE(items.Items().Empty());
}

TEST_F(StoreWinRegistryTest, UnreadableValueLeavesCollectionAndValueUnchanged) {
    // Its bytes, in memory order, are the data of the REG_DWORD case.
    const DWORD one = 1;
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
        bool registryError;
    };
    const Case cases[] = {
        {"REG_SZ", REG_SZ, B(std::string_view("TPF0", 5)), true},
        {"REG_DWORD", REG_DWORD,
         Bytes(reinterpret_cast<const std::uint8_t*>(&one),
               reinterpret_cast<const std::uint8_t*>(&one + 1)),
         true},
        {"not a component stream", REG_BINARY, B({0x54, 0x50, 0x46, 0x31, 0x00}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetRaw(c.type, c.data);
        TTestItems items;
        items.Items().Add("kept");
        items.SetLastID(5);
        if (c.registryError) {
            try {
                items.LoadFromReg();
                ADD_FAILURE() << "loaded";
            } catch (const ERegistryException& e) {
                // The message is checked word for word, including the name of the value whose type
                // was wrong.
                EXPECT_EQ(e.Message(), "Invalid data type for 'Items'");
            }
        } else {
            EXPECT_THROW(items.LoadFromReg(), EReadError);
        }
        EXPECT_EQ(items.Items(), TStringList{"kept"});
        EXPECT_EQ(items.LastID(), 5);
        // Type and bytes are both unchanged: the failed load wrote nothing back.
        EXPECT_EQ(GetRaw(), (RawValue{c.type, c.data}));
    }
}
#endif

} // namespace
