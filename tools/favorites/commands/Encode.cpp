// favorites encode: LastID and records read from standard input, written as the stored value's bytes.
#include "Command.h"
#include "StringList.h"

namespace tool {

namespace {

int Run(const Args& args) {
    ExpectNoMore(args, 0, "encode");
    std::vector<std::string> lines = ReadStdinLines();
    if (lines.empty())
        throw ToolError("encode: the first line must hold LastID");
    TFavoriteItems items;
    items.SetLastID(ParseInt(lines.front(), "LastID"));
    lines.erase(lines.begin());
    items.SetItems(TStringList(std::move(lines)));
    const std::vector<std::uint8_t> bytes = WriteFavoriteStream(items);
    WriteStdout(bytes.data(), bytes.size());
    return 0;
}

} // namespace

extern const TCommand EncodeCommand{
    "encode", "encode",
    "read LastID and one record per line from standard input,\n"
    "write the stored value's bytes to standard output",
    {}, Run};

} // namespace tool
