#include "platform/graphics/ImageDecoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct ImageDecoder::JobState {
    Work work;             // worker only, dropped once run
    Done done;             // main thread only
    ImagePtr result;       // written by the worker before it hands the job back
    std::weak_ptr<Clock> loop;  // the main loop's clock at the start: results go to that loop only
    std::uint64_t order = 0;    // when it was started, among all jobs
    bool virtualTime = false;   // the loop takes results only when a test turns it
    std::atomic<bool> cancelled{false};
};

namespace {

using State = ImageDecoder::JobState;

// The main loop (by its clock) whose termination began. Main thread only, like start() and the
// loop's questions to the workers.
std::weak_ptr<Clock>& refusingLoop()
{
    static std::weak_ptr<Clock> loop;
    return loop;
}

bool refusing()
{
    const auto loop = refusingLoop().lock();
    return loop && loop == RunLoop::main().sharedClock();
}

// What decoded results may hold while they wait for the main thread: a worker starts no new job
// past it. A late main thread (a busy machine) would otherwise find a pile of pictures, each as
// large as the screen, waiting for it.
constexpr std::size_t kWaitingBytesBudget = 8u << 20;

// The bytes of results that wait. Shared with what holds a result on its way (a post on the loop
// may outlive the workers at exit).
class WaitingResults {
public:
    void add(std::size_t bytes)
    {
        std::lock_guard lock(mutex_);
        bytes_ += bytes;
    }
    void remove(std::size_t bytes)
    {
        {
            std::lock_guard lock(mutex_);
            bytes_ -= bytes;
        }
        below_.notify_all();
    }
    // Blocks while the budget is spent; false once stopped.
    bool waitForRoom()
    {
        std::unique_lock lock(mutex_);
        below_.wait(lock, [this] { return stopped_ || bytes_ < kWaitingBytesBudget; });
        return !stopped_;
    }
    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        below_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable below_;
    std::size_t bytes_ = 0;
    bool stopped_ = false;
};

// Held by a result from its worker's end until its callback has run or been dropped.
struct WaitingResult {
    WaitingResult(std::shared_ptr<WaitingResults> all, std::size_t n) : results(std::move(all)), bytes(n) {}
    ~WaitingResult() { results->remove(bytes); }
    WaitingResult(const WaitingResult&) = delete;
    WaitingResult& operator=(const WaitingResult&) = delete;
    std::shared_ptr<WaitingResults> results;
    std::size_t bytes;
};

class Workers : public IoSource {
public:
    explicit Workers(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] { run(); });
    }

    ~Workers() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        waiting_->stop();
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    void add(std::shared_ptr<State> job)
    {
        job->virtualTime = RunLoop::main().clock().isVirtual();
        {
            std::lock_guard lock(mutex_);
            job->order = started_++;
            queue_.push_back(std::move(job));
            ++inFlight_;
        }
        wake_.notify_one();
        RunLoop::main().addIoSource(this);
    }

    bool busy() const override
    {
        if (refusing())
            return false;  // nothing comes back any more
        std::lock_guard lock(mutex_);
        return inFlight_ > 0;
    }

    // Drops the queued jobs and the results already handed to the loop.
    void dropAll()
    {
        std::deque<std::shared_ptr<State>> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(queue_);
            inFlight_ -= dropped.size();
        }
        for (auto& job : dropped)
            job->cancelled.store(true);
        RunLoop::main().cancelAll(this);
    }

    void deliver() override
    {
        RunLoop& loop = RunLoop::main();
        std::deque<std::shared_ptr<State>> done;
        {
            std::unique_lock lock(mutex_);
            // On virtual time every job is done within the turn, in start order, as if instant.
            if (loop.clock().isVirtual()) {
                finished_.wait(lock, [this] { return finishedJobs_.size() == inFlight_; });
                std::sort(finishedJobs_.begin(), finishedJobs_.end(),
                          [](const auto& a, const auto& b) { return a->order < b->order; });
            }
            done.swap(finishedJobs_);
            inFlight_ -= done.size();
        }
        const std::shared_ptr<Clock> clock = loop.sharedClock();
        for (auto& job : done) {
            // The result counts as waiting until its callback has run or been dropped.
            auto waiting = std::make_shared<WaitingResult>(waiting_, resultBytes(*job));
            // A job started on a loop that has gone (an earlier test's) reports to nobody.
            if (job->loop.lock() != clock)
                continue;
            loop.post(
                [job, waiting] {
                    if (job->cancelled.load())
                        return;
                    ImageDecoder::Done callback = std::move(job->done);
                    ImagePtr result = std::move(job->result);
                    if (callback)
                        callback(std::move(result));
                },
                this);
        }
    }

private:
    static std::size_t resultBytes(const State& job)
    {
        return job.result ? static_cast<std::size_t>(job.result->stride()) * job.result->pixelHeight() : 0;
    }

    void run()
    {
        for (;;) {
            std::shared_ptr<State> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                if (!queue_.front()->virtualTime) {
                    lock.unlock();
                    if (!waiting_->waitForRoom())
                        return;
                    lock.lock();
                    if (stopping_)
                        return;
                    if (queue_.empty())
                        continue;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            ImageDecoder::Work work = std::move(job->work);
            if (!job->cancelled.load() && work) {
                try {
                    job->result = work();
                    // Worked out here once, not by the frame that first draws it (a scan of
                    // every pixel).
                    if (job->result)
                        job->result->isOpaque();
                } catch (...) {
                    job->result = nullptr;  // out of memory: as if no picture
                }
            }
            work = nullptr;  // the bytes go here, off the main thread
            {
                std::lock_guard lock(mutex_);
                waiting_->add(resultBytes(*job));
                finishedJobs_.push_back(std::move(job));
            }
            finished_.notify_all();
            RunLoop::wakeForIo();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<State>> queue_;
    std::deque<std::shared_ptr<State>> finishedJobs_;
    std::size_t inFlight_ = 0;  // queued, running or finished but not yet handed to the loop
    const std::shared_ptr<WaitingResults> waiting_ = std::make_shared<WaitingResults>();
    std::uint64_t started_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start once everything above exists
};

// Made on first use, on the main thread, and never destroyed: the process's end never joins a
// worker in the middle of a long decode.
Workers* gWorkers = nullptr;
std::uint64_t gStarted = 0;

Workers& workers()
{
    if (!gWorkers)
        gWorkers = new Workers(ImageDecoder::workerCount());
    return *gWorkers;
}

}  // namespace

unsigned ImageDecoder::workerCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
}

std::shared_ptr<ImageDecoder::Job> ImageDecoder::start(Work work, Done done)
{
    ++gStarted;
    auto state = std::make_shared<JobState>();
    state->work = std::move(work);
    state->done = std::move(done);
    state->loop = RunLoop::main().sharedClock();
    if (refusing()) {
        state->cancelled.store(true);
        state->work = nullptr;
        state->done = nullptr;
    } else {
        workers().add(state);
    }
    return std::make_shared<Job>(std::move(state));
}

std::uint64_t ImageDecoder::startedCount() { return gStarted; }

void ImageDecoder::shutdown()
{
    refusingLoop() = RunLoop::main().sharedClock();
    if (gWorkers)
        gWorkers->dropAll();
}

void ImageDecoder::Job::cancel()
{
    if (!state_)
        return;
    state_->cancelled.store(true);
    state_->done = nullptr;
}

}  // namespace platform
