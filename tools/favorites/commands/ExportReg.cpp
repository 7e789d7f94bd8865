// favorites export-reg: the stored value written to a file in the registry editor's format.
#include "Command.h"
#include "FavConsts.h"
#include "RegFile.h"
#include "Registry.h"

namespace tool {

namespace {

int Run(const Args& args) {
    if (args.empty())
        throw ToolError("export-reg: missing FILE");
    ExpectNoMore(args, 1, "export-reg");
    // The export holds the one key; written over the registry file it would drop every other.
    if (IsRegistryFile(args[0]))
        throw ToolError("export-reg: \"" + args[0] +
                        "\" is the registry file itself; export to another file");
    const std::vector<std::uint8_t> bytes = StoredBytes();
    TRegDocument document;
    document.AddKey(ValueKey());
    if (!bytes.empty()) {
        TRegValue value;
        value.Name = std::string(sFavIdent);
        value.Kind = TRegValueKind::Binary;
        value.Data = bytes;
        document.SetValue(ValueKey(), std::move(value));
    }
    SaveRegFile(args[0], document);
    return 0;
}

} // namespace

extern const TCommand ExportRegCommand{
    "export-reg", "export-reg FILE",
    "write the value to FILE in the registry editor's format",
    {}, Run, TComplete::Files};

} // namespace tool
