// Recovering the records of damaged stored values.
#include "Exception.h"
#include "FavRecovery.h"
#include "FavTestSupport.h"
#include "Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

namespace {

using favtest::R;
using Bytes = std::vector<std::uint8_t>;

// Record fields are, in order, parent id, position, kind, id, path and alias, as ExpectSound reads
// them back. A and the folder F sit at the top, G is a group with id 2, and M1 and M2 sit inside
// G.
const std::string A = R(0, 0, fitUnit, 1, "/p/a.pas", "a");
const std::string G = R(0, 1, fitGroup, 2, "", "G");
const std::string M1 = R(2, 0, fitUnit, 3, "/p/m1.pas", "m1");
const std::string M2 = R(2, 1, fitFile, 4, "/p/m2.txt", "m2");
const std::string F = R(0, 2, fitFolder, 5, "/p/f/", "f");
const std::vector<std::string> Five = {A, G, M1, M2, F};
// Long enough that its length byte is a printable character.
const std::string Long = R(2, 0, fitUnit, 3, "/p/long/m1.pas", "m1");

// Builds the stored bytes of a collection holding these records and this LastID; every repair case
// damages a copy of such a value.
Bytes Value(const std::vector<std::string>& records, int lastID) {
    TFavoriteItems items;
    favtest::Fill(items, records, lastID);
    return WriteFavoriteStream(items);
}

// Offset of a record's text in the value.
std::size_t At(const Bytes& value, const std::string& record) {
    // Searches the raw bytes as text, so a case can hit a byte relative to a record's start
    // wherever that record lies in the value.
    const std::string_view text(reinterpret_cast<const char*>(value.data()), value.size());
    const std::size_t at = text.find(record);
    EXPECT_NE(at, std::string_view::npos) << record;
    return at;
}

// What every repair gives: a value that loads, ids unique, every member inside a recovered
// group, positions unique within each parent, LastID not below any id.
void ExpectSound(const TFavoriteItems& repaired, const TRepairOutcome& outcome) {
    TFavoriteItems reloaded;
    ASSERT_NO_THROW(ReadFavoriteStream(WriteFavoriteStream(repaired), reloaded));
    std::set<int> ids, groups;
    std::set<std::pair<int, int>> places;
    for (const std::string& r : repaired.Items()) {
        EXPECT_TRUE(ids.insert(GetIntPart(r, 3, '|')).second) << r;
        if (GetIntPart(r, 2, '|') == fitGroup)
            groups.insert(GetIntPart(r, 3, '|'));
        EXPECT_TRUE(places.insert({GetIntPart(r, 0, '|'), GetIntPart(r, 1, '|')}).second) << r;
        EXPECT_LE(GetIntPart(r, 3, '|'), repaired.LastID()) << r;
    }
    // A second pass is needed because a member can come before its group in the list, so all group
    // ids must be collected first.
    for (const std::string& r : repaired.Items()) {
        const int parent = GetIntPart(r, 0, '|');
        EXPECT_TRUE(parent == 0 || groups.count(parent)) << r;
    }
    EXPECT_EQ(outcome.Recovered, repaired.Items().Count());
    EXPECT_LE(outcome.Recovered, outcome.Seen);
}

#ifndef _WIN32
TEST(RepairCommand, NamesAnotherRegistryFileAsAShellReadsIt) {
    // The path with a space and an apostrophe comes back in single quotes, with its apostrophe
    // written as '\'' so a shell reads the path unchanged.
    for (const auto& [file, command] :
         {std::pair{"/tmp/a.reg", "favorites --registry /tmp/a.reg repair"},
          std::pair{"/tmp/my favs/it's.reg",
                    "favorites --registry '/tmp/my favs/it'\\''s.reg' repair"}}) {
        SetRegistryFile(file);
        EXPECT_EQ(RepairHint(), std::string("To recover what can still be read, run: ") + command);
    }
    SetRegistryFile("");
}
#endif

TEST(RepairFavoriteStream, RecoversWhatCanStillBeRead) {
    const Bytes five = Value(Five, 9);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::vector<std::string> recovered;
        int seen;
        int lastID;
        // When set, this value is damaged instead of the five-record one.
        Bytes value = {};
    };
    const Case cases[] = {
        {"cut inside the fourth record",
         [&](Bytes& v) { v.resize(At(v, M2) + 12); },
         {A, G, M1},
         4,
         3},
        {"a letter in an id: salvaged under a new id",
         [&](Bytes& v) { v[At(v, M1) + 16] = 'x'; },
         {A, G, R(2, 0, fitUnit, 10, "/p/m1.pas", "m1"), M2, F},
         5,
         10},
        {"a length byte too large", [&](Bytes& v) { v[At(v, M1) - 1] += 7; }, Five, 5, 9},
        {"a length byte too small", [&](Bytes& v) { v[At(v, M1) - 1] -= 1; }, Five, 5, 9},
        {"the group's tag lost: found by its text", [&](Bytes& v) { v[At(v, G) - 2] = 0x07; }, Five,
         5, 9},
        {"a tag overwritten by a letter: the record before does not take in the next",
         [&](Bytes& v) { v[At(v, Long) - 2] = 'X'; },
         {A, G, Long, M2, F},
         5,
         9,
         Value({A, G, Long, M2, F}, 9)},
        {"a repeated id: the later record under a new id above every id",
         [](Bytes& v) { v[3] = '1'; },
         {A, R(0, 1, fitFile, 6, "/p/dup.txt", "dup"), F},
         3,
         6,
         Value({A, R(0, 1, fitFile, 1, "/p/dup.txt", "dup"), F}, 2)},
        {"a sound value keeps a record with a position of more than ten digits and a nine-digit id",
         [](Bytes&) {},
         {A, "000000000|000000000001|2|123456789|/p/z.pas|z", F},
         3,
         123456789,
         Value({A, "000000000|000000000001|2|123456789|/p/z.pas|z", F}, 123456789)},
        {"garbage",
         [](Bytes& v) {
             // A fixed seed gives the same bytes on every run.
             std::mt19937 random(7);
             v.resize(4096);
             for (std::uint8_t& b : v)
                 b = static_cast<std::uint8_t>(random());
         },
         {},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = c.value.empty() ? five : c.value;
        c.damage(damaged);
        TFavoriteItems repaired;
        const TRepairOutcome outcome = RepairFavoriteStream(damaged, repaired);
        // The expected records are sorted before comparing, so the repaired list must come out in
        // that sorted order.
        EXPECT_EQ(repaired.Items().Lines(), favtest::Sorted(c.recovered));
        EXPECT_EQ(outcome.Recovered, static_cast<int>(c.recovered.size()));
        if (c.seen > 0) { // random bytes may hold a few record-like runs
            EXPECT_EQ(outcome.Seen, c.seen);
        }
        EXPECT_EQ(repaired.LastID(), c.lastID);
        ExpectSound(repaired, outcome);
    }
}

// A single flipped bit damages at most one record, wherever it falls.
TEST(RepairFavoriteStream, EverySingleBitFlipLosesAtMostOneRecord) {
    const Bytes five = Value(Five, 9);
    for (std::size_t at = 0; at < five.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
            Bytes damaged = five;
            // Flips a single bit; together the two loops try every bit of the value.
            damaged[at] ^= static_cast<std::uint8_t>(1 << bit);
            TFavoriteItems repaired;
            const TRepairOutcome outcome = RepairFavoriteStream(damaged, repaired);
            // At least four of the five records must survive each flip.
            EXPECT_GE(outcome.Recovered, 4);
            ExpectSound(repaired, outcome);
            // Stops at the first failure, which would otherwise be reported again for many
            // neighbouring bits.
            if (HasFatalFailure() || outcome.Recovered < 4)
                return;
        }
    }
}

} // namespace
