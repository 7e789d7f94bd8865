/*
 * Turns the lines of a .reg file into a TRegDocument: the header comes first, then key lines in
 * brackets, value lines starting with '"' or '@', and ';' comments or blank lines, each value
 * going to the latest key. TParser pulls lines from a TLineSource, which also gives each line's
 * raw bytes and byte offsets. With a TRegLayout, it records where each key section and value lies
 * in the file, so a value can later be rewritten with every other byte kept. Continued hex lines
 * first go through a fast path over the raw bytes, then through the general parse. Every error
 * raises through Fail with the current line number.
 */
#include "RegParser.h"

#include "Exception.h"
#include "RegDocument.h"
#include "StringList.h"

#include <array>
#include <string>

namespace regfile {

namespace {

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw ERegFileParseError(line, what);
}

bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool StartsWithText(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

constexpr int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Values of hex digits, -1 for other bytes.
constexpr std::array<std::int8_t, 256> HexValues = [] {
    std::array<std::int8_t, 256> v{};
    for (int c = 0; c < 256; ++c)
        v[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(HexDigit(static_cast<char>(c)));
    return v;
}();

// Leading blanks and "hh," runs of a hex line, as the registry editor writes them, read
// straight from the file's bytes (units of Unit bytes, little-endian) into `data`; returns
// how many bytes they took. What follows goes through the general parse, which would read
// these bytes the same way, only slower.
template <std::size_t Unit>
std::size_t TakeHexRun(std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& data) {
    // The high byte of every unit of a UTF-16 triplet must be 0.
    const auto plain = [](const std::uint8_t* p, std::size_t units) {
        // For Unit 2 the odd bytes are the high bytes of UTF-16LE units, and a nonzero one means a
        // character beyond ASCII, which the fast path leaves alone. For Unit 1 the loop never
        // runs.
        std::uint8_t high = 0;
        for (std::size_t k = 1; Unit == 2 && k < 2 * units; k += 2)
            high |= p[k];
        return high == 0;
    };
    std::size_t i = 0;
    while (i + Unit <= raw.size() && (raw[i] == ' ' || raw[i] == '\t') && plain(&raw[i], 1))
        i += Unit;
    constexpr std::size_t Step = 3 * Unit;
    const std::size_t start = data.size();
    // Room for as many bytes as the rest could hold, trimmed afterwards. Example in 8-bit text: "
    // 01,ff,\" is 9 bytes; after 2 blanks, (9-2)/3 gives room for 2, both "01," and "ff," are
    // taken, and 8 is returned, leaving "\" to the general parse.
    data.resize(start + (raw.size() - i) / Step);
    std::uint8_t* out = data.data() + start;
    for (; i + Step <= raw.size(); i += Step) {
        const std::uint8_t* p = &raw[i];
        const int hi = HexValues[p[0]], lo = HexValues[p[Unit]];
        // A last byte without a comma, a comment or any other text ends the run there.
        if ((hi | lo) < 0 || p[2 * Unit] != ',' || !plain(p, 3))
            break;
        *out++ = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    data.resize(static_cast<std::size_t>(out - data.data()));
    return i;
}

// Where the text after "name=" (and its blanks) starts in a value line as it is in the file (units
// of `unit` bytes): the name's quoting and escapes are ASCII in every encoding the reader takes.
std::size_t RawDataStart(std::span<const std::uint8_t> raw, std::size_t unit) {
    // A trailing odd byte of a UTF-16 line is ignored.
    const std::size_t n = raw.size() - raw.size() % unit;
    const auto at = [&](std::size_t i) { // the unit's character; 0 for one beyond ASCII
        return unit == 2 && raw[i + 1] != 0 ? 0 : raw[i];
    };
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < n && (at(i) == ' ' || at(i) == '\t'))
            i += unit;
    };
    skipBlanks();
    // The name is skipped with the same escapes ReadQuoted takes, so the offset matches what the
    // parser read. Example: for "a\"b"=dword:1 it returns the offset of 'd'.
    if (i < n && at(i) == '@') {
        i += unit;
    } else if (i < n && at(i) == '"') {
        for (i += unit; i < n; i += unit) {
            if (at(i) == '\\' && i + unit < n && (at(i + unit) == '\\' || at(i + unit) == '"')) {
                i += unit;
            } else if (at(i) == '"') {
                i += unit;
                break;
            }
        }
    }
    skipBlanks();
    if (i < n && at(i) == '=')
        i += unit;
    skipBlanks();
    return i;
}

class TParser {
public:
    // With a layout, it records where each key and value is.
    explicit TParser(TLineSource& source, TRegLayout* layout = nullptr)
        : FSource(source), FLayout(layout) {}

    TRegDocument Parse() {
        TRegDocument doc;
        ReadHeader(doc);
        // Tells an appended key whether a blank line must be written before it; a comment line
        // counts as not blank.
        bool blank = false; // the last line read
        while (FSource.Next()) {
            const std::string_view line = TrimLeft(FSource.Text());
            blank = line.empty();
            if (line.empty() || line.front() == ';')
                continue;
            if (line.front() == '[') {
                doc.Keys.push_back(ReadKey(line));
                if (FLayout)
                    FLayout->Keys.push_back(TKeySpan{FSource.LineNext(), {}});
            } else if (line.front() == '"' || line.front() == '@') {
                TValueSpan span;
                if (FLayout) {
                    // Offsets are taken before ReadValueLine, since a hex value may read further
                    // continuation lines.
                    span.Begin = FSource.LineStart();
                    span.Data = span.Begin + RawDataStart(FSource.Raw(), FSource.Wide() ? 2 : 1);
                }
                ReadValueLine(doc, line);
                if (FLayout) {
                    // Taken after ReadValueLine, so End covers every continuation line;
                    // Keys.back() exists because ReadValueLine fails on a value before any key.
                    span.End = FLayout->Keys.back().End = FSource.LineNext();
                    FLayout->Keys.back().Values.push_back(span);
                }
            } else {
                Fail(LineNo(), "expected a key in [brackets], a value or a comment");
            }
        }
        if (FLayout) {
            FLayout->Wide = FSource.Wide();
            // Consumed is the byte count the layout's offsets are measured in, and where the copy
            // of the file's tail stops.
            FLayout->Size = FSource.Consumed();
            FLayout->EndsWithEol = !FSource.Eol().empty();
            FLayout->EndsBlank = blank;
        }
        return doc;
    }

private:
    std::size_t LineNo() const noexcept { return FSource.LineNo(); }

    void ReadHeader(TRegDocument& doc) {
        while (FSource.Next()) {
            // Blank lines before the header are skipped and letter case is ignored; the first
            // other line must be a header.
            const std::string_view line = TrimRight(TrimLeft(FSource.Text()));
            if (line.empty())
                continue;
            if (SameText(line, HeaderVersion5))
                doc.Format = TRegFormat::Version5;
            else if (SameText(line, HeaderRegedit4))
                doc.Format = TRegFormat::Regedit4;
            else
                Fail(LineNo(), "not a registry file: expected \"" + std::string(HeaderVersion5) +
                                   "\" or \"" + std::string(HeaderRegedit4) + "\"");
            // The header's line end becomes the one used for spliced lines; a header line without
            // one keeps the default CRLF.
            if (FLayout && !FSource.Eol().empty())
                FLayout->Eol = FSource.Eol();
            return;
        }
        // Reached when the file has only blank lines, or no lines at all.
        Fail(LineNo(), "not a registry file: the file is empty");
    }

    TRegKey ReadKey(std::string_view line) {
        line = TrimRight(line);
        // The caller has trimmed the left. "[]" and "[-]" fail as empty names, and text inside the
        // brackets is kept as it is, blanks included.
        if (line.size() < 2 || line.back() != ']')
            Fail(LineNo(), "a key line must end with ']'");
        TRegKey key;
        std::string_view name = line.substr(1, line.size() - 2);
        if (!name.empty() && name.front() == '-') {
            key.Deleted = true;
            name.remove_prefix(1);
        }
        if (name.empty())
            Fail(LineNo(), "empty key name");
        key.Name = std::string(name);
        return key;
    }

    // A quoted text starting at s[pos] == '"'; \\ and \" are escapes, any other backslash
    // stands for itself.
    std::string ReadQuoted(std::string_view s, std::size_t& pos) {
        std::string out;
        // Example: "a\\b\"c" gives a\b"c, and "C:\dir" keeps its single backslash.
        for (++pos; pos < s.size(); ++pos) {
            const char c = s[pos];
            if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
                out.push_back(s[++pos]);
            } else if (c == '"') {
                ++pos;
                return out;
            } else {
                out.push_back(c);
            }
        }
        // Reached when the line ends inside the quotes.
        Fail(LineNo(), "missing closing '\"'");
    }

    // Only blanks or a ';' comment may follow a value.
    void ExpectEnd(std::string_view rest) {
        rest = TrimLeft(rest);
        if (!rest.empty() && rest.front() != ';')
            Fail(LineNo(), "unexpected text after the value: \"" + std::string(rest) + "\"");
    }

    // Up to `maxDigits` hex digits at s[pos]; fails when there is none.
    std::uint32_t ReadHexNumber(std::string_view s, std::size_t& pos, std::size_t maxDigits,
                                const char* what) {
        std::uint32_t v = 0;
        std::size_t digits = 0;
        for (; pos < s.size() && HexDigit(s[pos]) >= 0; ++pos, ++digits) {
            // A digit beyond maxDigits fails rather than overflowing. With 8 for a dword, even
            // "000000001" is refused, since leading zeros count.
            if (digits == maxDigits)
                Fail(LineNo(), std::string(what) + " has more than " + std::to_string(maxDigits) +
                                   " hex digits");
            v = (v << 4) | static_cast<std::uint32_t>(HexDigit(s[pos]));
        }
        if (digits == 0)
            Fail(LineNo(), std::string("expected ") + what);
        return v;
    }

    // Comma-separated hex bytes, continued over lines that end in '\'.
    std::vector<std::uint8_t> ReadHexBytes(std::string_view s) {
        std::vector<std::uint8_t> data;
        bool reserved = false;
        for (;;) {
            // Per line: a ';' ends the data, and a '\' after any trailing blanks marks that the
            // value goes on.
            if (const std::size_t semi = s.find(';'); semi != std::string_view::npos)
                s = s.substr(0, semi);
            s = TrimRight(s);
            const bool more = !s.empty() && s.back() == '\\';
            if (more)
                s.remove_suffix(1);
            std::size_t pos = 0;
            const auto skipBlanks = [&] {
                while (pos < s.size() && IsBlank(s[pos]))
                    ++pos;
            };
            skipBlanks();
            while (pos < s.size()) {
                // Two digits at most: "1" is read as 0x01 and "123" fails. A trailing comma before
                // the '\' is accepted.
                data.push_back(static_cast<std::uint8_t>(ReadHexNumber(s, pos, 2, "a hex byte")));
                skipBlanks();
                if (pos < s.size()) {
                    if (s[pos] != ',')
                        Fail(LineNo(), "expected ',' between hex bytes");
                    ++pos;
                    skipBlanks();
                }
            }
            // A '\' on the file's last line simply ends the value.
            if (!more || !FSource.Next())
                break;
            if (!reserved) {
                // Room for as many bytes as the rest of the file can spell, so that a long
                // value is not copied as it grows; pages never written cost nothing.
                data.reserve(data.size() + FSource.Ahead() / (3 * (FSource.Wide() ? 2 : 1)));
                reserved = true;
            }
            const std::size_t taken = FSource.Wide() ? TakeHexRun<2>(FSource.Raw(), data)
                                                     : TakeHexRun<1>(FSource.Raw(), data);
            // The fast path took a leading run of the raw line; the rest of the line's text goes
            // around the loop.
            s = FSource.Text(taken);
        }
        // A reservation left mostly unused is given back; the buffer is kept only while its
        // capacity is within 1.5 times the size plus 4096.
        if (data.capacity() > data.size() + data.size() / 2 + 4096)
            data.shrink_to_fit();
        return data;
    }

    void ReadValueLine(TRegDocument& doc, std::string_view line) {
        if (doc.Keys.empty())
            Fail(LineNo(), "a value before the first key");
        if (doc.Keys.back().Deleted)
            Fail(LineNo(), "a value under a key that is being deleted");
        TRegValue value;
        std::size_t pos = 0;
        if (line.front() == '@')
            pos = 1;
        else
            value.Name = ReadQuoted(line, pos);
        std::string_view rest = TrimLeft(line.substr(pos));
        if (rest.empty() || rest.front() != '=')
            Fail(LineNo(), "expected '=' after the value name");
        rest = TrimLeft(rest.substr(1));
        if (!rest.empty() && rest.front() == '"') {
            pos = 0;
            value.Kind = TRegValueKind::String;
            value.Text = ReadQuoted(rest, pos);
            ExpectEnd(rest.substr(pos));
        } else if (!rest.empty() && rest.front() == '-') {
            value.Kind = TRegValueKind::Delete;
            ExpectEnd(rest.substr(1));
        } else if (StartsWithText(rest, "dword:")) {
            rest = TrimLeft(rest.substr(6));
            pos = 0;
            value.Kind = TRegValueKind::DWord;
            value.Number = ReadHexNumber(rest, pos, 8, "a dword value");
            ExpectEnd(rest.substr(pos));
        } else if (StartsWithText(rest, "hex:")) {
            value.Kind = TRegValueKind::Binary;
            value.Data = ReadHexBytes(rest.substr(4));
        } else if (StartsWithText(rest, "hex(")) {
            pos = 4;
            const std::uint32_t type = ReadHexNumber(rest, pos, 8, "a value type");
            if (pos + 1 >= rest.size() || rest[pos] != ')' || rest[pos + 1] != ':')
                Fail(LineNo(), "expected \"):\" after the value type");
            // hex(3): is the binary type itself, so it is stored as Binary with RawType 0, the
            // same as hex:. Any other type, such as hex(1):, stays Typed.
            value.Kind = type == RegTypeBinary ? TRegValueKind::Binary : TRegValueKind::Typed;
            value.RawType = type == RegTypeBinary ? 0 : type;
            value.Data = ReadHexBytes(rest.substr(pos + 2));
        } else {
            Fail(LineNo(), "unknown value type (expected \"text\", dword:, hex: or hex(n):)");
        }
        doc.Keys.back().Values.push_back(std::move(value));
    }

    TLineSource& FSource;
    TRegLayout* FLayout;
};

} // namespace

TRegDocument ParseLines(TLineSource& source, TRegLayout* layout) {
    return TParser(source, layout).Parse();
}

} // namespace regfile

TRegDocument ParseRegFile(std::span<const std::uint8_t> bytes) {
    // The whole buffer is the source, and no layout is recorded.
    regfile::TLineSource source(regfile::MemoryReader(bytes), bytes.size());
    return regfile::ParseLines(source);
}
