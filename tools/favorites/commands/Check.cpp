// favorites check: the favorites whose file or folder is missing, and the records that break
// the record rules.
#include "Command.h"
#include "FavConsts.h"
#include "FavRecovery.h"
#include "Report.h"

namespace tool {

// Declared ahead because Run passes CheckCommand to TCommandLine before its definition below.
extern const TCommand CheckCommand;

namespace {

constexpr TOption Options[] = {{"--json"}};

int Run(const Args& args) {
    const TCommandLine line(CheckCommand, args);
    const bool json = line.Has("--json");
    TFavoriteItems items;
    Load(items);
    // Records that break the rules load as they are; check says what is wrong with them.
    const std::vector<TRuleBreak> breaks = CheckRecordRules(items.Items().Lines(), items.LastID());
    Json broken = Json::array();
    std::string text;
    for (const TRuleBreak& rule : breaks) {
        if (!json) {
            text += "Broken: " + DescribeRuleBreak(rule) + "\n";
            continue;
        }
        Json entry;
        // A break with a negative Index is tied to no record, and gets only a "problem". Record
        // numbers start at 1, so Index 0 is reported as record 1.
        if (rule.Index >= 0) {
            entry["record"] = rule.Index + 1;
            entry["text"] = Text(rule.Record);
        }
        entry["problem"] = Text(rule.What);
        broken.push_back(std::move(entry));
    }
    // The repair hint is printed once, after all breaks, and only in text mode.
    if (!breaks.empty() && !json)
        text += "Broken: to mend these records, run: " + RepairCommand() + "\n";
    TExistence existence;
    // The aliases from the top level down to the group being walked.
    std::vector<std::string_view> groups{TRecordView(RootRecord).Alias()};
    Json missing = Json::array();
    WalkTree(
        items, 0,
        [&](const TTreeItem& item) {
            // Groups are only pushed; their own existence is not checked.
            if (item.Type == fitGroup) {
                groups.push_back(item.Alias);
                return;
            }
            if (!existence.Missing(item.Type, item.Path))
                return;
            if (json) {
                Json entry = ItemJson(item);
                entry["parent"] = item.Parent;
                Json& path = entry["group"] = Json::array();
                for (const std::string_view group : groups)
                    path.push_back(Text(group));
                missing.push_back(std::move(entry));
                return;
            }
            // Joins the alias stack with '/' ahead of the missing item.
            for (std::size_t i = 0; i < groups.size(); ++i)
                (text += i ? "/" : "") += groups[i];
            text += ": " + ListKindWord(item.Type) + " \"" + std::string(item.Alias) + "\" " +
                    std::string(item.Path) + "\n";
        },
        [&](const TTreeItem&) { groups.pop_back(); });
    // Both breaks and missing items count, in either mode. Text mode puts missing items only into
    // text, so non-empty text means something was found.
    const bool some = !missing.empty() || !text.empty() || !breaks.empty();
    if (json) {
        Json document;
        document["missing"] = std::move(missing);
        // "missing" is always present, even as an empty array. "broken" appears only when there
        // are breaks.
        if (!breaks.empty())
            document["broken"] = std::move(broken);
        WriteJson(document);
    } else {
        WriteStdout(text);
    }
    // Exit status 1 means problems were found; 0 means none.
    return some ? 1 : 0;
}

} // namespace

extern const TCommand CheckCommand{
    "check", "check [--json]",
    "list the favorites whose file or folder is missing,\n"
    "with their groups, and the records that break the\n"
    "record rules; exit status 0 when all is well, 1 when\n"
    "some are missing or broken, 2 on an error",
    Options, Run, TComplete::Nothing, 2};

} // namespace tool
