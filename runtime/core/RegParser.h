// The .reg file parser, and where the parts of a parsed file are. Part of the .reg file
// modules behind RegFile.h.
#pragma once

#include "LineSource.h"
#include "RegFile.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace regfile {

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
    bool Wide = false;             // UTF-16LE
    std::string_view Eol = "\r\n"; // the header's line end, used for lines written
    std::vector<TKeySpan> Keys;
    std::uint64_t Size = 0;
    bool EndsWithEol = false; // the last line has a line end
    bool EndsBlank = false;   // the last line is blank
};

// The document the lines spell; with a layout, also where each key and value is. Raises
// ERegFileParseError naming the line on anything it cannot read.
TRegDocument ParseLines(TLineSource& source, TRegLayout* layout = nullptr);

} // namespace regfile
