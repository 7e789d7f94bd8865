/*
 * Splits a byte stream, fetched through a TByteReader, into lines ended by LF, CR or CRLF. The
 * constructor inspects the first bytes to choose a unit of one byte (UTF-8 or plain bytes) or two
 * (UTF-16LE). Next finds each line end, reading more when needed, and records the line's bounds,
 * file offsets and terminator; Text decodes the current line to UTF-8. FBegin, FScan and FEnd
 * index the buffer, and Refill moves them down together with the cached CR and LF positions.
 */
#include "LineSource.h"

#include "Exception.h"
#include "RegFile.h"
#include "Utf8.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace regfile {

namespace {

// 0 means no cap. Otherwise each read is capped at this many bytes, so tests can split input at
// any point.
std::atomic<std::size_t> gReadPiece{0}; // see regfile_testing::ReadInPiecesOf

std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

// Each call copies up to `size` bytes from the front and drops them. A return of 0 means the end.
// The span is captured as a view, so the bytes must outlive the reader.
TByteReader MemoryReader(std::span<const std::uint8_t> bytes) {
    return [bytes](std::uint8_t* buffer, std::size_t size) mutable {
        const std::size_t n = std::min(size, bytes.size());
        if (n > 0)
            std::memcpy(buffer, bytes.data(), n);
        bytes = bytes.subspan(n);
        return n;
    };
}

TLineSource::TLineSource(TByteReader read, std::size_t size) : FRead(std::move(read)), FSize(size) {
    FBuf.resize(Chunk);
    // Reads until at least three bytes are loaded or the input ends, so the byte-order mark can be
    // checked.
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

bool TLineSource::Next() {
    for (;;) {
        // Only complete units are examined. For example, FBegin 2, FEnd 9 and a unit of 2 give 8.
        const std::size_t whole = FEnd - (FEnd - FBegin) % FUnit; // complete units only
        const std::size_t end = FindLineEnd(whole);
        if (end != NoEnd) {
            const bool cr = FBuf[end] == '\r';
            // A CR at the edge of the loaded data needs the next unit, so a CRLF split across two
            // reads is not counted as two line ends.
            if (cr && end + FUnit >= whole && !FEof) { // is an LF next?
                Refill();
                continue;
            }
            std::size_t next = end + FUnit;
            if (cr && next + FUnit <= whole && IsUnit(next, '\n'))
                next += FUnit;
            return Take(end, next);
        }
        // No line end was found. Everything up to `whole` is marked as searched, and more is read.
        if (!FEof) {
            FScan = whole;
            Refill();
            continue;
        }
        // FAtEnd keeps the line number from growing on repeated calls past the end; it ends one
        // past the last line.
        if (FBegin == FEnd) {
            if (!FAtEnd)
                ++FLineNo;
            FAtEnd = true;
            return false;
        }
        // Only an odd trailing byte of UTF-16 can make these differ.
        if (whole != FEnd) {
            ++FLineNo;
            throw ERegFileParseError(FLineNo, "the UTF-16 text ends in half a character");
        }
        // The last line has no terminator, so its FEol is empty.
        return Take(FEnd, FEnd);
    }
}

std::string_view TLineSource::Text(std::size_t from) {
    const std::span<const std::uint8_t> raw = Raw().subspan(from);
    if (Wide()) {
        DecodeUtf16(raw, FText);
    } else {
        // UTF-8 sequences hold no line ends, so a line decodes as it would in the whole.
        FText = Utf8FromBytes(AsText(raw));
    }
    return FText;
}

// A cached hit still at or past FScan is reused. Otherwise the search starts at the later of FScan
// and SearchedTo, so no byte is scanned twice. A miss records `limit` as searched.
std::size_t TLineSource::FindUnit(TNextUnit& next, std::uint8_t c, std::size_t limit) {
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

bool TLineSource::Take(std::size_t end, std::size_t next) {
    // FConsumed counts every byte read and FEnd those still buffered. With 100 read and 40
    // buffered, FBuf[0] is at file offset 60.
    const std::uint64_t base = FConsumed - FEnd; // the file offset of FBuf[0]
    FLineStart = base + FBegin;
    FLineNext = base + next;
    // A gap of more than one unit between the end and the next line means a CR followed by an LF.
    FEol = end == next          ? std::string_view()
           : FBuf[end] == '\n'  ? std::string_view("\n")
           : next - end > FUnit ? std::string_view("\r\n")
                                : std::string_view("\r");
    FLine = FBegin;
    FLineEnd = end;
    FBegin = FScan = next;
    ++FLineNo;
    return true;
}

bool TLineSource::Fill() {
    // The buffer doubles when full, so a line longer than the buffer still fits whole.
    if (FEnd == FBuf.size())
        FBuf.resize(2 * FBuf.size()); // a line longer than the buffer
    std::size_t room = FBuf.size() - FEnd;
    if (const std::size_t piece = gReadPiece.load(); piece > 0)
        room = std::min(room, piece);
    const std::size_t n = FRead(FBuf.data() + FEnd, room);
    FEnd += n;
    FConsumed += n;
    // A read that returns nothing counts as the end of input.
    FEof = n == 0;
    return n != 0;
}

// Moves the unread bytes to the front so there is room to read. Cached positions move down with
// them, and a cached hit before FBegin is dropped.
void TLineSource::Refill() {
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

} // namespace regfile

namespace regfile_testing {
void ReadInPiecesOf(std::size_t bytes) {
    regfile::gReadPiece = bytes;
}
} // namespace regfile_testing
