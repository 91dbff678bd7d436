#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/Image.h"

namespace platform {

// Decodes pictures on one worker thread, so no picture, however slow, holds a frame up.
//
// The work runs on the worker and must touch nothing but what it captured (bytes, sizes): no view
// and no app state. Its result comes back to `done` on the main run loop on a later turn, in the
// order the work was started. After cancel() nothing is called back.
//
// On a virtual clock (tests) the loop waits for the worker whenever it looks for I/O, so results
// arrive at the next runUntilIdle() or advance(), in order, as if decoding took no time.
class ImageDecoder {
public:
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

    static std::shared_ptr<Job> start(Work work, Done done);
};

}  // namespace platform
