// favorites import-value: the bytes read from standard input stored as the value, once checked.
#include "Command.h"

namespace tool {

namespace {

int Run(const Args& args) {
    ExpectNoMore(args, 0, "import-value");
    StoreValidated(ReadStdin(), "import-value: standard input");
    return 0;
}

} // namespace

extern const TCommand ImportValueCommand{
    "import-value", "import-value",
    "store the bytes read from standard input as the value",
    {}, Run};

} // namespace tool
