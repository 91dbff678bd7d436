/*
 * Tests for ImageDecoder::start, which runs a work function off the main thread and hands its
 * picture to a callback on the main RunLoop on a later turn. They cover delivery order, and cancel
 * and shutdown dropping callbacks even when a result is already posted. They also cover a job left
 * behind when the main loop is replaced, and, in real time, a blocked decode: it holds back
 * neither the loop, a quicker decode, nor the process's exit. The fixture's tests drive turns with
 * runUntilIdle; the real-time ones install their own RunLoop and set the main loop back to null at
 * the end.
 */
#include "platform/graphics/ImageDecoder.h"

#include <gtest/gtest.h>

#include <future>
#include <unistd.h>
#include <thread>
#include <vector>

#include "tests/support/TestLoop.h"

using platform::Image;
using platform::ImageDecoder;
using platform::ImagePtr;

namespace {

// The fixture's runUntilIdle() and loop() drive the loop these tests expect results to arrive on.
class ImageDecoderTest : public testing_support::VirtualLoopTest {};

// The width tells the callbacks which job a picture came from; height and scale are 1.
ImageDecoder::Work pictureOfWidth(int width)
{
    return [width] { return std::make_shared<Image>(width, 1, 1); };
}

TEST_F(ImageDecoderTest, WorkRunsOnTheWorkerAndResultsArriveOnTheMainThreadOnALaterTurnInOrder)
{
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> widths;
    std::vector<std::thread::id> doneThreads;
    // Held through a shared_ptr so the work lambda can capture it by value; its future, read after
    // the loop ran, names the thread that did the work.
    auto workThread = std::make_shared<std::promise<std::thread::id>>();
    auto first = ImageDecoder::start(
        [workThread] {
            workThread->set_value(std::this_thread::get_id());
            return std::make_shared<Image>(1, 1, 1);
        },
        [&](ImagePtr picture) {
            widths.push_back(picture->pixelWidth());
            doneThreads.push_back(std::this_thread::get_id());
        });
    std::vector<std::shared_ptr<ImageDecoder::Job>> jobs;
    for (int width : {2, 3, 4})
        jobs.push_back(ImageDecoder::start(pictureOfWidth(width), [&](ImagePtr picture) {
            widths.push_back(picture->pixelWidth());
            doneThreads.push_back(std::this_thread::get_id());
        }));
    // No callback runs inside start, even if a worker has already finished.
    EXPECT_TRUE(widths.empty());
    runUntilIdle();
    // One callback per job, in the order the jobs were started.
    EXPECT_EQ(widths, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_NE(workThread->get_future().get(), mainThread);
    for (auto id : doneThreads)
        EXPECT_EQ(id, mainThread);
}

TEST_F(ImageDecoderTest, CancelIsFinalEvenWhenTheResultIsAlreadyOnItsWay)
{
    // Cancelled before the worker got to it: the callback and what it holds go at once.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> weakHeld = held;
    bool earlyCalled = false;
    auto early = ImageDecoder::start(pictureOfWidth(1), [held, &earlyCalled](ImagePtr) { earlyCalled = true; });
    // The test lets go of its reference first, so the callback's copy is the last owner and expiry
    // proves cancel released it at once.
    held.reset();
    early->cancel();
    EXPECT_TRUE(weakHeld.expired());

    // Both finish together; the first one's callback cancels the second, whose result is by then
    // posted to the loop.
    bool secondCalled = false;
    // Declared before the first job so that job's callback can capture it by reference; it is
    // assigned just after.
    std::shared_ptr<ImageDecoder::Job> second;
    auto first = ImageDecoder::start(pictureOfWidth(1), [&](ImagePtr) { second->cancel(); });
    second = ImageDecoder::start(pictureOfWidth(2), [&](ImagePtr) { secondCalled = true; });
    // Both results are delivered in this one run; the first callback's cancel must therefore be
    // honoured for a delivery already queued.
    runUntilIdle();
    EXPECT_FALSE(earlyCalled);
    EXPECT_FALSE(secondCalled);
}

TEST_F(ImageDecoderTest, WorkStartedOnALoopThatHasGoneReportsToNobody)
{
    bool oldCalled = false, newCalled = false;
    auto old = ImageDecoder::start(pictureOfWidth(1), [&](ImagePtr) { oldCalled = true; });
    auto clock = std::make_shared<platform::VirtualClock>();
    auto next = std::make_shared<platform::RunLoop>(clock);
    // The first job's result belongs to the fixture's loop, which is no longer run, so only the
    // job started after this line reports on the new loop.
    platform::RunLoop::installMain(next);
    auto fresh = ImageDecoder::start(pictureOfWidth(1), [&](ImagePtr) { newCalled = true; });
    next->runUntilIdle();
    EXPECT_FALSE(oldCalled);
    EXPECT_TRUE(newCalled);
}

TEST_F(ImageDecoderTest, ShutdownCancelsEveryJobAndRefusesNewOnesForTheRestOfTheLoop)
{
    int called = 0;
    std::vector<std::shared_ptr<ImageDecoder::Job>> jobs;
    // One finished before the shutdown (its result waits for the loop), others perhaps still queued.
    std::promise<void> ran;
    jobs.push_back(ImageDecoder::start(
        [&ran] {
            ran.set_value();
            return std::make_shared<Image>(1, 1, 1);
        },
        [&](ImagePtr) { ++called; }));
    // Waiting makes sure the first work has finished before the shutdown, so its result is pending
    // delivery rather than queued work.
    ran.get_future().wait();
    for (int width : {2, 3, 4, 5, 6})
        jobs.push_back(ImageDecoder::start(pictureOfWidth(width), [&](ImagePtr) { ++called; }));
    ImageDecoder::shutdown();
    runUntilIdle();
    EXPECT_EQ(called, 0);
    // Nothing the shutdown dropped still counts as I/O keeping the loop busy.
    EXPECT_FALSE(loop().hasIoInFlight());

    // Refused: the work and the callback go at once, unrun.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> weakHeld = held;
    jobs.push_back(ImageDecoder::start([held] { return std::make_shared<Image>(1, 1, 1); },
                                       [held, &called](ImagePtr) { ++called; }));
    held.reset();
    // Checked before any turn runs: a refused start releases both lambdas before it returns.
    EXPECT_TRUE(weakHeld.expired());
    runUntilIdle();
    EXPECT_EQ(called, 0);

    // A later main loop (the next test's) decodes again.
    auto next = std::make_shared<platform::RunLoop>(std::make_shared<platform::VirtualClock>());
    // Installing a new main loop lifts the refusal that shutdown set for the old one.
    platform::RunLoop::installMain(next);
    auto fresh = ImageDecoder::start(pictureOfWidth(1), [&](ImagePtr) { ++called; });
    next->runUntilIdle();
    EXPECT_EQ(called, 1);
}

// A picture that takes minutes to decode (a bomb) must not hold the process's end.
TEST(ImageDecoderRealTime, TheProcessEndsWithoutWaitingForADecodeInFlight)
{
    // The threadsafe style re-runs the test binary for this statement alone, so threads left by
    // earlier tests are not in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30);  // the exit would otherwise wait for ever
            platform::RunLoop::installMain(std::make_shared<platform::RunLoop>());
            std::promise<void> started;
            auto never = std::make_shared<std::promise<void>>();
            auto job = ImageDecoder::start(
                [&started, blocked = never->get_future().share()] {
                    // Signals that the work is running, so the shutdown meets a decode in flight
                    // rather than a queued one.
                    started.set_value();
                    blocked.wait();
                    return std::make_shared<Image>(1, 1, 1);
                },
                [](ImagePtr) {});
            started.get_future().wait();
            ImageDecoder::shutdown();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(ImageDecoderRealTime, TheLoopKeepsRunningWhileADecodeTakesLong)
{
    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    std::promise<void> release;
    auto released = release.get_future().share();
    bool done = false;
    auto job = ImageDecoder::start(
        [released] {
            released.wait();
            return std::make_shared<Image>(1, 1, 1);
        },
        [&](ImagePtr) { done = true; });
    // Turns go on, timers fire, while the worker is held up.
    int ticks = 0;
    // A 1 ms repeating timer; three ticks while the work is blocked show the loop is not waiting
    // on the worker.
    loop->every(0.001, [&] { ++ticks; });
    EXPECT_TRUE(loop->runUntil([&] { return ticks >= 3; }, 10));
    EXPECT_FALSE(done);
    release.set_value();
    EXPECT_TRUE(loop->runUntil([&] { return done; }, 10));
    // Cleared so later tests do not find this loop installed as main.
    platform::RunLoop::installMain(nullptr);
}

// A picture that takes long holds no other back: a page of thumbnails shows as each is ready.
TEST(ImageDecoderRealTime, AQuickerPictureStartedLaterArrivesFirst)
{
    // With a single worker, the quick job would wait behind the blocked one.
    if (ImageDecoder::workerCount() < 2)
        GTEST_SKIP() << "one worker on a machine with one or two cores";
    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::vector<int> widths;
    auto slow = ImageDecoder::start(
        [released] {
            released.wait();
            return std::make_shared<Image>(1, 1, 1);
        },
        [&](ImagePtr picture) { widths.push_back(picture->pixelWidth()); });
    auto quick = ImageDecoder::start(pictureOfWidth(2), [&](ImagePtr picture) { widths.push_back(picture->pixelWidth()); });
    EXPECT_TRUE(loop->runUntil([&] { return !widths.empty(); }, 10));
    // Only the quick picture (width 2) has arrived while the slow one is still held.
    EXPECT_EQ(widths, std::vector<int>{2});
    release.set_value();
    EXPECT_TRUE(loop->runUntil([&] { return widths.size() == 2; }, 10));
    EXPECT_EQ(widths, (std::vector<int>{2, 1}));
    platform::RunLoop::installMain(nullptr);
}

}  // namespace
