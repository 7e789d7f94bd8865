// favorites decode: a stored value's bytes read from standard input, written as LastID and records.
#include "Command.h"
#include "Exception.h"

namespace tool {

namespace {

int Run(const Args& args) {
    ExpectNoMore(args, 0, "decode");
    const std::vector<std::uint8_t> bytes = ReadStdin();
    TFavoriteStreamView value;
    try {
        // The records go out straight from the bytes read: no copy of each.
        value = ViewFavoriteStream(bytes);
    } catch (const EReadError& e) {
        throw ToolError("decode: standard input cannot be read: " + e.Message());
    }
    // Bytes: encode takes them back as they are.
    TOutput out(true);
    out << std::to_string(value.LastID.value_or(0)) << "\n";
    if (value.Items)
        for (const std::string_view record : *value.Items)
            out << record << "\n";
    out.Flush();
    return 0;
}

} // namespace

extern const TCommand DecodeCommand{
    "decode", "decode",
    "the reverse: bytes in, LastID and records out",
    {}, Run};

} // namespace tool
