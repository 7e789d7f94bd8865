// The watcher's pacing: the first change after a quiet spell is delivered at once, the rest of a
// burst once after it, a stream is still followed, a costly delivery makes the next one wait,
// and a delivery that finds nothing to tell keeps the spell quiet.
#include "RegistryWatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using ui::FollowPacer;

// Feeds notifications (ms from 0) to a pacer whose deliveries each take cost ms, the first
// `skipped` of them finding nothing to tell; returns the moments the others started.
std::vector<long> Deliveries(const std::vector<long>& notifications, long cost, int skipped) {
    FollowPacer pacer(200ms, 1000ms, 9);
    const FollowPacer::Clock::time_point zero{};
    std::vector<long> started;
    auto next = notifications.begin();
    for (long t = 0; t <= 20000; ++t) {
        const auto now = zero + std::chrono::milliseconds(t);
        // What came during a delivery is seen at its end, as the watcher sees it.
        for (; next != notifications.end() && *next <= t; ++next)
            pacer.Notified(now);
        if (pacer.Pending() && now >= pacer.Due() && skipped > 0) {
            --skipped;
            pacer.Skipped();
        } else if (pacer.Pending() && now >= pacer.Due()) {
            started.push_back(t);
            pacer.Delivered(now, now + std::chrono::milliseconds(cost));
            t += cost;
        }
    }
    return started;
}

std::vector<long> Every(long step, long from, long to) {
    std::vector<long> times;
    for (long t = from; t < to; t += step)
        times.push_back(t);
    return times;
}

TEST(FollowPacerTest, DeliversOncePerBurstAndPacesAStream) {
    const struct {
        const char* name;
        std::vector<long> notifications;
        long cost;
        int skipped;
        std::vector<long> expected;
    } cases[] = {
        {"one save: at once, and its last notifications after the quiet time", {0, 1, 3}, 10, 0,
         {0, 211}},
        {"a save's temporary file, then its rename: the rename at once", {0, 2}, 10, 1, {2}},
        {"a burst longer than the quiet time", Every(100, 0, 800), 10, 0, {0, 900}},
        {"two bursts apart", {0, 5, 1000, 1002}, 10, 0, {0, 211, 1000, 1211}},
        {"a stream is followed every second", Every(50, 0, 2600), 10, 0, {0, 1050, 2100, 2750}},
        {"a costly delivery rests nine times its cost", Every(50, 0, 2600), 300, 0, {0, 3000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Deliveries(c.notifications, c.cost, c.skipped), c.expected);
    }
}

} // namespace
