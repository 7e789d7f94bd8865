// favorites find: the favorites a few typed letters find, best first, as the store's finder
// ranks them with this machine's order of recent openings.
#include "Command.h"
#include "FavFind.h"
#include "FavRecent.h"
#include "Report.h"

namespace tool {

// Declared ahead because Run passes it to TCommandLine before its definition below.
extern const TCommand FindFavoritesCommand;

namespace {

constexpr TOption Options[] = {{"--json"}, {"--limit", "N"}};

// With no --limit, NoLimit is returned. Values below 1, such as "0" or "-2", are rejected after
// ParseInt, which handles text that is not a number.
std::size_t Limit(const TCommandLine& line) {
    if (!line.Has("--limit"))
        return TFavoriteFinder::NoLimit;
    const std::string text = line.Value("--limit");
    const std::int32_t limit = ParseInt(text, "--limit");
    if (limit < 1)
        throw ToolError("find: --limit must be at least 1, not \"" + text + "\"");
    return static_cast<std::size_t>(limit);
}

int Run(const Args& args) {
    // Words the shell split are one query: the matcher passes over spaces anyway.
    std::string query;
    // Words are joined with single spaces: "find my docs" searches "my docs". After "--", a word
    // starting with '-' becomes part of the query instead of failing.
    const auto operand = [&](const std::string& word, bool optionsEnded) {
        if (!optionsEnded && word.size() > 1 && word[0] == '-')
            throw ToolError("find: unknown option \"" + word + "\"");
        (query += query.empty() ? "" : " ") += word;
    };
    const TCommandLine line(FindFavoritesCommand, args, operand);
    const bool json = line.Has("--json");
    const std::size_t limit = Limit(line);

    TFavoriteItems items;
    Load(items);
    TFavoriteFinder finder(items);
    // The recent openings must be set before Find, since the ranking uses them, and with an empty
    // query they put the recently opened first.
    finder.SetRecent(RecentFavorites(items));
    // Gives indices into Candidates, best first, at most limit of them.
    const std::vector<int> found = finder.Find(query, limit);

    TExistence existence;
    Json matches = Json::array();
    TOutput out;
    for (const int index : found) {
        const TFindCandidate& c = finder.Candidates()[index];
        const TTreeItem item{c.Type, c.Id, 0, c.Path, c.Alias};
        if (json) {
            // In JSON mode the groups go into their own array instead of being appended as text.
            Json& match = matches.emplace_back(ItemJson(item, existence));
            Json& groups = match["groups"] = Json::array();
            for (const std::string& group : c.Groups)
                groups.push_back(Text(group));
            continue;
        }
        // The line list shows for the favorite, then where it is: the finder matches there too.
        out << ItemLine(item, existence);
        // Adds " [in A/B]" after the favorite's line for a candidate in group B inside A. With no
        // groups, the line just ends.
        for (std::size_t g = 0; g < c.Groups.size(); ++g)
            out << (g ? "/" : " [in ") << c.Groups[g];
        out << (c.Groups.empty() ? "\n" : "]\n");
    }
    if (json)
        WriteJson(matches);
    else
        out.Flush();
    // Exit status 1 tells the caller that nothing matched, even though the command itself
    // succeeded.
    return found.empty() ? 1 : 0;
}

} // namespace

extern const TCommand FindFavoritesCommand{"find",
                                           "find [--json] [--limit N] [QUERY]",
                                           "list the favorites whose groups, alias and file name\n"
                                           "hold QUERY's letters in order (case, accents and\n"
                                           "spaces aside), best first, as list shows them, with\n"
                                           "[in GROUP/...]; without QUERY the recently opened\n"
                                           "first, then the rest; at most N with --limit; with\n"
                                           "--json an array (id, kind, type, alias, path, exists,\n"
                                           "groups); exit status 0 when some match, 1 when none\n"
                                           "do (nothing printed; --json: []), 2 on an error",
                                           Options,
                                           Run,
                                           TComplete::Nothing,
                                           2,
                                           false,
                                           true};

} // namespace tool
