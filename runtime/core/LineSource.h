// The lines of a .reg file, one at a time, from bytes read in chunks: a large file is never
// held whole, neither as bytes nor as text. Part of the .reg file modules behind RegFile.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace regfile {

// Where the bytes of a .reg file come from: fills the buffer, returns how many bytes it put
// there, 0 at the end.
using TByteReader = std::function<std::size_t(std::uint8_t*, std::size_t)>;

// Reads the bytes from memory; they must outlive the reader.
TByteReader MemoryReader(std::span<const std::uint8_t> bytes);

// The first bytes tell the encoding, as the registry editor does: UTF-16LE with or without a
// byte-order mark, else 8-bit text.
class TLineSource {
public:
    TLineSource(TByteReader read, std::size_t size);

    bool Wide() const noexcept { return FUnit == 2; }
    // True when the source gave no byte at all.
    bool Empty() const noexcept { return FConsumed == 0; }
    // The number of the current line, counted from 1; past the end, one more than the last.
    std::size_t LineNo() const noexcept { return FLineNo; }
    // At most this many bytes follow the current line.
    std::size_t Ahead() const noexcept {
        return (FSize > FConsumed ? FSize - FConsumed : 0) + (FEnd - FBegin);
    }

    // Moves to the next line; false at the end of the text. Raises ERegFileParseError on a
    // UTF-16 text that ends in half a character.
    bool Next();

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
    std::string_view Text(std::size_t from = 0);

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

    std::size_t FindUnit(TNextUnit& next, std::uint8_t c, std::size_t limit);
    // The first CR or LF unit in [FScan, limit), which holds whole units only. Each kind is
    // remembered apart, so a text with only one kind of line end is still searched once.
    std::size_t FindLineEnd(std::size_t limit) {
        return std::min(FindUnit(FNextCR, '\r', limit), FindUnit(FNextLF, '\n', limit));
    }
    bool Take(std::size_t end, std::size_t next);
    // Reads more bytes; false at the end.
    bool Fill();
    // Keeps the unread part, moved to the front, and reads more after it.
    void Refill();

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

} // namespace regfile
