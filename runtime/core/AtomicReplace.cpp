/*
 * Saves a file by having a producer write the new bytes into a fresh temporary file beside the
 * target, flushing that file to disk and renaming it over the target, so a reader finds either the
 * whole old file or the whole new one. A symbolic link is followed to the file it names, so the
 * link itself stays. Given an expected identity, the rename happens only while the target is still
 * that version; otherwise the temporary file is removed and ERegistryChanged is raised. Failures
 * to create, write or rename are reported as ERegistryException naming the path. The
 * regfile_testing hooks arm one failing write or one action before a checked rename, and the next
 * save that uses each one clears it.
 */
#include "AtomicReplace.h"

#include "Exception.h"
#include "RegFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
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

namespace regfile {

namespace {

// The byte budget for the armed save. It is read only when gFailArmed is set, and the first
// AtomicReplace that sees gFailArmed clears it, so each arming affects one save.
std::atomic<std::size_t> gFailAfter{0};
std::atomic<bool> gFailArmed{false};
// Run once and then cleared, on the non-Windows path, by a save given an expected identity, just
// before the checked rename. This lets a test replace the file in exactly that window.
std::function<void()> gBeforeRename; // regfile_testing::BeforeNextRename

// Every save error reaches the caller as this one message form, with the path and the reason.
[[noreturn]] void FailSave(const std::string& path, const std::string& why) {
    throw ERegistryException("Cannot save the registry file \"" + path + "\": " + why);
}

#ifndef _WIN32
// Owns one descriptor and closes it on destruction, so an exception thrown mid-save does not leak
// it. It cannot be copied, so only one owner ever closes it.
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
    // Hands the descriptor over and leaves -1, so the destructor skips it after an explicit close.
    int Release() noexcept { return std::exchange(FFd, -1); }

private:
    int FFd;
};

// Loops because write may take fewer bytes than asked, and retries on EINTR. The limit is the
// save's shared budget: with 10 bytes left and 25 to write, 10 are written, the budget reaches 0,
// and the next pass fails with ENOSPC.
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

#ifndef _WIN32
// Renames temp over target only while target is still the version `expected`: exchanged in
// one step, then the old file checked and, if it is another version, put back. A program that
// takes no lock of ours (a file-sync engine) may replace the file at any moment; a check
// before a plain rename would leave it a moment to slip in.
void RenameIfUnchanged(const std::string& temp, const std::string& target,
                       const TFileIdentity& expected, const std::string& path) {
    // The save read no file. RENAME_NOREPLACE fails with EEXIST if one has appeared since, which
    // means the file was replaced. Other errors fall through to the errno check below.
    if (!expected.Exists) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno == EEXIST)
            Replaced(path);
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) ==
               0) {
        // After the exchange, temp names the file that was in place, so its identity is compared.
        // On a mismatch the files are swapped back and Replaced throws, skipping the unlink. The
        // caller's ERegistryChanged handler then removes temp, which again holds the new bytes.
        if (FileIdentity(temp) != expected) {
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
            Replaced(path);
        }
        ::unlink(temp.c_str()); // the old version
        return;
    } else if (errno == ENOENT) {
        // The exchange found no target, although the save read one.
        Replaced(path); // the old file is gone
    }
    // EINVAL or ENOSYS means the flags or the call are not supported here. Only then does the code
    // fall back to checking and renaming.
    if (errno != EINVAL && errno != ENOSYS)
        throw std::system_error(errno, std::generic_category());
    // A file system without the atomic exchange: check, then rename.
    if (FileIdentity(target) != expected)
        Replaced(path);
    // This fallback leaves a gap between the identity check and the rename.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        throw std::system_error(errno, std::generic_category());
}
#endif

} // namespace

// Uses the generic category, so the text is the C library's message for that errno.
std::string ErrorText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

[[noreturn]] void Replaced(const std::string& path) {
    throw ERegistryChanged("The registry file \"" + path +
                           "\" was replaced while it was being saved");
}

void AtomicReplace(const std::string& path, const std::function<void(const TSink&)>& produce,
                   const TFileIdentity* expected) {
    std::optional<std::size_t> limit;
    // The exchange makes an arming one-shot. The limit is local, so all sink calls of this one
    // save draw on the same budget.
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
    // A dangling link or a new path may name a folder that does not exist yet.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            FailSave(path, "cannot create its folder: " + ec.message());
    }
    // Shared by every save in the process, so two saves from one process never pick the same name;
    // the process id keeps different processes apart.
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
        // With a limit, only the allowed part is written. Any shortfall throws, so an armed
        // failure looks like a full disk.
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
    // All three steps run in order even after a failure, and fclose always runs, so the handle is
    // closed whatever happened.
    ok = std::fflush(f) == 0 && ok;
    ok = ok && _commit(_fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    // The check and the move are separate steps here, so the expected version is compared just
    // before the move.
    if (ok && expected && FileIdentity(target.string()) != *expected) {
        std::remove(temp.c_str());
        Replaced(path);
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
    if (!ok || !MoveFileExA(temp.c_str(), target.string().c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::remove(temp.c_str());
        FailSave(path, ok ? "cannot replace the old file" : why);
    }
#else
    // Windows refuses to replace a read-only file; so does this, also for root, whom
    // access() lets write anything.
    struct stat old {};
    // A mode without any write bit is refused even when access() would allow it. access() also
    // catches a file that the user cannot write but others can.
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0))
        FailSave(path, "it is read-only (no write permission)");
    std::string temp;
    int fd = -1;
    // O_EXCL makes sure the file is new and belongs to no other save. On EEXIST the next counter
    // value is tried, up to 100 times; any other error stops at once.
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
        // The new file takes the old one's permission bits, including the setuid, setgid and
        // sticky bits, so the rename does not change them.
        if (exists)
            ::fchmod(file.Get(), old.st_mode & 07777);
        produce([&](const std::uint8_t* data, std::size_t size) {
            WriteAll(file.Get(), data, size, limit);
        });
        // The data is on disk before the name points to it, so a crash after the rename cannot
        // leave a truncated file under that name.
        if (::fsync(file.Get()) != 0)
            throw std::system_error(errno, std::generic_category());
        // Release before close, so the destructor does not close the descriptor a second time and
        // a close error can still be reported.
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
        // File-system errors, including the ENOSPC of an armed limit, become a save error that
        // carries the system's text.
        FailSave(path, e.code().message());
    } catch (const ERegistryChanged&) {
        ::unlink(temp.c_str());
        // Rethrown unchanged so the caller can read the file again and merge. ERegistryChanged
        // derives from ERegistryException, so this handler must come before that one.
        throw;
    } catch (const ERegistryException& e) {
        ::unlink(temp.c_str());
        // A refusal thrown by the producer is rewrapped with the path.
        FailSave(path, e.Message());
    }
    // Make the rename itself durable; the new content is already safe, so this is best effort.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // The rename changes the folder, so syncing the folder makes the new name last.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
}

} // namespace regfile

// Gives back the file name that a temporary name belongs to, or nothing. For example,
// "r.reg.4711.3.tmp" drops ".tmp", then "3" and "4711", and leaves "r.reg". Each of the two parts
// must be one or more digits.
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

// Removes regular files in the target's folder whose names map back to the target's name, from any
// process. Links and folders are skipped, and errors are ignored.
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
// Stores the action used by the next save that makes a checked rename; it replaces any action
// already stored.
void BeforeNextRename(std::function<void()> action) {
    regfile::gBeforeRename = std::move(action);
}

// Makes the next save fail once it has written `bytes` bytes; 0 fails at its first write.
void FailNextWriteAfter(std::size_t bytes) {
    regfile::gFailAfter = bytes;
    regfile::gFailArmed = true;
}
} // namespace regfile_testing
