#include "platform/foundation/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>

namespace platform {

namespace {
std::shared_ptr<RunLoop>& mainSlot()
{
    // Never destroyed: whatever is torn down at exit (statics, objects exit() finds alive) may still
    // cancel its calls on the main loop.
    static auto* loop = new std::shared_ptr<RunLoop>();
    return *loop;
}

// The wakes other threads and signal handlers send: an eventfd that stays readable until the loop
// takes them, so a wake that comes before the loop waits still ends that wait at once. Made on first
// use with nothing but a system call and a lock-free exchange, so a signal handler may be the first.
std::atomic<int> gWake{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int wakeDescriptor()
{
    int fd = gWake.load(std::memory_order_acquire);
    if (fd >= 0)
        return fd;
    // Never closed: a worker may still wake the loop while statics are torn down.
    const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (made < 0 || gWake.compare_exchange_strong(fd, made, std::memory_order_acq_rel))
        return made;
    close(made);  // another thread made it first
    return fd;
}

// True when a wake had come.
bool takeWakes()
{
    std::uint64_t count = 0;
    const int fd = wakeDescriptor();
    return fd >= 0 && read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

// Up to `seconds` (no limit when infinite) for a wake, or for `input` (when not negative) to become
// readable.
void waitForWake(double seconds, int input)
{
    pollfd fds[2];
    nfds_t n = 0;
    if (wakeDescriptor() >= 0)
        fds[n++] = {wakeDescriptor(), POLLIN, 0};
    if (input >= 0)
        fds[n++] = {input, POLLIN, 0};
    timespec timeout{};
    const bool bounded = std::isfinite(seconds);
    if (bounded) {
        const auto ns = static_cast<long long>(std::min(seconds, 1e9) * 1e9);
        timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    }
    // A signal ends the wait early, which is what its handler wants.
    ppoll(fds, n, bounded ? &timeout : nullptr, nullptr);
}
}  // namespace

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main()
{
    auto& slot = mainSlot();
    if (!slot)
        slot = std::make_shared<RunLoop>();
    return *slot;
}

void RunLoop::installMain(std::shared_ptr<RunLoop> loop) { mainSlot() = std::move(loop); }

RunLoop::Handle RunLoop::schedule(double due, Task task, Owner owner, double interval)
{
    Handle handle = nextHandle_++;
    Key key{due, nextSeq_++};
    queue_.emplace(key, Entry{handle, std::move(task), owner, interval});
    byHandle_.emplace(handle, key);
    return handle;
}

RunLoop::Handle RunLoop::post(Task task, Owner owner) { return schedule(now(), std::move(task), owner, 0); }

RunLoop::Handle RunLoop::after(double seconds, Task task, Owner owner)
{
    return schedule(now() + std::max(0.0, seconds), std::move(task), owner, 0);
}

RunLoop::Handle RunLoop::every(double interval, Task task, Owner owner)
{
    interval = std::max(interval, 1e-3);
    return schedule(now() + interval, std::move(task), owner, interval);
}

void RunLoop::cancel(Handle handle)
{
    if (handle == 0)
        return;
    if (handle == running_)
        runningCancelled_ = true;
    auto it = byHandle_.find(handle);
    if (it == byHandle_.end())
        return;
    queue_.erase(it->second);
    byHandle_.erase(it);
}

void RunLoop::cancelAll(Owner owner)
{
    if (!owner)
        return;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->second.owner == owner) {
            if (it->second.handle == running_)
                runningCancelled_ = true;
            byHandle_.erase(it->second.handle);
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    // A repeating timer of this owner that is running right now must not come back.
    if (running_ && runningOwner_ == owner)
        runningCancelled_ = true;
}

bool RunLoop::isPending(Handle handle) const { return byHandle_.count(handle) != 0; }

void RunLoop::addIoSource(IoSource* source)
{
    if (std::find(io_.begin(), io_.end(), source) == io_.end())
        io_.push_back(source);
}

void RunLoop::removeIoSource(IoSource* source) { io_.erase(std::remove(io_.begin(), io_.end(), source), io_.end()); }

bool RunLoop::runOneDue(double now)
{
    if (queue_.empty() || queue_.begin()->first.due > now)
        return false;
    auto node = queue_.extract(queue_.begin());
    Key key = node.key();
    Entry entry = std::move(node.mapped());
    byHandle_.erase(entry.handle);

    const Handle outerRunning = running_;
    const Owner outerOwner = runningOwner_;
    const bool outerCancelled = runningCancelled_;
    running_ = entry.handle;
    runningOwner_ = entry.owner;
    runningCancelled_ = false;
    entry.task();
    const bool cancelled = runningCancelled_;
    running_ = outerRunning;
    runningOwner_ = outerOwner;
    runningCancelled_ = outerCancelled;

    if (entry.interval > 0 && !cancelled) {
        Key next{std::max(key.due + entry.interval, now), nextSeq_++};
        byHandle_.emplace(entry.handle, next);
        queue_.emplace(next, std::move(entry));
    }
    return true;
}

std::size_t RunLoop::runReady()
{
    // Work made due by this turn's tasks runs in the same call, but a repeating timer cannot spin:
    // its next time is always later than the time it ran at.
    std::size_t count = 0;
    while (runOneDue(now()))
        ++count;
    return count;
}

bool RunLoop::ioBusy() const
{
    return std::any_of(io_.begin(), io_.end(), [](IoSource* s) { return s->busy(); });
}

void RunLoop::wakeForIo()
{
    const int saved = errno;  // a signal handler's caller must not see it change
    const std::uint64_t one = 1;
    if (const int fd = wakeDescriptor(); fd >= 0)
        (void)!write(fd, &one, sizeof one);
    errno = saved;
}

void RunLoop::deliverIo()
{
    // Copy: a delivery may add or remove sources.
    auto sources = io_;
    for (IoSource* s : sources) {
        if (std::find(io_.begin(), io_.end(), s) != io_.end() && s->busy())
            s->deliver();
    }
}

void RunLoop::pumpIo(double maxWait, int input)
{
    // Taken before delivering: a wake that comes meanwhile then ends the wait at once. One that had
    // come ends this turn without a wait too: it may be for the caller (a signal handler's), whose
    // flag it looks at between turns.
    const bool woken = takeWakes();
    deliverIo();
    if (woken || maxWait <= 0 || nextDueIn() == 0)
        return;
    waitForWake(maxWait, input);
    deliverIo();
}

double RunLoop::nextDueIn() const
{
    if (queue_.empty())
        return -1;
    return std::max(0.0, queue_.begin()->first.due - now());
}

void RunLoop::runOnce(double maxWait, int input)
{
    if (runReady() > 0) {
        pumpIo(0);
        return;
    }
    double wait = maxWait;
    double next = nextDueIn();
    if (next >= 0)
        wait = std::min(wait, next);
    if (clock_->isVirtual())
        wait = 0;
    // Idle or not, the wait ends at a wake: a worker's result or a window's input is taken at once.
    pumpIo(wait, input);
    runReady();
}

void RunLoop::run()
{
    quit_ = false;
    while (!quit_)
        runOnce(0.05);
}

void RunLoop::runUntilIdle()
{
    for (;;) {
        std::size_t ran = runReady();
        if (ioBusy()) {
            pumpIo(0);
            ran += runReady();
        }
        if (ran == 0)
            return;
    }
}

void RunLoop::advance(double seconds)
{
    auto* clock = dynamic_cast<VirtualClock*>(clock_.get());
    if (!clock)
        return;
    const double target = clock->now() + std::max(0.0, seconds);
    runUntilIdle();
    while (!queue_.empty() && queue_.begin()->first.due <= target) {
        clock->set(std::max(clock->now(), queue_.begin()->first.due));
        runUntilIdle();
    }
    clock->set(target);
    runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double timeout)
{
    const auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (elapsed >= timeout)
            return pred();
        runOnce(std::min(0.01, timeout - elapsed));
    }
    return true;
}

}  // namespace platform
