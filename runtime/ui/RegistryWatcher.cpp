#include "RegistryWatcher.h"

#include "FileIdentity.h"
#include "Registry.h"

#include <algorithm>
#include <optional>

#ifdef _WIN32
#include <QWinEventNotifier>
#include <windows.h>
#else
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#endif

namespace ui {

#ifdef _WIN32

struct RegistryWatcher::Impl {
    std::string Sub;    // the key watched, below HKEY_CURRENT_USER
    HKEY Key = nullptr; // the key, or while it is missing the nearest ancestor that exists
    bool Found = false; // Key is the key itself
    HANDLE Event = nullptr;
    std::unique_ptr<QWinEventNotifier> Notifier;

    // Only the key's values are worth passing on: a missing key has nothing to tell.
    bool Worth() { return Found; }

    // Opens the key, or while it is missing its nearest ancestor that exists: watching makes
    // no key, as reading makes none.
    void Open() {
        for (std::string path = Sub; !Found;) {
            HKEY key = nullptr;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_NOTIFY, &key) ==
                ERROR_SUCCESS) {
                if (Key)
                    RegCloseKey(Key);
                Key = key;
                Found = path == Sub;
                return;
            }
            if (path.empty())
                return;
            const std::size_t cut = path.rfind('\\');
            path.resize(cut == std::string::npos ? 0 : cut);
        }
    }
    // Asks for the next change of the key's values, or while it is missing for the next key
    // made below the ancestor; the event is set when it comes.
    void Arm() {
        Open();
        if (Key)
            RegNotifyChangeKeyValue(Key, !Found,
                                    Found ? REG_NOTIFY_CHANGE_LAST_SET : REG_NOTIFY_CHANGE_NAME,
                                    Event, TRUE);
    }
    ~Impl() {
        Notifier.reset();
        if (Key)
            RegCloseKey(Key);
        if (Event)
            CloseHandle(Event);
    }
};

RegistryWatcher::RegistryWatcher(const std::string& keyPath, QObject* parent)
    : QObject(parent), FImpl(std::make_unique<Impl>()) {
    FImpl->Sub = RegistrySubKey(keyPath);
    FImpl->Event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (FImpl->Event) {
        FImpl->Notifier = std::make_unique<QWinEventNotifier>(FImpl->Event);
        connect(FImpl->Notifier.get(), &QWinEventNotifier::activated, this, [this] {
            FImpl->Arm();
            Notify();
        });
        FImpl->Arm();
    }
    FBurst.setSingleShot(true);
    connect(&FBurst, &QTimer::timeout, this, &RegistryWatcher::Deliver);
}

#else

struct RegistryWatcher::Impl {
    QString File;
    QString Folder; // the registry file's folder, or its nearest ancestor that exists
    QFileSystemWatcher Watcher;
    std::optional<TFileIdentity> Told; // the registry file when the last delivery began

    // Whether there is something to tell: the file is another version than at the last
    // delivery, or a conflict copy waits beside it. Remembers the version when there is.
    bool Worth() {
        const TFileIdentity now = FileIdentity(File.toStdString());
        if (Told == now && RegistryConflictCopies().empty())
            return false;
        Told = now;
        return true;
    }

    // Watches the file, which every save replaces by a new one, and the folder, which tells
    // when a missing file appears; called again after each notification.
    void Arm() {
        if (QFileInfo::exists(File) && !Watcher.files().contains(File))
            Watcher.addPath(File);
        QString folder = QFileInfo(File).absolutePath();
        while (!QFileInfo::exists(folder)) {
            const QString up = QFileInfo(folder).absolutePath();
            if (up == folder)
                break;
            folder = up;
        }
        if (folder != Folder && !Folder.isEmpty())
            Watcher.removePath(Folder);
        Folder = folder;
        if (!Watcher.directories().contains(Folder))
            Watcher.addPath(Folder);
    }
};

RegistryWatcher::RegistryWatcher(const std::string&, QObject* parent)
    : QObject(parent), FImpl(std::make_unique<Impl>()) {
    FImpl->File = QFileInfo(QString::fromStdString(RegistryFile())).absoluteFilePath();
    const auto changed = [this] {
        FImpl->Arm();
        Notify();
    };
    connect(&FImpl->Watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&FImpl->Watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    FImpl->Arm();
    FBurst.setSingleShot(true);
    connect(&FBurst, &QTimer::timeout, this, &RegistryWatcher::Deliver);
}

#endif

RegistryWatcher::~RegistryWatcher() = default;

FollowPacer::Clock::time_point FollowPacer::Notified(Clock::time_point now) {
    if (!FPending) {
        FFirst = now;
        FAtOnce = FDelivered == Clock::time_point::min() || now - FDelivered >= FQuiet;
    }
    FPending = true;
    FLast = now;
    return Due();
}

FollowPacer::Clock::time_point FollowPacer::Due() const noexcept {
    return std::max(FAtOnce ? FFirst : std::min(FLast + FQuiet, FFirst + FLongest), FRestUntil);
}

void FollowPacer::Delivered(Clock::time_point start, Clock::time_point end) {
    FPending = false;
    FDelivered = end;
    FRestUntil = end + FPace * (end - start);
}

void RegistryWatcher::SetDelay(std::chrono::milliseconds delay) {
    FPacer.SetQuiet(delay);
    Arm();
}

void RegistryWatcher::SetClock(std::function<FollowPacer::Clock::time_point()> clock) {
    FClock = std::move(clock);
    Arm();
}

void RegistryWatcher::Notify() {
    ++FNotifications;
    FPacer.Notified(FClock());
    Arm();
}

// Sets the timer for the pending delivery; a timer that fires early only sets it again.
void RegistryWatcher::Arm() {
    if (!FPacer.Pending())
        return;
    const auto wait = FPacer.Due() - FClock();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    FBurst.start(static_cast<int>(std::max<long long>(0, ms)));
}

void RegistryWatcher::Deliver() {
    if (!FPacer.Pending())
        return;
    if (FClock() < FPacer.Due()) {
        Arm();
        return;
    }
    if (!FImpl->Worth()) {
        FPacer.Skipped();
        return;
    }
    const auto start = FClock();
    const int notifications = FNotifications;
    ++FDeliveries;
    if (FOnChanged)
        FOnChanged();
    const auto end = FClock();
    FPacer.Delivered(start, end);
    // What was notified during the call (an error box runs the event loop) is told later.
    if (FNotifications != notifications) {
        FPacer.Notified(end);
        Arm();
    }
}

} // namespace ui
