// Arbitrary bytes into the .reg parser: it may refuse them with ERegistryException, nothing
// else, and reads them the same when they come a few bytes at a time. What it accepts must
// survive a write and a re-read in both formats, and setting one value in it must read back
// as the document with that value set.
#include "Exception.h"
#include "RegFile.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

namespace {
// Text with unpaired UTF-16 surrogates has no 8-bit spelling that reads back the same.
bool HasEncodedSurrogate(const std::string& s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xED &&
            static_cast<unsigned char>(s[i + 1]) >= 0xA0)
            return true;
    return false;
}

bool Writable8Bit(const TRegDocument& doc) {
    for (const TRegKey& key : doc.Keys) {
        if (HasEncodedSurrogate(key.Name))
            return false;
        for (const TRegValue& value : key.Values)
            if (HasEncodedSurrogate(value.Name) || HasEncodedSurrogate(value.Text))
                return false;
    }
    return true;
}

void CheckRoundTrip(const TRegDocument& doc, TRegFormat format) {
    const std::vector<std::uint8_t> bytes = WriteRegFile(doc, format);
    const TRegDocument again = ParseRegFile(bytes);
    if (!(again == doc) || again.Format != format)
        std::abort();
    if (WriteRegFile(again, format) != bytes)
        std::abort();
}

// The document, or the refusal's message.
std::pair<TRegDocument, std::string> Read(std::span<const std::uint8_t> bytes) {
    std::pair<TRegDocument, std::string> result;
    try {
        result.first = ParseRegFile(bytes);
    } catch (const ERegistryException& e) {
        result.second = e.Message();
    }
    return result;
}
// Sets a value in the file's bytes under one of its keys (or a new one): the result reads as
// the document with the value set, or is refused only where the writer refuses it too.
void CheckSetValue(std::span<const std::uint8_t> bytes, const TRegDocument& doc) {
    const std::size_t pick = bytes.empty() ? 0 : bytes[0];
    const std::string key = pick < doc.Keys.size() ? doc.Keys[pick].Name : "HKEY_CURRENT_USER\\New";
    TRegValue value;
    value.Name = "Items";
    value.Kind = TRegValueKind::Binary;
    value.Data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() % 97));
    TRegDocument expected = doc;
    expected.SetValue(key, value);
    std::vector<std::uint8_t> changed;
    try {
        changed = SetRegFileValue(bytes, key, value);
    } catch (const ERegistryException&) {
        try {
            WriteRegFile(expected, doc.Format);
        } catch (const ERegistryException&) {
            return;
        }
        std::abort();
    }
    const TRegDocument again = ParseRegFile(changed);
    if (!(again == expected) || again.Format != doc.Format)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto [doc, refusal] = Read(bytes);
    // Read a few bytes at a time, the file reads the same.
    regfile_testing::ReadInPiecesOf(size > 0 ? 1 + data[size - 1] % 7 : 1);
    const auto pieces = Read(bytes);
    regfile_testing::ReadInPiecesOf(0);
    if (!(pieces.first == doc) || pieces.first.Format != doc.Format || pieces.second != refusal)
        std::abort();
    if (!refusal.empty())
        return 0;
    CheckSetValue(bytes, doc);
    CheckRoundTrip(doc, TRegFormat::Version5);
    if (Writable8Bit(doc))
        CheckRoundTrip(doc, TRegFormat::Regedit4);
    return 0;
}
