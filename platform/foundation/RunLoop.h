#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

// Work done on other threads (URL loading, picture decoding) whose results come back to the loop.
// Those threads call RunLoop::wakeForIo() when they have something, which ends the loop's wait.
class IoSource {
public:
    virtual ~IoSource() = default;
    // True while something is in flight that will come back.
    virtual bool busy() const = 0;
    // Posts to the loop what has come back so far, without waiting for more.
    virtual void deliver() = 0;
};

// The one main loop of the process. Everything of the app runs in its turns.
//
// Work is ordered by due time, then by submission: zero-delay calls and posts run in the order
// they were made, before anything submitted later (input events are posted too). Nothing runs
// synchronously from the call that schedules it.
class RunLoop {
public:
    using Task = std::function<void()>;
    using Handle = std::uint64_t;
    using Owner = const void*;

    explicit RunLoop(std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop; made with the system clock on first use unless one was installed.
    static RunLoop& main();
    // Makes `loop` the main loop (tests install one on a virtual clock). Null resets.
    static void installMain(std::shared_ptr<RunLoop> loop);

    Clock& clock() { return *clock_; }
    std::shared_ptr<Clock> sharedClock() const { return clock_; }
    double now() const { return clock_->now(); }

    // Runs `task` on a later turn. `owner` lets cancelAll(owner) drop it.
    Handle post(Task task, Owner owner = nullptr);
    // Runs `task` once, `seconds` from now (negative counts as zero).
    Handle after(double seconds, Task task, Owner owner = nullptr);
    // Runs `task` every `interval` seconds (first time one interval from now) until cancelled.
    Handle every(double interval, Task task, Owner owner = nullptr);

    // Drops a pending call; harmless for one that already ran or was cancelled. A repeating timer
    // may cancel itself from inside its own task.
    void cancel(Handle handle);
    // Drops every pending call made with this owner.
    void cancelAll(Owner owner);
    bool isPending(Handle handle) const;
    std::size_t pendingCount() const { return byHandle_.size(); }

    void addIoSource(IoSource* source);
    // Any thread, and signal handlers (it is async-signal-safe): ends the main loop's wait, or its
    // next one, so its I/O sources deliver what came in and its caller looks at its flags again.
    static void wakeForIo();
    // True while a URL load (or other I/O) is in flight.
    bool hasIoInFlight() const { return ioBusy(); }
    void removeIoSource(IoSource* source);

    // Runs what is due now (including what those tasks make due now), without waiting.
    // Returns the number of tasks run.
    std::size_t runReady();
    // One turn: runs what is due; if nothing was, waits up to maxWait seconds (kForever: no limit)
    // for I/O, a wake or the next timer (real clock only) and runs what became due. When `input` is a
    // descriptor (a window's connection), its becoming readable ends the wait too.
    void runOnce(double maxWait, int input = -1);
    static constexpr double kForever = std::numeric_limits<double>::infinity();
    // Runs turns until quit() is called.
    void run();
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // Seconds until the next pending call is due (0 if one is due, negative if none is pending).
    double nextDueIn() const;

    // ---- Virtual time (tests) ----
    // Runs everything due now, pumping I/O without waiting, until nothing more is ready.
    void runUntilIdle();
    // Moves the virtual clock forward by `seconds`, running each call when its time comes.
    void advance(double seconds);
    // Real clock: turns until pred() holds or timeout seconds pass. Returns pred().
    bool runUntil(const std::function<bool()>& pred, double timeout);

private:
    struct Key {
        double due;
        std::uint64_t seq;
        bool operator<(const Key& o) const { return due < o.due || (due == o.due && seq < o.seq); }
    };
    struct Entry {
        Handle handle;
        Task task;
        Owner owner;
        double interval;  // > 0 for repeating timers
    };

    Handle schedule(double due, Task task, Owner owner, double interval);
    bool runOneDue(double now);
    void pumpIo(double maxWait, int input = -1);
    void deliverIo();
    bool ioBusy() const;

    std::shared_ptr<Clock> clock_;
    std::map<Key, Entry> queue_;
    std::unordered_map<Handle, Key> byHandle_;
    std::vector<IoSource*> io_;
    std::uint64_t nextSeq_ = 1;
    Handle nextHandle_ = 1;
    Handle running_ = 0;  // handle of the task being run
    Owner runningOwner_ = nullptr;
    bool runningCancelled_ = false;
    bool quit_ = false;
};

}  // namespace platform
