#include "Registry.h"

#include "Exception.h"
#include "Paths.h"
#include "RegFile.h"
#include "RegistryLock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::mutex gFileMutex;
std::string gFileOverride;
std::string gRootOverride;
std::chrono::milliseconds gGapWait = DefaultRegistryGapWait;
std::set<std::string> gSeenFiles; // registry files (as named) this process has read

std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string InvalidDataType(const std::string& name) {
    return "Invalid data type for '" + name + "'";
}

std::string DefaultRegistryFile() {
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = HomeFolder() + "/.config";
    return config + "/Quarvel/HKEY_CURRENT_USER.reg";
}

} // namespace

std::string RegistryFile() {
    {
        std::lock_guard lock(gFileMutex);
        if (!gFileOverride.empty())
            return gFileOverride;
    }
    if (std::string file = Environment("QUARVEL_REGISTRY"); !file.empty())
        return file;
    return DefaultRegistryFile();
}

std::string RegistryFileToName() {
#ifdef _WIN32
    return {};
#else
    const auto whole = [](const std::string& file) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(file, error);
        return (error ? std::filesystem::path(file) : path).lexically_normal();
    };
    const std::filesystem::path used = whole(RegistryFile());
    return used == whole(DefaultRegistryFile()) ? std::string() : used.string();
#endif
}

std::string ResolvedRegistryFile() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path = fs::absolute(RegistryFile(), ec);
    if (ec)
        path = RegistryFile();
    // weakly_canonical stops at a link to a file that is not there yet: follow those by hand.
    for (int hops = 0; hops < 40; ++hops) {
        if (fs::path resolved = fs::weakly_canonical(path, ec); !ec)
            path = std::move(resolved);
        if (!fs::is_symlink(path, ec))
            break;
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.lexically_normal().string();
}

bool IsRegistryFile(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return SameFile(path, RegistryFile());
#endif
}

bool IsConflictCopyName(std::string_view name, std::string_view file) {
    // The extension as the engine takes it: from the last dot, also when the name starts there.
    const std::size_t dot = file.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? file : file.substr(0, dot);
    const std::string_view ext = stem.size() == file.size() ? std::string_view() : file.substr(dot);
    constexpr std::string_view Marker = ".sync-conflict-";
    if (name.size() <= stem.size() + Marker.size() + ext.size() || name.substr(0, stem.size()) != stem ||
        name.substr(stem.size(), Marker.size()) != Marker ||
        name.substr(name.size() - ext.size()) != ext)
        return false;
    // YYYYMMDD-HHMMSS-DEVICE, then the end or the marker of a copy of a copy.
    const std::string_view rest = name.substr(stem.size() + Marker.size());
    const auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(rest.begin() + static_cast<std::ptrdiff_t>(from),
                           rest.begin() + static_cast<std::ptrdiff_t>(from + count),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (rest.size() < 17 + ext.size() || !digits(0, 8) || rest[8] != '-' || !digits(9, 6) ||
        rest[15] != '-')
        return false;
    const std::string_view device = rest.substr(16, rest.size() - 16 - ext.size());
    const std::size_t end = std::min(device.find('.'), device.size());
    return end > 0 && std::all_of(device.begin(), device.begin() + static_cast<std::ptrdiff_t>(end),
                                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::vector<std::string> RegistryConflictCopies() {
    std::vector<std::string> copies;
#ifndef _WIN32
    namespace fs = std::filesystem;
    const fs::path file = ResolvedRegistryFile();
    const std::string name = file.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (IsConflictCopyName(it->path().filename().string(), name) && it->is_regular_file(ignored))
            copies.push_back(it->path().string());
    }
    std::sort(copies.begin(), copies.end());
#endif
    return copies;
}

void SetRegistryGapWait(std::chrono::milliseconds wait) {
    std::lock_guard lock(gFileMutex);
    gGapWait = wait;
}

namespace {

#ifndef _WIN32
// Whether the registry file existed before: this process read it, or a save left its lock
// file or backups. Such a file that is missing is most likely being replaced.
bool Existed(const std::string& file) {
    {
        std::lock_guard lock(gFileMutex);
        if (gSeenFiles.count(file))
            return true;
    }
    std::error_code ec;
    return std::filesystem::exists(ResolvedRegistryFile() + ".lock", ec) ||
           std::filesystem::exists(DefaultBackupFolder(), ec);
}

// Reads the registry file. A file-sync engine replaces a file by deleting it and renaming its
// new copy in a moment later: a file that existed and is missing is waited for, for up to
// RegistryGapWait, rather than read as holding nothing.
TRegDocument LoadRegistryDocument(const std::string& file, TFileIdentity& identity) {
    TRegDocument document = LoadRegFile(file, &identity);
    if (!identity.Exists && Existed(file)) {
        std::chrono::milliseconds wait;
        {
            std::lock_guard lock(gFileMutex);
            wait = gGapWait;
        }
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!identity.Exists && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            document = LoadRegFile(file, &identity);
        }
    }
    if (identity.Exists) {
        std::lock_guard lock(gFileMutex);
        gSeenFiles.insert(file);
    }
    return document;
}
#endif

// A key path without leading or trailing '\'.
std::string Trimmed(const std::string& keyPath) {
    std::size_t first = 0, last = keyPath.size();
    while (first < last && keyPath[first] == '\\')
        ++first;
    while (last > first && keyPath[last - 1] == '\\')
        --last;
    return keyPath.substr(first, last - first);
}

} // namespace

std::string RegistryRoot() {
    {
        std::lock_guard lock(gFileMutex);
        if (!gRootOverride.empty())
            return gRootOverride;
    }
    return Trimmed(Environment("QUARVEL_REGISTRY_ROOT"));
}

void SetRegistryRoot(const std::string& keyPath) {
    std::lock_guard lock(gFileMutex);
    gRootOverride = Trimmed(keyPath);
}

std::string RegistrySubKey(const std::string& keyPath) {
    const std::string root = RegistryRoot();
    const std::string sub = Trimmed(keyPath);
    if (root.empty() || sub.empty())
        return root.empty() ? sub : root;
    return root + "\\" + sub;
}

std::string DefaultBackupFolder() {
#ifdef _WIN32
    std::string local = Environment("LOCALAPPDATA");
    if (local.empty())
        local = HomeFolder() + "\\AppData\\Local";
    std::string folder = local + "\\Quarvel\\backups";
    if (std::string root = RegistryRoot(); !root.empty()) {
        for (char& c : root)
            if (c == '\\' || c == '/' || c == ':')
                c = '_';
        folder += "\\" + root;
    }
    return folder;
#else
    const std::filesystem::path file = ResolvedRegistryFile();
    return (file.parent_path() / "backups" / file.filename()).string();
#endif
}

std::string DefaultSharedBackupFolder() {
#ifdef _WIN32
    return {};
#else
    return (std::filesystem::path(RegistryFile()).parent_path() / "backups").string();
#endif
}

void SetRegistryFile(const std::string& path) {
    std::lock_guard lock(gFileMutex);
    gFileOverride = path;
}

#ifdef _WIN32

struct TRegIniFile::Impl {
    HKEY Key = nullptr;    // null while the key is missing: it reads as empty
    bool Writable = false; // opened for writing, which makes a missing key
    std::string Path;      // as opened, for the lock and messages

    // The key opened for writing, made when missing: at the first write, so that reading
    // never writes.
    HKEY ForWriting() {
        if (Writable)
            return Key;
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, RegistrySubKey(Path).c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            throw ERegistryException("Failed to create key " + Path);
        if (Key)
            RegCloseKey(Key);
        Key = key;
        Writable = true;
        return Key;
    }
};

TRegIniFile::TRegIniFile(const std::string& keyPath) : FImpl(std::make_unique<Impl>()) {
    FImpl->Path = keyPath;
    const LONG rc =
        RegOpenKeyExA(HKEY_CURRENT_USER, RegistrySubKey(keyPath).c_str(), 0, KEY_READ, &FImpl->Key);
    if (rc != ERROR_SUCCESS) {
        FImpl->Key = nullptr;
        if (rc != ERROR_FILE_NOT_FOUND)
            throw ERegistryException("Failed to open key " + keyPath);
    }
}

TRegIniFile::~TRegIniFile() {
    if (FImpl && FImpl->Key)
        RegCloseKey(FImpl->Key);
}

std::size_t TRegIniFile::GetDataSize(const std::string& name) {
    DWORD type = 0, size = 0;
    if (!FImpl->Key ||
        RegQueryValueExA(FImpl->Key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return 0;
    return size;
}

std::vector<std::uint8_t> TRegIniFile::ReadBinaryData(const std::string& name) {
    DWORD type = 0, size = 0;
    if (!FImpl->Key ||
        RegQueryValueExA(FImpl->Key, name.c_str(), nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY)
        throw ERegistryException(InvalidDataType(name));
    std::vector<std::uint8_t> data(size);
    // The value may change between the two queries; read until the buffer is big enough.
    for (;;) {
        DWORD got = static_cast<DWORD>(data.size());
        const LONG rc = RegQueryValueExA(FImpl->Key, name.c_str(), nullptr, &type,
                                         data.empty() ? nullptr : data.data(), &got);
        if (rc == ERROR_MORE_DATA) {
            data.resize(got);
            continue;
        }
        if (rc != ERROR_SUCCESS || type != REG_BINARY)
            throw ERegistryException(InvalidDataType(name));
        data.resize(got);
        return data;
    }
}

std::optional<TRegValue> TRegIniFile::ReadValue(const std::string& name) {
    DWORD type = 0, size = 0;
    if (!FImpl->Key ||
        RegQueryValueExA(FImpl->Key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    TRegValue value;
    value.Name = name;
    value.Data.resize(size);
    for (;;) {
        DWORD got = static_cast<DWORD>(value.Data.size());
        const LONG rc = RegQueryValueExA(FImpl->Key, name.c_str(), nullptr, &type,
                                         value.Data.empty() ? nullptr : value.Data.data(), &got);
        if (rc == ERROR_MORE_DATA) {
            value.Data.resize(got);
            continue;
        }
        if (rc == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (rc != ERROR_SUCCESS)
            throw ERegistryException("Failed to read '" + name + "'");
        value.Data.resize(got);
        break;
    }
    if (type == REG_BINARY) {
        value.Kind = TRegValueKind::Binary;
    } else {
        value.Kind = TRegValueKind::Typed;
        value.RawType = type;
    }
    return value;
}

void TRegIniFile::WriteBinaryData(const std::string& name, const std::uint8_t* data,
                                  std::size_t size) {
    // An empty value still needs a buffer: some registry implementations refuse a null one.
    static const BYTE none = 0;
    const BYTE* bytes = size > 0 ? data : &none;
    const TRegistryLock lock(FImpl->Path); // no value is stored while another save is under way
    if (size > 0xFFFFFFFFu || RegSetValueExA(FImpl->ForWriting(), name.c_str(), 0, REG_BINARY,
                                             bytes, static_cast<DWORD>(size)) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegIniFile::WriteBinaryValues(std::span<const TRegValue> values, bool) {
    // The registry has no other writer that takes no lock; each value is stored in turn.
    const TRegistryLock lock(FImpl->Path);
    for (const TRegValue& value : values)
        WriteBinaryData(value.Name, value.Data.data(), value.Data.size());
}

#else

namespace {
constexpr std::string_view RootKey = "HKEY_CURRENT_USER";
}

struct TRegIniFile::Impl {
    std::string File;
    std::string Key;       // full key name in the file
    TRegDocument Document; // as read when the key was opened, updated by each write
    TFileIdentity Read;    // the version of the file the document was read from
};

TRegIniFile::TRegIniFile(const std::string& keyPath) : FImpl(std::make_unique<Impl>()) {
    FImpl->File = RegistryFile();
    const std::string sub = RegistrySubKey(keyPath);
    FImpl->Key = sub.empty() ? std::string(RootKey) : std::string(RootKey) + "\\" + sub;
    FImpl->Document = LoadRegistryDocument(FImpl->File, FImpl->Read);
    // A missing key reads as an empty one and is written with the first value: opening to
    // read never touches the file, which may not even be writable.
    if (!FImpl->Document.HasKey(FImpl->Key))
        FImpl->Document.AddKey(FImpl->Key);
}

TRegIniFile::~TRegIniFile() = default;

std::size_t TRegIniFile::GetDataSize(const std::string& name) {
    const TRegValue* value = FImpl->Document.FindValue(FImpl->Key, name);
    if (!value)
        return 0;
    switch (value->Kind) {
    case TRegValueKind::String:
        return value->Text.size() + 1; // with its terminating NUL, as the registry counts
    case TRegValueKind::DWord:
        return 4;
    case TRegValueKind::Binary:
    case TRegValueKind::Typed:
        return value->Data.size();
    case TRegValueKind::Delete:
        break;
    }
    return 0;
}

std::vector<std::uint8_t> TRegIniFile::ReadBinaryData(const std::string& name) {
    const TRegValue* value = FImpl->Document.FindValue(FImpl->Key, name);
    if (!value || value->Kind != TRegValueKind::Binary)
        throw ERegistryException(InvalidDataType(name));
    return value->Data;
}

std::optional<TRegValue> TRegIniFile::ReadValue(const std::string& name) {
    const TRegValue* value = FImpl->Document.FindValue(FImpl->Key, name);
    if (!value)
        return std::nullopt;
    return *value;
}

void TRegIniFile::WriteBinaryData(const std::string& name, const std::uint8_t* data,
                                  std::size_t size) {
    // Re-read so that changes other programs made to the file since the key was opened
    // survive; a file that no longer parses is left alone. The lock keeps another writer
    // from replacing the file between the re-read and the save.
    TRegValue value;
    value.Name = name;
    value.Kind = TRegValueKind::Binary;
    if (size > 0)
        value.Data.assign(data, data + size);
    WriteBinaryValues(std::span<const TRegValue>(&value, 1), false);
}

void TRegIniFile::WriteBinaryValues(std::span<const TRegValue> values, bool unchangedSinceRead) {
    const TRegistryLock lock(FImpl->Key);
    const std::string file = ResolvedRegistryFile();
    // No save of the file is under way while the lock is held: what one left is litter.
    RemoveLeftoverTempFiles(file);
    FImpl->Document =
        SaveRegFileValues(file, FImpl->Key, values, unchangedSinceRead ? &FImpl->Read : nullptr);
    FImpl->Read = FileIdentity(file);
}

#endif
