// What the commands that change one favorite share (remove, rename, move, relocate): finding
// it by id, naming it, and the dialogs' refusals of what a record cannot hold.
#include "Tool.h"

namespace tool {

// Unit "Main" (id 12): the record as the tool names it.
std::string Describe(std::string_view record) {
    const TRecordView view(record);
    return ItemLabel(view.Type(), view.Alias(), view.Id());
}

// The first record carrying the id; the top level (id 0) has no record.
std::string FindRecord(const TFavoriteItems& items, int id, const std::string& command) {
    if (const std::string* record = id != 0 ? items.FindItem(id) : nullptr)
        return *record;
    throw ToolError(command + ": there is no favorite or group with id " + std::to_string(id));
}

// The id given as the command's argument.
int TakeId(const Args& args, std::size_t i, const std::string& command) {
    if (i >= args.size())
        throw ToolError(command + ": missing ID");
    return ParseInt(args[i], "ID");
}

// Refuses text that would break a record: a '|' or a line end.
void CheckOneLine(std::string_view text, const std::string& command, const std::string& what) {
    if (text.find('|') != std::string_view::npos)
        throw ToolError(command + ": the " + what + " must not contain '|'");
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw ToolError(command + ": the " + what + " must be on one line");
}

} // namespace tool
