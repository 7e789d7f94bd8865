/*
 * Builds a TFileIdentity from a stat of a path or of an open descriptor. If the stat fails, the
 * result is the default identity with Exists false and zero fields, so two missing files compare
 * equal.
 */
#include "FileIdentity.h"

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#endif

namespace {

#ifdef _WIN32
using TStat = struct _stat64;
int StatPath(const std::string& path, TStat& st) { return ::_stat64(path.c_str(), &st); }
int StatFd(int fd, TStat& st) { return ::_fstat64(fd, &st); }
// Windows gives whole seconds here, so 5 s becomes 5000000000. Two writes within the same second
// match unless their size or inode differs.
std::int64_t ModifiedNs(const TStat& st) { return static_cast<std::int64_t>(st.st_mtime) * 1000000000; }
#else
using TStat = struct stat;
int StatPath(const std::string& path, TStat& st) { return ::stat(path.c_str(), &st); }
int StatFd(int fd, TStat& st) { return ::fstat(fd, &st); }
// The full nanosecond timestamp, so a rewrite that keeps the same size is still noticed.
std::int64_t ModifiedNs(const TStat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
#endif

TFileIdentity Identity(const TStat& st) {
    TFileIdentity id;
    id.Exists = true;
    id.Device = static_cast<std::uint64_t>(st.st_dev);
    id.Inode = static_cast<std::uint64_t>(st.st_ino);
    id.Size = static_cast<std::uint64_t>(st.st_size);
    id.ModifiedNs = ModifiedNs(st);
    return id;
}

} // namespace

TFileIdentity FileIdentity(const std::string& path) {
    TStat st{};
    return StatPath(path, st) == 0 ? Identity(st) : TFileIdentity{};
}

TFileIdentity OpenFileIdentity(int fd) {
    TStat st{};
    return StatFd(fd, st) == 0 ? Identity(st) : TFileIdentity{};
}
