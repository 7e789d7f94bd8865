/*
 * Turns a registry document into .reg file bytes, and builds single value lines for in-place
 * edits. WriteText writes the header and a blank line, then for each key its bracketed line ("[-"
 * when deleted), one line per value from AppendValueLine, and a blank line, all ending in CRLF.
 * Each check throws ERegistryException, so a failed check yields no output. WriteRegFile keeps
 * Regedit4 text as plain bytes and passes Version5 text to AppendUtf16 after the bytes FF FE. Hex
 * data wraps by a column count carried from the start of the value line.
 */
#include "RegWriter.h"

#include "Exception.h"
#include "RegDocument.h"
#include "Utf8.h"

namespace regfile {

namespace {

// The registry editor breaks a hex line once it reaches this many characters.
constexpr std::size_t HexLineLimit = 77;

void CheckOneLine(std::string_view text, const char* what) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw ERegistryException(std::string(what) + " holds a line break and cannot be written");
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Backslash and double quote are the only characters escaped; line breaks are refused by
        // CheckOneLine before any text reaches here.
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

void AppendHex(std::string& out, std::uint32_t v, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    // Fixed width with leading zeros, most significant digit first: 0x3c with 2 digits gives "3c",
    // and 1 with 8 digits gives "00000001".
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(hex[(v >> shift) & 0xF]);
}

void AppendHexType(std::string& out, std::uint32_t type) {
    out += "hex(";
    int digits = 1;
    // Uses the fewest digits that hold the type, at most 8: type 2 gives "hex(2):", and 0x20000
    // stops at 5 digits, giving "hex(20000):".
    while (digits < 8 && (type >> (4 * digits)) != 0)
        ++digits;
    AppendHex(out, type, digits);
    out += "):";
}

// "xx," runs from `column` on; a line that reaches HexLineLimit characters ends in '\' and
// the next one starts with two blanks.
void AppendHexBytes(std::string& out, std::size_t column, const std::vector<std::uint8_t>& data,
                    std::string_view eol) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        AppendHex(out, data[i], 2);
        // The last byte gets no comma and never ends a line, so no line ends in a dangling '\'.
        if (i + 1 == data.size())
            break;
        out.push_back(',');
        column += 3;
        // The column counts the characters already on the line. Starting at 8, the 23rd "xx,"
        // brings it to 77, so the line breaks there; the two leading blanks of the next line reset
        // it to 2.
        if (column >= HexLineLimit) {
            out += '\\';
            out += eol;
            out += "  ";
            column = 2;
        }
    }
}

} // namespace

void AppendValueData(std::string& out, std::size_t column, const TRegValue& value,
                     std::string_view eol) {
    const std::size_t start = out.size();
    switch (value.Kind) {
    case TRegValueKind::String:
        CheckOneLine(value.Text, "A string value");
        out += Quoted(value.Text);
        break;
    case TRegValueKind::DWord:
        out += "dword:";
        AppendHex(out, value.Number, 8);
        break;
    case TRegValueKind::Binary:
        out += "hex:";
        // Adds the 4 characters of "hex:" to the column: after a 4-character prefix such as "A"=
        // the bytes start at column 8.
        AppendHexBytes(out, column + out.size() - start, value.Data, eol);
        break;
    case TRegValueKind::Typed:
        AppendHexType(out, value.RawType);
        AppendHexBytes(out, column + out.size() - start, value.Data, eol);
        break;
    case TRegValueKind::Delete:
        out += '-';
        break;
    }
}

void AppendValueLine(std::string& out, const TRegValue& value, std::string_view eol) {
    CheckOneLine(value.Name, "A value name");
    const std::size_t lineStart = out.size();
    // An empty name is the key's default value, which is written as @.
    out += value.Name.empty() ? std::string("@") : Quoted(value.Name);
    out += '=';
    AppendValueData(out, out.size() - lineStart, value, eol);
}

void CheckKeyName(const TRegKey& key) {
    CheckOneLine(key.Name, "A key name");
    if (key.Name.empty())
        throw ERegistryException("A key without a name cannot be written");
    // A live key whose name starts with '-' would read back as a deleted key, since "[-" marks
    // deletion.
    if (!key.Deleted && key.Name.front() == '-')
        throw ERegistryException("The key name \"" + key.Name +
                                 "\" starts with '-' and cannot be written");
}

namespace {

std::string WriteText(const TRegDocument& document, TRegFormat format) {
    std::string out(format == TRegFormat::Version5 ? HeaderVersion5 : HeaderRegedit4);
    out += "\r\n\r\n";
    for (const TRegKey& key : document.Keys) {
        CheckKeyName(key);
        // A deleted key's line can carry no values, so such a key has no form in the file.
        if (key.Deleted && !key.Values.empty())
            throw ERegistryException("The deleted key \"" + key.Name + "\" holds values");
        out += key.Deleted ? "[-" : "[";
        out += key.Name;
        out += "]\r\n";
        for (const TRegValue& value : key.Values) {
            AppendValueLine(out, value, "\r\n");
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

} // namespace regfile

std::vector<std::uint8_t> WriteRegFile(const TRegDocument& document, TRegFormat format) {
    const std::string text = regfile::WriteText(document, format);
    std::vector<std::uint8_t> out;
    if (format == TRegFormat::Regedit4) {
        out.assign(text.begin(), text.end());
    } else {
        out.reserve(2 + 2 * text.size());
        out.push_back(0xFF);
        out.push_back(0xFE);
        AppendUtf16(out, text);
    }
    return out;
}
