// The rule that no id is issued twice, as the tool keeps it: the greatest id a collection or
// a stored value has issued, and the next id issued above it.
#include "FavRecovery.h"
#include "Tool.h"

#include <algorithm>

namespace tool {

// The greatest id the collection has issued: its LastID, or an id above it that a value
// breaking the record rules holds.
std::int32_t GreatestIdIssued(const TFavoriteItems& items) {
    std::int32_t greatest = items.LastID();
    for (const std::string& record : items.Items())
        greatest = std::max(greatest, GetIntPart(record, 3, '|'));
    return greatest;
}

// The greatest id a program may hold from the stored bytes, read as a repair reads them when
// they do not load.
std::int32_t IdFloor(const std::vector<std::uint8_t>& bytes) {
    TFavoriteItems items;
    if (bytes.empty())
        return 0;
    try {
        ReadFavoriteStream(bytes, items);
    } catch (const EReadError&) {
        RepairFavoriteStream(bytes, items);
    }
    return GreatestIdIssued(items);
}

// Stores bytes that decode and keep the record rules, with LastID raised to what the stored

// A stored value that breaks the rules may hold ids beyond its LastID: the next id issued
// lies above them all, so that no id is issued twice.
void SkipIdsIssued(TFavoriteItems& items) {
    items.SetLastID(GreatestIdIssued(items));
}

} // namespace tool
