/*
 * Supplies the sample favorites, both as stored records and as the Favorites menu text they should
 * produce, and implements the fixture that gives each test a registry of its own under a temporary
 * directory. SetUp creates that registry first; every store, read and argument helper works
 * through it and the package code. StoreSampleFavorites and StoredRecords write and read through
 * TFavoriteItems, so tests compare exactly what the package saves.
 */
#include "HostTestSupport.h"

#include "FavUtils.h"
#include "Registry.h"

#include <QFile>

namespace {

// Joins parent, position, type, id, path and alias with "|", with the parent zero-padded to 9
// digits and the position to 3; e.g. Rec(4, 1, fitUnit, 6, "Utils.pas", "") gives
// "000000004|001|<type>|6|<EXAMPLES_DIR>/SampleProject/Utils.pas|".
std::string Rec(int parent, int position, int type, int id, const std::string& file,
                const std::string& alias) {
    // An empty file name stays empty, so the group record has no path.
    const std::string path =
        file.empty() ? file : std::string(EXAMPLES_DIR) + "/SampleProject/" + file;
    return IntToStrLen(parent, 9) + "|" + IntToStrLen(position, 3) + "|" + std::to_string(type) +
           "|" + std::to_string(id) + "|" + path + "|" + alias;
}

} // namespace

// Listed in text order, so group 4's two members come last. Ids 7 and 8 sit at positions before
// the group's id 4, and Utils has no alias, so its menu entry shows the full path.
std::vector<std::string> SampleRecords() {
    return {
        Rec(0, 0, fitProject, 1, "Sample.bpg", "Sample group"),
        Rec(0, 1, fitProject, 2, "Sample.dpr", "Sample"),
        Rec(0, 2, fitPackage, 3, "SampleTools.dpk", "Sample tools"),
        Rec(0, 3, fitFile, 7, "README.txt", "Read me"),
        Rec(0, 4, fitFolder, 8, "Sources", "Sources"),
        Rec(0, 5, fitGroup, 4, "", "Units"),
        Rec(4, 0, fitUnit, 5, "MainForm.pas", "Main form"),
        Rec(4, 1, fitUnit, 6, "Utils.pas", ""),
    };
}

// Each entry is named FavItem_<index>_<id>, where the index runs over all favorites, while the
// "&n" caption restarts inside each sub-menu.
const char* const SampleFavoritesMenu =
    "FavoriteMenu\tF&avorites\n"
    "  AboutFavoriteItem\t&About Quarvel Favorites Add-In...\n"
    "  EditFavoriteItem\t&Edit Favorites...\n"
    "  AddFavoriteItem\tA&dd to Favorites...\n"
    "  FindFavoriteItem\t&Find Favorite...\n"
    "  Sep_0\t-\n"
    "  FavItem_0_1\t&0 Sample group\n"
    "  FavItem_1_2\t&1 Sample\n"
    "  FavItem_2_3\t&2 Sample tools\n"
    "  FavSep_7\t-\n"
    "  FavItem_3_7\t&3 Read me\n"
    "  FavSep_8\t-\n"
    "  FavItem_4_8\t&4 Sources...\n"
    "  FavItem_5_4\t&5 Units\n"
    "    FavItem_6_5\t&0 Main form\n"
    "    FavItem_7_6\t&1 " EXAMPLES_DIR "/SampleProject/Utils.pas\n";

// Stops the test before anything is pointed at a directory that could not be made.
void PrivateRegistryTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    registry = std::make_unique<testsupport::ScopedTestRegistry>(dir.path().toStdString());
}

// Releases the registry while the temporary directory still exists.
void PrivateRegistryTest::TearDown() {
    registry.reset();
}

QStringList PrivateRegistryTest::RegistryArguments() const {
    QStringList arguments;
    for (const std::string& a : registry->Arguments())
        arguments << QString::fromStdString(a);
    return arguments;
}

void PrivateRegistryTest::StoreSampleFavorites() {
    TFavoriteItems items;
    std::vector<std::string> records = SampleRecords();
    // Reversed so the stored order differs from the sorted one; tests then check that an unchanged
    // value keeps this order.
    std::reverse(records.begin(), records.end()); // the shell sorts them
    items.SetItems(TStringList(records));
    // 8 is the highest id among the sample records.
    items.SetLastID(8);
    items.SaveToReg();
}

void PrivateRegistryTest::StoreBytes(const std::vector<std::uint8_t>& bytes) {
    // This is the value the package reads when it loads, so unreadable bytes here make the load
    // fail.
    TRegIniFile("\\Favorites").WriteBinaryData("Items", bytes.data(), bytes.size());
}

std::vector<std::string> PrivateRegistryTest::StoredRecords() const {
    TFavoriteItems items;
    // Lines keeps the order in which the records were stored, so a test can tell whether the
    // package re-saved them.
    items.LoadFromReg();
    return items.Items().Lines();
}
