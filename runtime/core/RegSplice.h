// Changing values of a .reg file in place: every byte but those of the changed values is
// kept. Part of the .reg file modules behind RegFile.h.
#pragma once

#include "RegParser.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace regfile {

// Bytes [From, To) of a file replaced by Text.
struct TSplice {
    std::uint64_t From = 0, To = 0;
    std::vector<std::uint8_t> Text;
};

// What setting several values of one key changes in a file of this layout, whose document is
// `doc`, in file order; sets them in `doc` too. Values that are there are rewritten after their
// '=', their names kept as spelled; the new ones go together after the key's last value line,
// in the order given; a new key goes at the end.
std::vector<TSplice> PlanSplices(const TRegLayout& layout, TRegDocument& doc,
                                 std::string_view keyName, std::span<const TRegValue> values);

} // namespace regfile
