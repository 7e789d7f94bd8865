/*
 * Plans the byte edits that set values in a parsed .reg file while keeping every other byte. Each
 * TSplice replaces the bytes [From, To) with text encoded as the file is, UTF-16LE when the layout
 * is wide. A value already present is rewritten from its data to its line end, and all new values
 * go into one insertion. Planning also sets each value in the document, so lookups for later
 * values see the earlier ones. SetRegFileValues applies the sorted splices to bytes in memory.
 */
#include "RegSplice.h"

#include "RegDocument.h"
#include "RegWriter.h"
#include "Utf8.h"

#include <algorithm>
#include <string>

namespace regfile {

namespace {

std::vector<std::uint8_t> Encoded(std::string_view text, bool wide) {
    std::vector<std::uint8_t> out;
    if (wide) {
        out.reserve(2 * text.size());
        AppendUtf16(out, text);
    } else {
        out.assign(text.begin(), text.end());
    }
    return out;
}

// What setting the value changes in a file of this layout, whose document is `doc`; sets it in
// `doc` too. A value that is there is rewritten after its '=', its name kept as spelled; a new
// one goes after the key's last value line; a new key goes at the end.
TSplice PlanSplice(const TRegLayout& layout, TRegDocument& doc, std::string_view keyName,
                   TRegValue value) {
    const TValueSite site = LocateValue(doc, keyName, value.Name);
    const std::string_view eol = layout.Eol;
    TSplice splice;
    std::string text;
    if (site.Key) {
        const TValueSpan& span = layout.Keys[*site.Key].Values[*site.Value];
        splice.From = span.Data;
        splice.To = span.End;
        // The column in characters where the data starts: 12 bytes into a wide line is column 6.
        AppendValueData(text, (span.Data - span.Begin) / (layout.Wide ? 2 : 1), value, eol);
        text += eol;
    } else {
        // A new value goes after the key's last live section, else at the file's end as part of a
        // new section.
        splice.From = splice.To =
            site.LastLiveKey ? layout.Keys[*site.LastLiveKey].End : layout.Size;
        // A last line with no line end gets one first, so the new text starts on its own line.
        if (splice.From == layout.Size && !layout.EndsWithEol)
            text += eol;
        if (!site.LastLiveKey) {
            CheckKeyName(TRegKey{std::string(keyName), false, {}});
            // A new section has a blank line before it, unless the file already ends blank, and
            // one after its value. E.g. appending key K to a file ending "x\r\n" gives
            // "\r\n[K]\r\n", the value line, then "\r\n\r\n".
            if (!layout.EndsBlank)
                text += eol;
            text += '[';
            text += keyName;
            text += ']';
            text += eol;
        }
        AppendValueLine(text, value, eol);
        text += eol;
        if (!site.LastLiveKey)
            text += eol;
    }
    doc.SetValue(keyName, std::move(value));
    splice.Text = Encoded(text, layout.Wide);
    return splice;
}

} // namespace

std::vector<TSplice> PlanSplices(const TRegLayout& layout, TRegDocument& doc,
                                 std::string_view keyName, std::span<const TRegValue> values) {
    std::vector<TSplice> splices;
    std::vector<TRegValue> added;
    for (const TRegValue& value : values) {
        // Values already present are each rewritten in place; new ones are gathered for a single
        // insertion.
        if (LocateValue(doc, keyName, value.Name).Key)
            splices.push_back(PlanSplice(layout, doc, keyName, value));
        else
            added.push_back(value);
    }
    if (!added.empty()) {
        // Planned against the document without them, so that all go to one place.
        TRegDocument before = doc;
        // Planned against a copy, so the insertion point and any new-key text are those for the
        // first value; the later lines are spliced into that one text.
        TSplice insert = PlanSplice(layout, before, keyName, added.front());
        for (std::size_t i = 1; i < added.size(); ++i) {
            std::string line;
            AppendValueLine(line, added[i], layout.Eol);
            line += layout.Eol;
            const std::vector<std::uint8_t> text = Encoded(line, layout.Wide);
            // After the first value's line: a new key's text ends with one blank line more.
            const std::size_t tail = LocateValue(doc, keyName, "").LastLiveKey
                                         ? 0
                                         : Encoded(layout.Eol, layout.Wide).size();
            insert.Text.insert(insert.Text.end() - static_cast<std::ptrdiff_t>(tail), text.begin(),
                               text.end());
        }
        for (TRegValue& value : added)
            doc.SetValue(keyName, std::move(value));
        splices.push_back(std::move(insert));
    }
    // Sorted by From, with ties broken by To, so the callers copy the file forward in one pass.
    std::stable_sort(splices.begin(), splices.end(), [](const TSplice& a, const TSplice& b) {
        return a.From != b.From ? a.From < b.From : a.To < b.To;
    });
    return splices;
}

} // namespace regfile

std::vector<std::uint8_t> SetRegFileValue(std::span<const std::uint8_t> file,
                                          std::string_view keyName, const TRegValue& value) {
    return SetRegFileValues(file, keyName, std::span<const TRegValue>(&value, 1));
}

std::vector<std::uint8_t> SetRegFileValues(std::span<const std::uint8_t> file,
                                           std::string_view keyName,
                                           std::span<const TRegValue> values) {
    TRegDocument doc;
    // An empty file has no layout to keep, so a Version5 file is written from the values.
    if (file.empty()) {
        for (const TRegValue& value : values)
            doc.SetValue(keyName, value);
        return WriteRegFile(doc, TRegFormat::Version5);
    }
    regfile::TLineSource source(regfile::MemoryReader(file), file.size());
    regfile::TRegLayout layout;
    doc = regfile::ParseLines(source, &layout);
    std::vector<std::uint8_t> out;
    std::uint64_t at = 0;
    for (const regfile::TSplice& splice : regfile::PlanSplices(layout, doc, keyName, values)) {
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(splice.From));
        out.insert(out.end(), splice.Text.begin(), splice.Text.end());
        at = splice.To;
    }
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    return out;
}
