// Replacing a file atomically, through a temporary file beside it, only while it is the
// version a save read when told so. Part of the .reg file modules behind RegFile.h.
#pragma once

#include "FileIdentity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace regfile {

// The text of an errno value.
std::string ErrorText(int err);

// Raises ERegistryChanged: the file at `path` was replaced while it was being saved.
[[noreturn]] void Replaced(const std::string& path);

// Takes the bytes of the new file, a piece at a time.
using TSink = std::function<void(const std::uint8_t*, std::size_t)>;

// Replaces the file (the one a link points to, keeping the link) with what `produce` writes:
// a temporary file "<file>.<process>.<counter>.tmp" beside it, flushed and renamed over it.
// With `expected`, the old file is replaced only while it is still that version (no file when
// it did not exist); else the temporary file goes and ERegistryChanged is raised. Raises
// ERegistryException naming the file when it cannot be saved.
void AtomicReplace(const std::string& path, const std::function<void(const TSink&)>& produce,
                   const TFileIdentity* expected = nullptr);

} // namespace regfile
