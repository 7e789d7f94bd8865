// favorites export-value: the stored value's bytes on standard output.
#include "Command.h"

namespace tool {

namespace {

int Run(const Args& args) {
    ExpectNoMore(args, 0, "export-value");
    const std::vector<std::uint8_t> bytes = StoredBytes();
    WriteStdout(bytes.data(), bytes.size());
    return 0;
}

} // namespace

extern const TCommand ExportValueCommand{
    "export-value", "export-value",
    "write the stored value's bytes to standard output",
    {}, Run};

} // namespace tool
