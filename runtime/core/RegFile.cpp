#include "RegFile.h"

#include "Exception.h"
#include "FileIdentity.h"
#include "StringList.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view HeaderVersion5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view HeaderRegedit4 = "REGEDIT4";
// The registry editor breaks a hex line once it reaches this many characters.
constexpr std::size_t HexLineLimit = 77;

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
    throw ERegistryException("line " + std::to_string(line) + ": " + what);
}

// ---- Text encodings ------------------------------------------------------------------------

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// UTF-16LE units (an even number of bytes) to UTF-8, into `out`; unpaired surrogates are
// kept as they are.
void DecodeUtf16(std::span<const std::uint8_t> bytes, std::string& out) {
    out.clear();
    const std::size_t n = bytes.size() / 2;
    const auto unit = [&](std::size_t k) {
        return static_cast<std::uint32_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    };
    for (std::size_t k = 0; k < n; ++k) {
        std::uint32_t cp = unit(k);
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < n) {
            const std::uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            }
        }
        AppendUtf8(out, cp);
    }
}

void AppendUtf16(std::vector<std::uint8_t>& out, std::string_view text) {
    const auto unit = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        std::size_t len = DecodeUtf8(text, i, true, cp);
        if (len == 0) { // not UTF-8: the byte as Latin-1, as the reader takes it
            cp = static_cast<unsigned char>(text[i]);
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
}

// ---- Parsing -------------------------------------------------------------------------------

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

// ---- Reading lines -------------------------------------------------------------------------

std::atomic<std::size_t> gReadPiece{0}; // see regfile_testing::ReadInPiecesOf

// Where the bytes of a .reg file come from: fills the buffer, returns how many bytes it put
// there, 0 at the end.
using TByteReader = std::function<std::size_t(std::uint8_t*, std::size_t)>;

// The lines of a .reg file, one at a time, from bytes read in chunks: a large file is never
// held whole, neither as bytes nor as text. The first bytes tell the encoding, as the registry
// editor does: UTF-16LE with or without a byte-order mark, else 8-bit text.
class TLineSource {
public:
    TLineSource(TByteReader read, std::size_t size) : FRead(std::move(read)), FSize(size) {
        FBuf.resize(Chunk);
        while (FEnd < 3 && Fill()) {
        }
        const auto at = [&](std::size_t i) { return i < FEnd ? FBuf[i] : std::uint8_t{0}; };
        if (FEnd >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
            FUnit = 2;
            FBegin = 2;
        } else if (FEnd >= 2 && at(0) != 0 && at(1) == 0) {
            FUnit = 2; // UTF-16LE that lost its byte-order mark
        } else if (FEnd >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
            FBegin = 3;
        }
        FScan = FBegin;
    }

    bool Wide() const noexcept { return FUnit == 2; }
    // True when the source gave no byte at all.
    bool Empty() const noexcept { return FConsumed == 0; }
    // The number of the current line, counted from 1; past the end, one more than the last.
    std::size_t LineNo() const noexcept { return FLineNo; }
    // At most this many bytes follow the current line.
    std::size_t Ahead() const noexcept {
        return (FSize > FConsumed ? FSize - FConsumed : 0) + (FEnd - FBegin);
    }

    // Moves to the next line; false at the end of the text.
    bool Next() {
        for (;;) {
            const std::size_t whole = FEnd - (FEnd - FBegin) % FUnit; // complete units only
            const std::size_t end = FindLineEnd(whole);
            if (end != NoEnd) {
                const bool cr = FBuf[end] == '\r';
                if (cr && end + FUnit >= whole && !FEof) { // is an LF next?
                    Refill();
                    continue;
                }
                std::size_t next = end + FUnit;
                if (cr && next + FUnit <= whole && IsUnit(next, '\n'))
                    next += FUnit;
                return Take(end, next);
            }
            if (!FEof) {
                FScan = whole;
                Refill();
                continue;
            }
            if (FBegin == FEnd) {
                if (!FAtEnd)
                    ++FLineNo;
                FAtEnd = true;
                return false;
            }
            if (whole != FEnd) {
                ++FLineNo;
                Fail(FLineNo, "the UTF-16 text ends in half a character");
            }
            return Take(FEnd, FEnd);
        }
    }

    // Where the current line starts in the file, and where the next one starts.
    std::uint64_t LineStart() const noexcept { return FLineStart; }
    std::uint64_t LineNext() const noexcept { return FLineNext; }
    // The current line's line end ("\r\n", "\n", "\r"; empty for a last line without one).
    std::string_view Eol() const noexcept { return FEol; }
    // How many bytes the source gave so far: at the end, the file's size.
    std::uint64_t Consumed() const noexcept { return FConsumed; }

    // The current line as it is in the file, without its line end.
    std::span<const std::uint8_t> Raw() const noexcept {
        return std::span<const std::uint8_t>(FBuf).subspan(FLine, FLineEnd - FLine);
    }
    // The current line from its `from`-th byte on, as UTF-8 (valid until the next line).
    std::string_view Text(std::size_t from = 0) {
        const std::span<const std::uint8_t> raw = Raw().subspan(from);
        if (Wide()) {
            DecodeUtf16(raw, FText);
        } else {
            // UTF-8 sequences hold no line ends, so a line decodes as it would in the whole.
            FText = Utf8FromBytes(AsText(raw));
        }
        return FText;
    }

private:
    static constexpr std::size_t Chunk = 1 << 18;
    static constexpr std::size_t NoEnd = static_cast<std::size_t>(-1);

    bool IsUnit(std::size_t i, char c) const noexcept {
        return FBuf[i] == static_cast<std::uint8_t>(c) && (FUnit == 1 || FBuf[i + 1] == 0);
    }

    // Where the next CR or LF unit is, as far as searched.
    struct TNextUnit {
        std::size_t At = NoEnd;     // found here, or NoEnd
        std::size_t SearchedTo = 0; // none in [FScan, SearchedTo) when At is NoEnd
    };

    std::size_t FindUnit(TNextUnit& next, std::uint8_t c, std::size_t limit) {
        if (next.At != NoEnd && next.At >= FScan)
            return next.At;
        std::size_t from = std::max(FScan, next.SearchedTo);
        next.At = NoEnd;
        while (from < limit) {
            const void* hit = std::memchr(FBuf.data() + from, c, limit - from);
            if (!hit)
                break;
            const auto i =
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - FBuf.data());
            // In UTF-16 the byte must start a unit whose other byte is 0.
            if ((i - FBegin) % FUnit == 0 && IsUnit(i, static_cast<char>(c))) {
                next.At = next.SearchedTo = i;
                return i;
            }
            from = i + 1;
        }
        next.SearchedTo = limit;
        return NoEnd;
    }

    // The first CR or LF unit in [FScan, limit), which holds whole units only. Each kind is
    // remembered apart, so a text with only one kind of line end is still searched once.
    std::size_t FindLineEnd(std::size_t limit) {
        return std::min(FindUnit(FNextCR, '\r', limit), FindUnit(FNextLF, '\n', limit));
    }

    bool Take(std::size_t end, std::size_t next) {
        const std::uint64_t base = FConsumed - FEnd; // the file offset of FBuf[0]
        FLineStart = base + FBegin;
        FLineNext = base + next;
        FEol = end == next            ? std::string_view()
               : FBuf[end] == '\n'   ? std::string_view("\n")
               : next - end > FUnit   ? std::string_view("\r\n")
                                      : std::string_view("\r");
        FLine = FBegin;
        FLineEnd = end;
        FBegin = FScan = next;
        ++FLineNo;
        return true;
    }

    // Reads more bytes; false at the end.
    bool Fill() {
        if (FEnd == FBuf.size())
            FBuf.resize(2 * FBuf.size()); // a line longer than the buffer
        std::size_t room = FBuf.size() - FEnd;
        if (const std::size_t piece = gReadPiece.load(); piece > 0)
            room = std::min(room, piece);
        const std::size_t n = FRead(FBuf.data() + FEnd, room);
        FEnd += n;
        FConsumed += n;
        FEof = n == 0;
        return n != 0;
    }

    // Keeps the unread part, moved to the front, and reads more after it.
    void Refill() {
        if (FBegin > 0) {
            std::memmove(FBuf.data(), FBuf.data() + FBegin, FEnd - FBegin);
            const auto shift = [&](TNextUnit& next) {
                next.At = next.At != NoEnd && next.At >= FBegin ? next.At - FBegin : NoEnd;
                next.SearchedTo = next.SearchedTo >= FBegin ? next.SearchedTo - FBegin : 0;
            };
            shift(FNextCR);
            shift(FNextLF);
            FScan -= FBegin;
            FEnd -= FBegin;
            FBegin = 0;
        }
        Fill();
    }

    TByteReader FRead;
    std::size_t FSize;
    std::size_t FConsumed = 0;
    std::vector<std::uint8_t> FBuf;
    std::size_t FBegin = 0, FEnd = 0, FScan = 0;
    std::size_t FLine = 0, FLineEnd = 0;
    std::uint64_t FLineStart = 0, FLineNext = 0;
    std::string_view FEol;
    TNextUnit FNextCR, FNextLF;
    std::size_t FUnit = 1;
    std::size_t FLineNo = 0;
    bool FEof = false, FAtEnd = false;
    std::string FText;
};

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
    data.resize(start + (raw.size() - i) / Step);
    std::uint8_t* out = data.data() + start;
    for (; i + Step <= raw.size(); i += Step) {
        const std::uint8_t* p = &raw[i];
        const int hi = HexValues[p[0]], lo = HexValues[p[Unit]];
        if ((hi | lo) < 0 || p[2 * Unit] != ',' || !plain(p, 3))
            break;
        *out++ = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    data.resize(static_cast<std::size_t>(out - data.data()));
    return i;
}

// Where a value is in the file: its first line, its data (after '=' and blanks), the end of
// its last line (line end included).
struct TValueSpan {
    std::uint64_t Begin = 0, Data = 0, End = 0;
};

// Where a key section is in the file: its values, and where a value added to it goes (after
// its last value line, or after the key line).
struct TKeySpan {
    std::uint64_t End = 0;
    std::vector<TValueSpan> Values;
};

// Where the parts of a parsed file are, index for index as in its document, so that one value
// can be changed with every other byte kept.
struct TRegLayout {
    bool Wide = false;                  // UTF-16LE
    std::string_view Eol = "\r\n";      // the header's line end, used for lines written
    std::vector<TKeySpan> Keys;
    std::uint64_t Size = 0;
    bool EndsWithEol = false; // the last line has a line end
    bool EndsBlank = false;   // the last line is blank
};

// Where the text after "name=" (and its blanks) starts in a value line as it is in the file (units of `unit`
// bytes): the name's quoting and escapes are ASCII in every encoding the reader takes.
std::size_t RawDataStart(std::span<const std::uint8_t> raw, std::size_t unit) {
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
                    span.Begin = FSource.LineStart();
                    span.Data = span.Begin + RawDataStart(FSource.Raw(), FSource.Wide() ? 2 : 1);
                }
                ReadValueLine(doc, line);
                if (FLayout) {
                    span.End = FLayout->Keys.back().End = FSource.LineNext();
                    FLayout->Keys.back().Values.push_back(span);
                }
            } else {
                Fail(LineNo(), "expected a key in [brackets], a value or a comment");
            }
        }
        if (FLayout) {
            FLayout->Wide = FSource.Wide();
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
            if (FLayout && !FSource.Eol().empty())
                FLayout->Eol = FSource.Eol();
            return;
        }
        Fail(LineNo(), "not a registry file: the file is empty");
    }

    TRegKey ReadKey(std::string_view line) {
        line = TrimRight(line);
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
                data.push_back(static_cast<std::uint8_t>(ReadHexNumber(s, pos, 2, "a hex byte")));
                skipBlanks();
                if (pos < s.size()) {
                    if (s[pos] != ',')
                        Fail(LineNo(), "expected ',' between hex bytes");
                    ++pos;
                    skipBlanks();
                }
            }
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
            s = FSource.Text(taken);
        }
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

// ---- Writing -------------------------------------------------------------------------------

void CheckOneLine(std::string_view text, const char* what) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        throw ERegistryException(std::string(what) + " holds a line break and cannot be written");
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

void AppendHex(std::string& out, std::uint32_t v, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(hex[(v >> shift) & 0xF]);
}

void AppendHexType(std::string& out, std::uint32_t type) {
    out += "hex(";
    int digits = 1;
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
        if (i + 1 == data.size())
            break;
        out.push_back(',');
        column += 3;
        if (column >= HexLineLimit) {
            out += '\\';
            out += eol;
            out += "  ";
            column = 2;
        }
    }
}

// What follows "name=" in a value line that has `column` characters before it.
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

// A value's line (its continuation lines too), without the last line end.
void AppendValueLine(std::string& out, const TRegValue& value, std::string_view eol) {
    CheckOneLine(value.Name, "A value name");
    const std::size_t lineStart = out.size();
    out += value.Name.empty() ? std::string("@") : Quoted(value.Name);
    out += '=';
    AppendValueData(out, out.size() - lineStart, value, eol);
}

void CheckKeyName(const TRegKey& key) {
    CheckOneLine(key.Name, "A key name");
    if (key.Name.empty())
        throw ERegistryException("A key without a name cannot be written");
    if (!key.Deleted && key.Name.front() == '-')
        throw ERegistryException("The key name \"" + key.Name +
                                 "\" starts with '-' and cannot be written");
}

std::string WriteText(const TRegDocument& document, TRegFormat format) {
    std::string out(format == TRegFormat::Version5 ? HeaderVersion5 : HeaderRegedit4);
    out += "\r\n\r\n";
    for (const TRegKey& key : document.Keys) {
        CheckKeyName(key);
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

bool SameKey(const TRegKey& key, std::string_view name) {
    return SameText(key.Name, name);
}

// Where importing the file takes a value from: the key section and value index of its last
// mention after the key's last deletion (a "name"=- counts as a mention), and the last live
// section of the key.
struct TValueSite {
    std::optional<std::size_t> Key, Value, LastLiveKey;
};

TValueSite LocateValue(const TRegDocument& doc, std::string_view keyName,
                       std::string_view valueName) {
    TValueSite site;
    for (std::size_t k = 0; k < doc.Keys.size(); ++k) {
        const TRegKey& key = doc.Keys[k];
        if (!SameKey(key, keyName))
            continue;
        if (key.Deleted) {
            site = {};
            continue;
        }
        site.LastLiveKey = k;
        for (std::size_t v = 0; v < key.Values.size(); ++v) {
            if (SameText(key.Values[v].Name, valueName)) {
                site.Key = k;
                site.Value = v;
            }
        }
    }
    return site;
}

// ---- Changing one value in place -----------------------------------------------------------

// Bytes [From, To) of a file replaced by Text.
struct TSplice {
    std::uint64_t From = 0, To = 0;
    std::vector<std::uint8_t> Text;
};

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
        AppendValueData(text, (span.Data - span.Begin) / (layout.Wide ? 2 : 1), value, eol);
        text += eol;
    } else {
        splice.From = splice.To = site.LastLiveKey ? layout.Keys[*site.LastLiveKey].End : layout.Size;
        if (splice.From == layout.Size && !layout.EndsWithEol)
            text += eol;
        if (!site.LastLiveKey) {
            CheckKeyName(TRegKey{std::string(keyName), false, {}});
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

// What setting several values of one key changes, in file order; sets them in `doc` too. Values
// that are there are rewritten where they stand; the new ones go together where PlanSplice puts
// a new value, in the order given.
std::vector<TSplice> PlanSplices(const TRegLayout& layout, TRegDocument& doc,
                                 std::string_view keyName, std::span<const TRegValue> values) {
    std::vector<TSplice> splices;
    std::vector<TRegValue> added;
    for (const TRegValue& value : values) {
        if (LocateValue(doc, keyName, value.Name).Key)
            splices.push_back(PlanSplice(layout, doc, keyName, value));
        else
            added.push_back(value);
    }
    if (!added.empty()) {
        // Planned against the document without them, so that all go to one place.
        TRegDocument before = doc;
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
    std::stable_sort(splices.begin(), splices.end(), [](const TSplice& a, const TSplice& b) {
        return a.From != b.From ? a.From < b.From : a.To < b.To;
    });
    return splices;
}

// ---- Files ---------------------------------------------------------------------------------

std::atomic<std::size_t> gFailAfter{0};
std::atomic<bool> gFailArmed{false};
std::function<void()> gBeforeRename; // regfile_testing::BeforeNextRename

std::string ErrorText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

[[noreturn]] void FailSave(const std::string& path, const std::string& why) {
    throw ERegistryException("Cannot save the registry file \"" + path + "\": " + why);
}

[[noreturn]] void FailRead(const std::string& path, const std::string& why) {
    throw ERegistryException("Cannot read the registry file \"" + path + "\": " + why);
}

TByteReader MemoryReader(std::span<const std::uint8_t> bytes) {
    return [bytes](std::uint8_t* buffer, std::size_t size) mutable {
        const std::size_t n = std::min(size, bytes.size());
        if (n > 0)
            std::memcpy(buffer, bytes.data(), n);
        bytes = bytes.subspan(n);
        return n;
    };
}

[[noreturn]] void TooLarge() {
    throw ERegistryException("it is larger than " + std::to_string(RegFileSizeLimit >> 20) +
                             " MB, more than a registry file may hold");
}

// A .reg file open for reading: a regular file of at most RegFileSizeLimit bytes. Opening
// never waits, so that a named pipe or a device is refused at once instead of read forever.
class TReadFile {
public:
    TReadFile() = default;
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;
    ~TReadFile() {
        if (FFd >= 0)
#ifdef _WIN32
            ::_close(FFd);
#else
            ::close(FFd);
#endif
    }

    // False when there is no such file; raises ERegistryException saying why it cannot be read.
    bool Open(const std::string& path) {
#ifdef _WIN32
        std::error_code ec;
        if (fs::is_directory(fs::path(path), ec))
            throw ERegistryException("it is a folder");
        FFd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
        if (FFd < 0) {
            if (errno == ENOENT)
                return false;
            throw ERegistryException(ErrorText(errno));
        }
        struct _stat64 st {};
        if (::_fstat64(FFd, &st) != 0)
            throw ERegistryException(ErrorText(errno));
        if ((st.st_mode & _S_IFMT) != _S_IFREG)
            throw ERegistryException("it is a device, not a file");
#else
        FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return false;
            throw ERegistryException(ErrorText(errno));
        }
        struct stat st {};
        if (::fstat(FFd, &st) != 0)
            throw ERegistryException(ErrorText(errno));
        if (S_ISDIR(st.st_mode))
            throw ERegistryException("it is a folder");
        if (S_ISFIFO(st.st_mode))
            throw ERegistryException("it is a named pipe, not a file");
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            throw ERegistryException("it is a device, not a file");
        if (!S_ISREG(st.st_mode))
            throw ERegistryException("it is not a regular file");
#endif
        FSize = static_cast<std::uint64_t>(st.st_size);
        FIdentity = OpenFileIdentity(FFd);
        if (FSize > RegFileSizeLimit)
            TooLarge();
        return true;
    }

    std::uint64_t Size() const noexcept { return FSize; }
    // The version of the file that was opened.
    const TFileIdentity& Identity() const noexcept { return FIdentity; }

    // The next bytes, at most `room`; 0 at the end. A file grown past the limit is refused.
    std::size_t Read(std::uint8_t* buffer, std::size_t room) {
        const std::size_t n = ReadSome(buffer, room);
        FRead += n;
        if (FRead > RegFileSizeLimit)
            TooLarge();
        return n;
    }

    // Exactly `size` bytes from `offset` on.
    void ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
#ifdef _WIN32
        if (::_lseeki64(FFd, static_cast<__int64>(offset), SEEK_SET) < 0)
            throw ERegistryException(ErrorText(errno));
#endif
        while (size > 0) {
#ifdef _WIN32
            const std::size_t n = ReadSome(buffer, size);
#else
            const ssize_t got = ::pread(FFd, buffer, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw ERegistryException(ErrorText(errno));
            const auto n = static_cast<std::size_t>(got);
#endif
            if (n == 0)
                throw ERegistryException("the file was cut short while it was saved");
            buffer += n;
            size -= n;
            offset += n;
        }
    }

private:
    std::size_t ReadSome(std::uint8_t* buffer, std::size_t room) {
        for (;;) {
#ifdef _WIN32
            const int n = ::_read(FFd, buffer, static_cast<unsigned>(std::min<std::size_t>(room, 1u << 30)));
#else
            const ssize_t n = ::read(FFd, buffer, room);
#endif
            if (n >= 0)
                return static_cast<std::size_t>(n);
            if (errno != EINTR)
                throw ERegistryException(ErrorText(errno));
        }
    }

    int FFd = -1;
    std::uint64_t FSize = 0, FRead = 0;
    TFileIdentity FIdentity;
};

// The document of an open file, and with a layout where its parts are; empty (and false) for
// a file of no bytes.
bool ParseOpenFile(TReadFile& file, TRegDocument& doc, TRegLayout* layout) {
    TLineSource source([&file](std::uint8_t* buffer, std::size_t room) { return file.Read(buffer, room); },
                       static_cast<std::size_t>(file.Size()));
    if (source.Empty())
        return false;
    doc = TParser(source, layout).Parse();
    return true;
}

#ifndef _WIN32
class TFileHandle {
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const noexcept { return FFd; }
    int Release() noexcept { return std::exchange(FFd, -1); }

private:
    int FFd;
};

void WriteAll(int fd, const std::uint8_t* data, std::size_t size,
              std::optional<std::size_t>& limit) {
    while (size > 0) {
        std::size_t chunk = size;
        if (limit) {
            if (*limit == 0) {
                errno = ENOSPC;
                throw std::system_error(errno, std::generic_category());
            }
            chunk = std::min(chunk, *limit);
        }
        const ssize_t n = ::write(fd, data, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        if (limit)
            *limit -= static_cast<std::size_t>(n);
    }
}
#endif

[[noreturn]] void Replaced(const std::string& path) {
    throw ERegistryChanged("The registry file \"" + path + "\" was replaced while it was being saved");
}

#ifndef _WIN32
// Renames temp over target only while target is still the version `expected`: exchanged in
// one step, then the old file checked and, if it is another version, put back. A program that
// takes no lock of ours (a file-sync engine) may replace the file at any moment; a check
// before a plain rename would leave it a moment to slip in.
void RenameIfUnchanged(const std::string& temp, const std::string& target,
                       const TFileIdentity& expected, const std::string& path) {
    if (!expected.Exists) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno == EEXIST)
            Replaced(path);
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        if (FileIdentity(temp) != expected) {
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
            Replaced(path);
        }
        ::unlink(temp.c_str()); // the old version
        return;
    } else if (errno == ENOENT) {
        Replaced(path); // the old file is gone
    }
    if (errno != EINVAL && errno != ENOSYS)
        throw std::system_error(errno, std::generic_category());
    // A file system without the atomic exchange: check, then rename.
    if (FileIdentity(target) != expected)
        Replaced(path);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        throw std::system_error(errno, std::generic_category());
}
#endif

// Takes the bytes of the new file, a piece at a time.
using TSink = std::function<void(const std::uint8_t*, std::size_t)>;

// Replaces the file (the one a link points to, keeping the link) with what `produce` writes:
// a temporary file "<file>.<process>.<counter>.tmp" beside it, flushed and renamed over it.
// With `expected`, the old file is replaced only while it is still that version (no file when
// it did not exist); else the temporary file goes and ERegistryChanged is raised.
void ReplaceFile(const std::string& path, const std::function<void(const TSink&)>& produce,
                 const TFileIdentity* expected = nullptr) {
    std::optional<std::size_t> limit;
    if (gFailArmed.exchange(false))
        limit = gFailAfter.load();

    fs::path target(path);
    std::error_code ec;
    // Replace the file a link points to, and keep the link (also when the file is missing).
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            FailSave(path, "cannot create its folder: " + ec.message());
    }
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const std::string temp = target.string() + "." + std::to_string(GetCurrentProcessId()) + "." +
                             std::to_string(counter++) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        FailSave(path, ErrorText(errno));
    bool ok = true;
    std::string why = "write error";
    try {
        produce([&](const std::uint8_t* data, std::size_t size) {
            std::size_t todo = size;
            if (limit)
                todo = std::min(todo, *limit);
            if (std::fwrite(data, 1, todo, f) != todo || todo != size)
                throw ERegistryException("write error");
            if (limit)
                *limit -= todo;
        });
    } catch (const ERegistryException& e) {
        ok = false;
        why = e.Message();
    }
    ok = std::fflush(f) == 0 && ok;
    ok = ok && _commit(_fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    if (ok && expected && FileIdentity(target.string()) != *expected) {
        std::remove(temp.c_str());
        Replaced(path);
    }
    if (!ok || !MoveFileExA(temp.c_str(), target.string().c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::remove(temp.c_str());
        FailSave(path, ok ? "cannot replace the old file" : why);
    }
#else
    // Windows refuses to replace a read-only file; so does this, also for root, whom
    // access() lets write anything.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        FailSave(path, "it is read-only (no write permission)");
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target.string() + "." + std::to_string(::getpid()) + "." +
               std::to_string(counter++) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            FailSave(path, "cannot create a temporary file: " + ErrorText(errno));
    }
    if (fd < 0)
        FailSave(path, "cannot create a temporary file");
    TFileHandle file(fd);
    try {
        if (exists)
            ::fchmod(file.Get(), old.st_mode & 07777);
        produce([&](const std::uint8_t* data, std::size_t size) {
            WriteAll(file.Get(), data, size, limit);
        });
        if (::fsync(file.Get()) != 0)
            throw std::system_error(errno, std::generic_category());
        if (::close(file.Release()) != 0)
            throw std::system_error(errno, std::generic_category());
        if (expected && gBeforeRename)
            std::exchange(gBeforeRename, nullptr)();
        if (expected)
            RenameIfUnchanged(temp, target.string(), *expected, path);
        else if (::rename(temp.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& e) {
        ::unlink(temp.c_str());
        FailSave(path, e.code().message());
    } catch (const ERegistryChanged&) {
        ::unlink(temp.c_str());
        throw;
    } catch (const ERegistryException& e) {
        ::unlink(temp.c_str());
        FailSave(path, e.Message());
    }
    // Make the rename itself durable; the new content is already safe, so this is best effort.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

} // namespace

// ---- Document --------------------------------------------------------------------------------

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

TRegDocument ParseRegFile(std::span<const std::uint8_t> bytes) {
    TLineSource source(MemoryReader(bytes), bytes.size());
    return TParser(source).Parse();
}

std::vector<std::uint8_t> WriteRegFile(const TRegDocument& document, TRegFormat format) {
    const std::string text = WriteText(document, format);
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

std::vector<std::uint8_t> SetRegFileValue(std::span<const std::uint8_t> file,
                                          std::string_view keyName, const TRegValue& value) {
    return SetRegFileValues(file, keyName, std::span<const TRegValue>(&value, 1));
}

std::vector<std::uint8_t> SetRegFileValues(std::span<const std::uint8_t> file,
                                           std::string_view keyName,
                                           std::span<const TRegValue> values) {
    TRegDocument doc;
    if (file.empty()) {
        for (const TRegValue& value : values)
            doc.SetValue(keyName, value);
        return WriteRegFile(doc, TRegFormat::Version5);
    }
    TLineSource source(MemoryReader(file), file.size());
    TRegLayout layout;
    doc = TParser(source, &layout).Parse();
    std::vector<std::uint8_t> out;
    std::uint64_t at = 0;
    for (const TSplice& splice : PlanSplices(layout, doc, keyName, values)) {
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(splice.From));
        out.insert(out.end(), splice.Text.begin(), splice.Text.end());
        at = splice.To;
    }
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    return out;
}

TRegDocument LoadRegFile(const std::string& path, TFileIdentity* identity) {
    TRegDocument doc;
    try {
        TReadFile file;
        const bool exists = file.Open(path);
        if (identity)
            *identity = exists ? file.Identity() : TFileIdentity{};
        if (exists)
            ParseOpenFile(file, doc, nullptr);
    } catch (const ERegistryException& e) {
        FailRead(path, e.Message());
    }
    return doc;
}

std::vector<std::uint8_t> ReadRegFileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    try {
        TReadFile file;
        if (!file.Open(path))
            return bytes;
        bytes.resize(static_cast<std::size_t>(file.Size()));
        std::size_t used = 0;
        for (;;) {
            if (used == bytes.size())
                bytes.resize(std::max<std::size_t>(2 * bytes.size(), 1 << 16));
            const std::size_t n = file.Read(bytes.data() + used, bytes.size() - used);
            if (n == 0)
                break;
            used += n;
        }
        bytes.resize(used);
    } catch (const ERegistryException& e) {
        FailRead(path, e.Message());
    }
    return bytes;
}

void SaveRegFile(const std::string& path, const TRegDocument& document) {
    const std::vector<std::uint8_t> bytes = WriteRegFile(document, document.Format);
    ReplaceFile(path, [&](const TSink& write) { write(bytes.data(), bytes.size()); });
}

TRegDocument SaveRegFileValue(const std::string& path, std::string_view keyName,
                              const TRegValue& value) {
    return SaveRegFileValues(path, keyName, std::span<const TRegValue>(&value, 1));
}

TRegDocument SaveRegFileValues(const std::string& path, std::string_view keyName,
                               std::span<const TRegValue> values, const TFileIdentity* expected) {
    TReadFile file;
    TRegDocument doc;
    TRegLayout layout;
    bool parsed = false;
    bool exists = false;
    try {
        exists = file.Open(path);
        parsed = exists && ParseOpenFile(file, doc, &layout);
    } catch (const ERegistryException& e) {
        FailRead(path, e.Message());
    }
    if (expected && (exists ? file.Identity() : TFileIdentity{}) != *expected)
        Replaced(path);
    if (!parsed) {
        for (const TRegValue& value : values)
            doc.SetValue(keyName, value);
        const std::vector<std::uint8_t> bytes = WriteRegFile(doc, doc.Format);
        ReplaceFile(path, [&](const TSink& write) { write(bytes.data(), bytes.size()); }, expected);
        return doc;
    }
    const std::vector<TSplice> splices = PlanSplices(layout, doc, keyName, values);
    // The bytes around the changes come from the file as it was read, a piece at a time.
    ReplaceFile(
        path,
        [&](const TSink& write) {
            std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(layout.Size, 1 << 18));
            const auto copy = [&](std::uint64_t from, std::uint64_t to) {
                while (from < to) {
                    const auto n = static_cast<std::size_t>(
                        std::min<std::uint64_t>(to - from, buffer.size()));
                    file.ReadAt(from, buffer.data(), n);
                    write(buffer.data(), n);
                    from += n;
                }
            };
            std::uint64_t at = 0;
            for (const TSplice& splice : splices) {
                copy(at, splice.From);
                write(splice.Text.data(), splice.Text.size());
                at = splice.To;
            }
            copy(at, layout.Size);
        },
        expected);
    return doc;
}

std::optional<std::string_view> TempFileTarget(std::string_view name) {
    constexpr std::string_view Tmp = ".tmp";
    if (name.size() <= Tmp.size() || name.substr(name.size() - Tmp.size()) != Tmp)
        return std::nullopt;
    name.remove_suffix(Tmp.size());
    for (int part = 0; part < 2; ++part) { // the counter, then the process
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot + 1 == name.size() ||
            name.find_first_not_of("0123456789", dot + 1) != std::string_view::npos)
            return std::nullopt;
        name = name.substr(0, dot);
    }
    return name;
}

void RemoveLeftoverTempFiles(const std::string& path) {
    const fs::path target(path);
    const std::string name = target.filename().string();
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (TempFileTarget(it->path().filename().string()) == std::string_view(name) &&
            it->symlink_status(ignored).type() == fs::file_type::regular)
            fs::remove(it->path(), ignored);
    }
}

namespace regfile_testing {
void ReadInPiecesOf(std::size_t bytes) {
    gReadPiece = bytes;
}

void BeforeNextRename(std::function<void()> action) {
    gBeforeRename = std::move(action);
}
void FailNextWriteAfter(std::size_t bytes) {
    gFailAfter = bytes;
    gFailArmed = true;
}
} // namespace regfile_testing
