// The order in which the favorites were opened on this machine, most recent first. It is this
// machine's own: kept with its other state (MachineState.h), never in the registry file, so it
// never travels to another machine nor makes a sync conflict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFavoriteItems;

// How many openings the record keeps, of every registry file together.
inline constexpr std::size_t RecentUseLimit = 200;
// The name of the record among this machine's state.
inline constexpr std::string_view RecentUseName = "recent-favorites";

// One opening: when (seconds since 1970), which favorite, of which registry file.
struct TRecentUse {
    std::int64_t Time = 0;
    int Id = 0;
    std::string Registry;
    bool operator==(const TRecentUse&) const = default;
};

// The record's text: a heading line, then one line per opening, the newest first. Lines that
// do not read are passed over; a text without the heading reads as no openings.
std::vector<TRecentUse> ParseRecentUse(std::string_view text);
std::string FormatRecentUse(const std::vector<TRecentUse>& uses);

// The ids of the favorites of this registry file that were opened here, the most recent
// first, only those the collection still holds. A missing or damaged record gives none.
std::vector<int> RecentFavorites(const TFavoriteItems& items) noexcept;
// Notes that favorite `id` was opened now, and forgets the openings of this registry file's
// favorites that the collection no longer holds. Raises Exception when the record cannot be
// written; what was there stays as it was.
void NoteFavoriteOpened(const TFavoriteItems& items, int id);
