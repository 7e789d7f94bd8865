// favorites add-request: an add request read from standard input, passed to the collection.
#include "Command.h"
#include "FavRecovery.h"
#include "StringList.h"

namespace tool {

extern const TCommand AddRequestCommand;

namespace {

constexpr TOption Options[] = {{"--parent", "ID", TComplete::GroupIds}};

int Run(const Args& args) {
    const TCommandLine line(AddRequestCommand, args);
    int parentId = ParseInt(line.Value("--parent", "0"), "--parent");
    TStringList request(ReadStdinLines());
    // The alias and the paths become record fields: the store would cut them at a '|'.
    for (int i = 1; i < request.Count(); ++i) {
        if (request[i].find_first_of(std::string_view("|\r\n\0", 4)) == std::string::npos)
            continue;
        TRuleBreak line{i, request[i], "it holds '|', CR, LF or NUL"};
        throw ToolError("add-request: the request's " +
                        DescribeRuleBreak(line).replace(0, 6, "line"));
    }
    TFavoriteItems items;
    Load(items);
    const int before = items.Items().Count();
    const int requestParent = parentId;
    // The item added, a group too, takes the next id.
    const std::int32_t firstNewId = items.GreatestId() + 1;
    int position = items.AddItems(parentId, TAddRequest::FromLines(request));
    // The records it made are the last ones; breaks of the stored value are check's to report.
    for (TRuleBreak rule : CheckRecordRules(items.Items().Lines(), items.LastID())) {
        if (rule.Index >= before) {
            rule.Index -= before;
            throw ToolError("add-request: the request's " + DescribeRuleBreak(rule));
        }
    }
    const TSaveReport report = Save(items);
    // A merge with another writer's changes may have given the new item another id and
    // another place: what is printed is what was stored.
    const std::int32_t newId = report.StoredId(firstNewId);
    if (parentId != requestParent)
        parentId = newId;
    if (const std::string* stored = items.FindItem(newId))
        position = TRecordView(*stored).Position();
    WriteStdout(std::to_string(position) + "\n" + std::to_string(parentId) + "\n");
    return 0;
}

} // namespace

extern const TCommand AddRequestCommand{
    "add-request", "add-request [--parent ID]",
    "pass an add request read from standard input (type code,\n"
    "alias, then the path or the group's files, one per line)\n"
    "to the collection; prints the position and the parent id",
    Options, Run};

} // namespace tool
