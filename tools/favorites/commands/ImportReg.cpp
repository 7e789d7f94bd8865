// favorites import-reg: the value of a registry editor file stored, once checked.
#include "Command.h"
#include "FavConsts.h"
#include "Paths.h"
#include "RegFile.h"

namespace tool {

namespace {

int Run(const Args& args) {
    if (args.empty())
        throw ToolError("import-reg: missing FILE");
    // ExpectNoMore is given 1 here, so only the first argument is read as FILE and any further
    // word is handled as unexpected.
    ExpectNoMore(args, 1, "import-reg");
    const std::string& file = args[0];
    if (!FileExists(file))
        throw ToolError("import-reg: \"" + file + "\" does not exist");
    const TRegDocument document = LoadRegFile(file);
    const TRegValue* value = document.FindValue(ValueKey(), sFavIdent);
    // A value of another kind under the same name is refused just like a missing one, so only
    // binary data reaches StoreValidated.
    if (!value || value->Kind != TRegValueKind::Binary)
        throw ToolError("import-reg: \"" + file + "\" holds no binary value \"" +
                        std::string(sFavIdent) + "\" under [" + ValueKey() + "]");
    // The label names the file, so a failed check can say where the bytes came from.
    StoreValidated(value->Data, "import-reg: the value in \"" + file + "\"");
    return 0;
}

} // namespace

extern const TCommand ImportRegCommand{
    "import-reg", "import-reg FILE",
    "store the value read from a registry editor file",
    {}, Run, TComplete::Files};

} // namespace tool
