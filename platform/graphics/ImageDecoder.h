#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/Image.h"

namespace platform {

// Decodes pictures on a few worker threads, so no picture, however slow, holds a frame up, and a
// page of thumbnails that arrives at once decodes side by side.
//
// The work runs on a worker and must touch nothing but what it captured (bytes, sizes): no view
// and no app state. Its result comes back to `done` on the main run loop on a later turn, as each
// finishes (a slow picture holds no other back). After cancel() nothing is called back.
//
// On a virtual clock (tests) the loop waits for the workers whenever it looks for I/O, so results
// arrive at the next runUntilIdle() or advance(), in the order the work was started, as if
// decoding took no time.
class ImageDecoder {
public:
    // The number of workers: up to three, leaving a core for the main thread.
    static unsigned workerCount();

    using Work = std::function<ImagePtr()>;
    using Done = std::function<void(ImagePtr)>;
    struct JobState;  // shared with the worker

    class Job {
    public:
        explicit Job(std::shared_ptr<JobState> state) : state_(std::move(state)) {}
        // Main thread. Final: `done` is released at once and never runs.
        void cancel();

    private:
        std::shared_ptr<JobState> state_;
    };

    // Main thread.
    static std::shared_ptr<Job> start(Work work, Done done);
    // Main thread: the jobs started so far in the process (a picture decoded twice shows here).
    static std::uint64_t startedCount();

    // Termination has begun: every job of the main loop is cancelled (queued ones never run) and
    // later ones are refused, so nothing calls back. A decode already running ends on its own; the
    // process's end never waits for it. A main loop installed later (tests) starts afresh.
    static void shutdown();
};

}  // namespace platform
