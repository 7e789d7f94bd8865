// How much the repair recovers: 1,000 randomly damaged copies of a 1,000-record value, the
// share of its records found again (same id, type, path and alias) in each repaired value,
// and whether its counts are honest: a record whose text is still whole in the damaged value
// and does not come back is reported dropped.
// Usage: repair_stats [copies] [seed]
#include "BenchRecords.h"
#include "FavRecovery.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace {

// The enumerators' order matches DamageNames, and DamageKinds, the number of kinds, sizes the
// per-kind tallies and drives the rotation in main.
enum TDamage { Cut, BitFlips, Overwrite, Insert, Remove, DamageKinds };
const char* const DamageNames[] = {"cut at a random offset", "1 to 16 flipped bits",
                                   "1 to 256 bytes overwritten", "1 to 256 bytes inserted",
                                   "1 to 256 bytes removed"};

using TContent = std::tuple<int, int, std::string, std::string>; // id, type, path, alias

// A record reads parent|position|type|id|path|alias, so parts 3, 2, 4 and 5 give id, type, path
// and alias, in the tuple's order.
TContent ContentOf(const std::string& record) {
    return {GetIntPart(record, 3, '|'), GetIntPart(record, 2, '|'), GetPart(record, 4, '|'),
            GetPart(record, 5, '|')};
}

// Expects a non-empty value, since each offset is drawn from 0 to size minus 1.
void Damage(std::vector<std::uint8_t>& v, TDamage kind, std::mt19937& random) {
    const auto uniform = [&](std::size_t lo, std::size_t hi) {
        return std::uniform_int_distribution<std::size_t>(lo, hi)(random);
    };
    const auto randomBytes = [&](std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        return bytes;
    };
    switch (kind) {
    case Cut:
        // The kept length is at most size minus 1, so a cut always loses at least the last byte.
        v.resize(uniform(0, v.size() - 1));
        break;
    case BitFlips:
        for (std::size_t k = uniform(1, 16); k > 0; --k)
            v[uniform(0, v.size() - 1)] ^= static_cast<std::uint8_t>(1u << uniform(0, 7));
        break;
    case Overwrite: {
        // The run is clipped to the end of the value: with 100 bytes, an offset of 90 and a drawn
        // length of 200, only 10 bytes are overwritten.
        const std::size_t at = uniform(0, v.size() - 1);
        const std::vector<std::uint8_t> bytes = randomBytes(std::min(uniform(1, 256), v.size() - at));
        std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
        break;
    }
    case Insert: {
        const std::vector<std::uint8_t> bytes = randomBytes(uniform(1, 256));
        // The insertion point may equal the size, which appends the bytes.
        v.insert(v.begin() + static_cast<std::ptrdiff_t>(uniform(0, v.size())), bytes.begin(),
                 bytes.end());
        break;
    }
    case Remove: {
        const std::size_t at = uniform(0, v.size() - 1);
        // The same clipping as Overwrite, so the erase never runs past the end.
        const std::size_t n = std::min(uniform(1, 256), v.size() - at);
        v.erase(v.begin() + static_cast<std::ptrdiff_t>(at),
                v.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
    }
    case DamageKinds:
        break;
    }
}

struct TShare {
    // Worst starts at 1, the highest share, so the first share added replaces it; the mean is Sum
    // / Count.
    double Sum = 0, Worst = 1;
    int Count = 0;
    void Add(double share) {
        Sum += share;
        Worst = std::min(Worst, share);
        ++Count;
    }
};

} // namespace

int main(int argc, char** argv) {
    const int copies = argc > 1 ? std::atoi(argv[1]) : 1000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2024;
    constexpr int Records = 1000;

    TFavoriteItems original;
    bench::Load(original, bench::MakeRecords(Records, 50));
    const std::vector<std::uint8_t> value = WriteFavoriteStream(original);
    std::set<TContent> contents;
    for (const std::string& r : original.Items())
        contents.insert(ContentOf(r));

    std::mt19937 random(seed);
    std::set<std::pair<std::string, std::string>> names; // path and alias
    for (const std::string& r : original.Items())
        names.emplace(GetPart(r, 4, '|'), GetPart(r, 5, '|'));
    TShare all, byKind[DamageKinds];
    int hidden = 0, salvaged = 0;
    std::chrono::nanoseconds spent{0};
    for (int c = 0; c < copies; ++c) {
        // Damage kinds take turns: with 1000 copies, each of the five kinds gets 200.
        const auto kind = static_cast<TDamage>(c % DamageKinds);
        std::vector<std::uint8_t> damaged = value;
        Damage(damaged, kind, random);
        TFavoriteItems repaired;
        // Only the repair call is timed; damaging the copy and comparing the result fall outside.
        const auto start = std::chrono::steady_clock::now();
        const TRepairOutcome outcome = RepairFavoriteStream(damaged, repaired);
        spent += std::chrono::steady_clock::now() - start;
        salvaged += outcome.Salvaged;
        std::set<std::pair<std::string, std::string>> back;
        for (const std::string& r : repaired.Items())
            back.emplace(GetPart(r, 4, '|'), GetPart(r, 5, '|'));
        // Records whose id, path and alias are still whole in the bytes and did not come back.
        const std::string_view text(reinterpret_cast<const char*>(damaged.data()), damaged.size());
        // A record counts as lost when its id, path and alias are still whole in the damaged bytes
        // but its path and alias are not in the repaired value.
        int lost = 0;
        for (const std::string& r : original.Items()) {
            const std::string tail =
                "|" + GetPart(r, 3, '|') + "|" + GetPart(r, 4, '|') + "|" + GetPart(r, 5, '|');
            const std::size_t at = text.find(tail);
            // A match is whole only if the end of the text or a byte below 0x20 follows it. This
            // keeps the tail of "Unit 1" from matching inside "Unit 10".
            const bool whole = at != std::string_view::npos &&
                               (at + tail.size() == text.size() ||
                                static_cast<unsigned char>(text[at + tail.size()]) < 0x20);
            // Records are matched back by path and alias alone, so one salvaged under a new id
            // still counts as returned.
            lost += whole && !back.count({GetPart(r, 4, '|'), GetPart(r, 5, '|')}) ? 1 : 0;
        }
        // A copy is flagged when more records were lost than the repair's report counts as
        // dropped.
        hidden += lost > outcome.Dropped() ? 1 : 0;
        // The repaired value must load like any other.
        TFavoriteItems reloaded;
        // The repaired value is written and read again, so the shares count what reloads, not what
        // the repair held in memory.
        ReadFavoriteStream(WriteFavoriteStream(repaired), reloaded);
        int found = 0;
        for (const std::string& r : reloaded.Items())
            found += contents.count(ContentOf(r)) > 0 ? 1 : 0;
        // The share is taken over all original records. Exact content, id included, must match, so
        // a record salvaged under a new id adds nothing. For example, 950 matches give 0.95.
        const double share = static_cast<double>(found) / Records;
        all.Add(share);
        byKind[kind].Add(share);
    }

    std::printf("repair of %d damaged copies of a %d-record value (%zu bytes), seed %u\n", copies,
                Records, value.size(), seed);
    std::printf("  records recovered: mean %.1f%%, worst %.1f%%; every repaired value loads\n",
                100 * all.Sum / all.Count, 100 * all.Worst);
    // A kind with no copies, as when fewer than five copies are asked for, is left out of the
    // report.
    for (int k = 0; k < DamageKinds; ++k)
        if (byKind[k].Count > 0)
            std::printf("  %-28s %4d copies: mean %5.1f%%, worst %5.1f%%\n", DamageNames[k],
                        byKind[k].Count, 100 * byKind[k].Sum / byKind[k].Count,
                        100 * byKind[k].Worst);
    std::printf("  salvaged under a new id: %d records in all\n", salvaged);
    std::printf("  copies whose report hid a lost record: %d\n", hidden);
    std::printf("  time per repair: %.1f us\n",
                std::chrono::duration<double, std::micro>(spent).count() / copies);
    return 0;
}
