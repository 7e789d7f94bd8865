/*
 * Finds and changes values of a parsed .reg document the way importing it would. Key and value
 * names compare without letter case, a deleted key section cancels everything before it, and later
 * sections of a key override earlier ones. LocateValue does the scan that FindValue and SetValue
 * share.
 */
#include "RegDocument.h"

#include "StringList.h"

#include <utility>

namespace {

bool SameKey(const TRegKey& key, std::string_view name) {
    return SameText(key.Name, name);
}

} // namespace

namespace regfile {

TValueSite LocateValue(const TRegDocument& doc, std::string_view keyName,
                       std::string_view valueName) {
    TValueSite site;
    for (std::size_t k = 0; k < doc.Keys.size(); ++k) {
        const TRegKey& key = doc.Keys[k];
        if (!SameKey(key, keyName))
            continue;
        // A deletion forgets every earlier section and value, so only mentions after the key's
        // last deletion count.
        if (key.Deleted) {
            site = {};
            continue;
        }
        site.LastLiveKey = k;
        // There is no break, so the last mention wins: a value named in sections 0 and 2 gives Key
        // 2.
        for (std::size_t v = 0; v < key.Values.size(); ++v) {
            if (SameText(key.Values[v].Name, valueName)) {
                site.Key = k;
                site.Value = v;
            }
        }
    }
    return site;
}

} // namespace regfile

using regfile::LocateValue;
using regfile::TValueSite;

const TRegValue* TRegDocument::FindValue(std::string_view keyName,
                                         std::string_view valueName) const {
    const TValueSite site = LocateValue(*this, keyName, valueName);
    if (!site.Key)
        return nullptr;
    const TRegValue& value = Keys[*site.Key].Values[*site.Value];
    return value.Kind == TRegValueKind::Delete ? nullptr : &value;
}

bool TRegDocument::HasKey(std::string_view keyName) const {
    bool live = false;
    for (const TRegKey& key : Keys)
        if (SameKey(key, keyName))
            live = !key.Deleted;
    return live;
}

void TRegDocument::AddKey(std::string_view keyName) {
    if (!HasKey(keyName))
        Keys.push_back(TRegKey{std::string(keyName), false, {}});
}

void TRegDocument::SetValue(std::string_view keyName, TRegValue value) {
    const TValueSite site = LocateValue(*this, keyName, value.Name);
    if (site.Key) {
        TRegValue& old = Keys[*site.Key].Values[*site.Value];
        value.Name = std::move(old.Name); // names ignore case; the stored spelling stays
        old = std::move(value);
    } else if (site.LastLiveKey) {
        Keys[*site.LastLiveKey].Values.push_back(std::move(value));
    } else {
        Keys.push_back(TRegKey{std::string(keyName), false, {}});
        Keys.back().Values.push_back(std::move(value));
    }
}
