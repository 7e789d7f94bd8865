// Reading and saving .reg files: the file reads behind the parser, and the saves that go
// through the writer or change values in place, each replacing the file atomically.
#include "RegFile.h"

#include "AtomicReplace.h"
#include "Exception.h"
#include "FileIdentity.h"
#include "LineSource.h"
#include "RegParser.h"
#include "RegSplice.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using regfile::ErrorText;
using regfile::Replaced;
using regfile::TRegLayout;
using regfile::TSink;
using regfile::TSplice;

// Adds the path to a reason from TReadFile or the parser; every read below rethrows its errors
// through here.
[[noreturn]] void FailRead(const std::string& path, const std::string& why) {
    throw ERegistryException("Cannot read the registry file \"" + path + "\": " + why);
}

// The limit is shown in megabytes: RegFileSizeLimit >> 20 gives 64. The path is left out because
// FailRead adds it.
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
    // The descriptor stays open for the object's life, so ReadAt during a save reads the same open
    // file that was parsed.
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
        // A folder is checked first so that it is reported as a folder; errors from this check are
        // ignored and left to _open.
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
        // Anything but a regular file, such as a device, is refused here before any read.
        if ((st.st_mode & _S_IFMT) != _S_IFREG)
            throw ERegistryException("it is a device, not a file");
#else
        // O_NONBLOCK makes opening a named pipe return at once instead of waiting for a writer, so
        // the S_ISFIFO check can refuse it.
        FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (FFd < 0) {
            // ENOTDIR, where a part of the path is a file, counts as no file, just like ENOENT.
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

    std::uint64_t Size() const noexcept {
        return FSize;
    }
    // The version of the file that was opened.
    const TFileIdentity& Identity() const noexcept {
        return FIdentity;
    }

    // The next bytes, at most `room`; 0 at the end. A file grown past the limit is refused.
    std::size_t Read(std::uint8_t* buffer, std::size_t room) {
        // FRead counts every byte handed out, so a file that grows past the limit after fstat is
        // still stopped.
        const std::size_t n = ReadSome(buffer, room);
        FRead += n;
        if (FRead > RegFileSizeLimit)
            TooLarge();
        return n;
    }

    // Exactly `size` bytes from `offset` on.
    void ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
#ifdef _WIN32
        // Without pread, the position is set once and the loop reads on from it; this moves the
        // position that Read also uses.
        if (::_lseeki64(FFd, static_cast<__int64>(offset), SEEK_SET) < 0)
            throw ERegistryException(ErrorText(errno));
#endif
        while (size > 0) {
#ifdef _WIN32
            const std::size_t n = ReadSome(buffer, size);
#else
            // pread leaves the file position alone and is retried on EINTR; a short read only
            // advances the offset and loops.
            const ssize_t got = ::pread(FFd, buffer, size, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw ERegistryException(ErrorText(errno));
            const auto n = static_cast<std::size_t>(got);
#endif
            // Zero bytes before `size` is met means the file became shorter than the layout the
            // save was planned from.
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
            const int n =
                ::_read(FFd, buffer, static_cast<unsigned>(std::min<std::size_t>(room, 1u << 30)));
#else
            const ssize_t n = ::read(FFd, buffer, room);
#endif
            // Zero is returned as the end of the file; only EINTR is retried, and other errors
            // raise with their text.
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
    // Reads go through file.Read, so the size limit is enforced while parsing too.
    regfile::TLineSource source(
        [&file](std::uint8_t* buffer, std::size_t room) { return file.Read(buffer, room); },
        static_cast<std::size_t>(file.Size()));
    // An empty file leaves `doc` untouched and reports false, so callers treat it like a missing
    // one.
    if (source.Empty())
        return false;
    doc = regfile::ParseLines(source, layout);
    return true;
}

} // namespace

TRegDocument LoadRegFile(const std::string& path, TFileIdentity* identity) {
    TRegDocument doc;
    try {
        TReadFile file;
        const bool exists = file.Open(path);
        // A missing file is recorded as a default identity, which SaveRegFileValues compares when
        // a save expects that version.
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
        // Starts at the fstat size, so a file read whole fits in one buffer; the loop still reads
        // until Read returns 0.
        bytes.resize(static_cast<std::size_t>(file.Size()));
        std::size_t used = 0;
        for (;;) {
            // When full, the buffer doubles, to at least 64 KiB. A 100-byte file fills it, it
            // grows to 200, the next Read gives 0, and it is cut back to 100. An empty file grows
            // it to 65536 and is cut to 0.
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
    regfile::AtomicReplace(path, [&](const TSink& write) { write(bytes.data(), bytes.size()); });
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
        // The file stays open after the try, because the splice path below copies the unchanged
        // bytes from this same descriptor.
        exists = file.Open(path);
        parsed = exists && ParseOpenFile(file, doc, &layout);
    } catch (const ERegistryException& e) {
        FailRead(path, e.Message());
    }
    // With `expected`, a missing file counts as a default identity. Any difference, including a
    // file that appeared or vanished, raises through Replaced before anything is written.
    if (expected && (exists ? file.Identity() : TFileIdentity{}) != *expected)
        Replaced(path);
    // A missing or empty file has no bytes to keep, so the document is built from the values alone
    // and written whole, in the default Version5 format.
    if (!parsed) {
        for (const TRegValue& value : values)
            doc.SetValue(keyName, value);
        const std::vector<std::uint8_t> bytes = WriteRegFile(doc, doc.Format);
        regfile::AtomicReplace(
            path, [&](const TSink& write) { write(bytes.data(), bytes.size()); }, expected);
        return doc;
    }
    // Also sets the values in `doc`, so the returned document matches what is written; the splices
    // come sorted by From.
    const std::vector<TSplice> splices = regfile::PlanSplices(layout, doc, keyName, values);
    // The bytes around the changes come from the file as it was read, a piece at a time.
    regfile::AtomicReplace(
        path,
        [&](const TSink& write) {
            // One buffer serves every copy: 256 KiB, or the file's size if that is smaller.
            std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(layout.Size, 1 << 18));
            const auto copy = [&](std::uint64_t from, std::uint64_t to) {
                while (from < to) {
                    const auto n =
                        static_cast<std::size_t>(std::min<std::uint64_t>(to - from, buffer.size()));
                    file.ReadAt(from, buffer.data(), n);
                    write(buffer.data(), n);
                    from += n;
                }
            };
            std::uint64_t at = 0;
            for (const TSplice& splice : splices) {
                // Each splice keeps the bytes before its From and writes its text in place of
                // [From, To); copying then resumes at To.
                copy(at, splice.From);
                write(splice.Text.data(), splice.Text.size());
                at = splice.To;
            }
            // The rest after the last splice, up to the size the parser consumed.
            copy(at, layout.Size);
        },
        expected);
    return doc;
}
