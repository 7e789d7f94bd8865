/*
 * Reads and writes this machine's record of favorite openings as text: a heading line, then one
 * tab-separated line per opening with its time, id and registry name. RecentFavorites parses that
 * text, orders it newest first and gives the ids of the current registry that the collection still
 * holds. NoteFavoriteOpened rereads the record and drops stale entries of this registry. It then
 * puts the new opening in front, trims the record to RecentUseLimit and writes it back.
 */
#include "FavRecent.h"

#include "FavoriteItems.h"
#include "MachineState.h"
#include "Registry.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <utility>

namespace {

// The first line must equal this exactly, or ParseRecentUse returns no openings.
constexpr std::string_view Heading = "Quarvel recent favorites 1";

// True only when the whole text is the number: "12" reads, but "12x" and an empty text do not.
template <class Number> bool ReadNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

std::string RegistryName() {
    return ResolvedRegistryFile();
}

bool Holds(const TFavoriteItems& items, int id) {
    return items.FindItem(id) != nullptr;
}

} // namespace

std::vector<TRecentUse> ParseRecentUse(std::string_view text) {
    std::vector<TRecentUse> uses;
    // Takes one line off the front of text, without its '\n' and a trailing '\r'. It gives nullopt
    // only once nothing is left, so an empty middle line still comes back as a line.
    const auto nextLine = [&]() -> std::optional<std::string_view> {
        if (text.empty())
            return std::nullopt;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    };
    if (nextLine() != Heading)
        return uses;
    while (const std::optional<std::string_view> line = nextLine()) {
        // A line needs two tabs. Everything after the second, tabs included, is the registry name,
        // so "5\t7\tx" gives Time 5, Id 7, Registry "x".
        const std::size_t a = line->find('\t');
        const std::size_t b = a == std::string_view::npos ? a : line->find('\t', a + 1);
        if (b == std::string_view::npos)
            continue;
        TRecentUse use;
        if (!ReadNumber(line->substr(0, a), use.Time) ||
            !ReadNumber(line->substr(a + 1, b - a - 1), use.Id) || use.Id <= 0)
            continue;
        use.Registry = std::string(line->substr(b + 1));
        uses.push_back(std::move(use));
    }
    return uses;
}

std::string FormatRecentUse(const std::vector<TRecentUse>& uses) {
    std::string text(Heading);
    text += '\n';
    for (const TRecentUse& use : uses) {
        // A registry name with a line break cannot be kept; it is no name a file has here.
        if (use.Registry.find_first_of("\r\n") != std::string::npos)
            continue;
        text +=
            std::to_string(use.Time) + '\t' + std::to_string(use.Id) + '\t' + use.Registry + '\n';
    }
    return text;
}

std::vector<int> RecentFavorites(const TFavoriteItems& items) noexcept {
    try {
        const std::optional<std::string> text = ReadMachineState(std::string(RecentUseName));
        if (!text)
            return {};
        std::vector<TRecentUse> uses = ParseRecentUse(*text);
        // The newest first, whatever order the lines were written in.
        std::stable_sort(uses.begin(), uses.end(),
                         [](const TRecentUse& a, const TRecentUse& b) { return a.Time > b.Time; });
        const std::string registry = RegistryName();
        std::vector<int> ids;
        // Since the uses are sorted newest first, the find keeps only the newest opening of each
        // id.
        for (const TRecentUse& use : uses)
            if (use.Registry == registry && Holds(items, use.Id) &&
                std::find(ids.begin(), ids.end(), use.Id) == ids.end())
                ids.push_back(use.Id);
        return ids;
    } catch (...) {
        return {};
    }
}

void NoteFavoriteOpened(const TFavoriteItems& items, int id) {
    std::vector<TRecentUse> uses;
    try {
        if (const std::optional<std::string> text = ReadMachineState(std::string(RecentUseName)))
            uses = ParseRecentUse(*text);
    } catch (...) {
        // A record that cannot be read is written anew.
    }
    const std::string registry = RegistryName();
    // Drops this registry's earlier opening of id, which is re-added in front, and its openings of
    // ids no longer held. Other registries' lines stay.
    std::erase_if(uses, [&](const TRecentUse& use) {
        return use.Registry == registry && (use.Id == id || !Holds(items, use.Id));
    });
    std::stable_sort(uses.begin(), uses.end(),
                     [](const TRecentUse& a, const TRecentUse& b) { return a.Time > b.Time; });
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    uses.insert(uses.begin(), {now, id, registry});
    // The list is newest first, so cutting the tail drops the oldest openings.
    if (uses.size() > RecentUseLimit)
        uses.resize(RecentUseLimit);
    WriteMachineState(std::string(RecentUseName), FormatRecentUse(uses));
}
