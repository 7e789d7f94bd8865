// Tells, through Qt's event loop, that a key of HKEY_CURRENT_USER may have changed: off Windows
// a file watch on the registry file and its folder, on Windows the registry's own change
// notification. No thread and no polling: an idle process is never woken by it.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace ui {

// When a watcher tells of changes: the first notification after a quiet spell (Quiet since the
// last delivery) at once, so that another program's save shows without delay; later ones of
// a burst Quiet after its last notification (a save makes several), yet at most Longest after
// its first (a stream of saves is still followed); and never sooner after a delivery than
// Pace times what that delivery took, so that following another program's saves takes at
// most about 1/(Pace+1) of the time.
class FollowPacer {
public:
    using Clock = std::chrono::steady_clock;
    FollowPacer(std::chrono::milliseconds quiet, std::chrono::milliseconds longest, int pace)
        : FQuiet(quiet), FLongest(longest), FPace(pace) {}

    // A notification at now; returns when the delivery is due.
    Clock::time_point Notified(Clock::time_point now);
    // True when a notification waits for delivery.
    bool Pending() const noexcept { return FPending; }
    Clock::time_point Due() const noexcept;
    // A delivery ran from start to end; notifications that came meanwhile wait for the next.
    void Delivered(Clock::time_point start, Clock::time_point end);
    // A delivery was due but found nothing to tell (the file is as it was): the quiet spell
    // goes on, and the next notification is delivered at once again.
    void Skipped() noexcept { FPending = false; }
    void SetQuiet(std::chrono::milliseconds quiet) { FQuiet = quiet; }

private:
    std::chrono::milliseconds FQuiet, FLongest;
    int FPace;
    bool FPending = false;
    bool FAtOnce = false; // the pending burst began after a quiet spell
    Clock::time_point FFirst{}, FLast{}, FRestUntil{};
    Clock::time_point FDelivered = Clock::time_point::min(); // the end of the last delivery
};

class RegistryWatcher : public QObject {
public:
    // Starts watching the key at keyPath ("\Favorites"); off Windows the registry file that
    // RegistryFile() names now.
    explicit RegistryWatcher(const std::string& keyPath, QObject* parent = nullptr);
    ~RegistryWatcher() override;

    // Called once per burst of changes, paced by a FollowPacer: at once for the first change
    // after a quiet spell, else DefaultDelay after the last notification, at most LongestDelay
    // after the first, resting FollowPace times the cost of the previous call after it. Off
    // Windows a notification after which the registry file is as it was and no conflict copy
    // lies beside it (a save's temporary file appeared) is not passed on.
    void SetOnChanged(std::function<void()> onChanged) { FOnChanged = std::move(onChanged); }
    static constexpr std::chrono::milliseconds DefaultDelay{200};
    static constexpr std::chrono::milliseconds LongestDelay{1000};
    static constexpr int FollowPace = 9;
    void SetDelay(std::chrono::milliseconds delay);
    // The clock the pacing reads; tests stand in for it (the timer only wakes the check).
    void SetClock(std::function<FollowPacer::Clock::time_point()> clock);

    // What a notification of the system does; the seam through which tests stand in for it.
    void Notify();
    // How many times the change callback has run.
    int Deliveries() const noexcept { return FDeliveries; }

private:
    void Deliver();
    void Arm();

    struct Impl;
    std::unique_ptr<Impl> FImpl;
    QTimer FBurst;
    FollowPacer FPacer{DefaultDelay, LongestDelay, FollowPace};
    std::function<FollowPacer::Clock::time_point()> FClock = [] { return FollowPacer::Clock::now(); };
    std::function<void()> FOnChanged;
    int FDeliveries = 0;
    int FNotifications = 0;
};

} // namespace ui
