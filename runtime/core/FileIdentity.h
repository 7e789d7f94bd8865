// Which version of a file is in place. A save merges against the file it read; when another
// program that takes no lock of ours (a file-sync engine) replaces the file meanwhile, the
// identity changes and the save merges again instead of overwriting what arrived.
#pragma once

#include <cstdint>
#include <string>

struct TFileIdentity {
    bool Exists = false;
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t ModifiedNs = 0; // last modification, in nanoseconds of the file system's clock
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at path (a link followed); Exists is false when there is none.
TFileIdentity FileIdentity(const std::string& path);
// The identity of an open file descriptor (of a file that exists).
TFileIdentity OpenFileIdentity(int fd);
