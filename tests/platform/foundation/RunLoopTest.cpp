#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestLoop.h"

using testing_support::VirtualLoopTest;

class RunLoopTest : public VirtualLoopTest {};

TEST_F(RunLoopTest, PostsRunInOrderOnALaterTurnAndZeroDelayCallsKeepTheirPlace)
{
    std::vector<int> order;
    loop().post([&] { order.push_back(1); });
    loop().after(0, [&] { order.push_back(2); });
    loop().post([&] {
        order.push_back(3);
        loop().post([&] { order.push_back(5); });
    });
    loop().post([&] { order.push_back(4); });
    EXPECT_TRUE(order.empty());
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(RunLoopTest, DelayedCallsRunWhenVirtualTimeReachesThem)
{
    std::vector<std::string> seen;
    loop().after(2.0, [&] { seen.push_back("b@" + std::to_string(int(loop().now() - platform::VirtualClock::kDefaultStart))); });
    loop().after(1.0, [&] { seen.push_back("a"); });
    advance(0.999);
    EXPECT_TRUE(seen.empty());
    advance(0.001);
    EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
    advance(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b@2"}));
}

TEST_F(RunLoopTest, CancelByHandleByOwnerAndFromInsideACallback)
{
    int a = 0, b = 0, c = 0, ticks = 0;
    int ownerTag = 0;
    auto h = loop().after(1, [&] { ++a; });
    loop().after(1, [&] { ++b; }, &ownerTag);
    loop().after(2, [&] { ++b; }, &ownerTag);
    loop().after(0.5, [&] { loop().cancel(h); ++c; });
    platform::RunLoop::Handle timer = 0;
    timer = loop().every(1.0, [&] {
        if (++ticks == 3)
            loop().cancel(timer);
    });
    loop().cancelAll(&ownerTag);
    advance(10);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(loop().isPending(timer));
    EXPECT_EQ(loop().pendingCount(), 0u);
}

TEST_F(RunLoopTest, RepeatingTimerCancelledByOwnerFromItsOwnTask)
{
    int ticks = 0;
    int owner = 0;
    loop().every(5.0, [&] {
        if (++ticks == 2)
            loop().cancelAll(&owner);
    }, &owner);
    advance(60);
    EXPECT_EQ(ticks, 2);
}

namespace {

// Lives in a static made before the main loop, as the app's objects do: such statics go after
// the loop at exit, and still cancel their calls on it.
struct CancelsAtExit {
    platform::RunLoop::Handle other = 0;
    ~CancelsAtExit()
    {
        auto& loop = platform::RunLoop::main();
        loop.cancelAll(this);
        std::fputs(loop.isPending(other) ? "loop intact\n" : "loop gone\n", stderr);
    }
};

}  // namespace

TEST(RunLoopMainTest, OutlivesWhatIsTornDownAtExit)
{
    // A fresh process, so this static is made before the loop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CancelsAtExit late;
            platform::RunLoop& loop = platform::RunLoop::main();
            loop.post([] {}, &late);
            late.other = loop.after(60, [] {});
            std::exit(0);
        },
        testing::ExitedWithCode(0), "loop intact");
}

namespace {

// Work on a thread of its own that hands a result back when done.
class ThreadSource : public platform::IoSource {
public:
    explicit ThreadSource(double seconds) : worker_([this, seconds] {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        done_ = true;
        platform::RunLoop::wakeForIo();
    }) {}
    ~ThreadSource() override { worker_.join(); }
    bool busy() const override { return !delivered_; }
    void deliver() override
    {
        if (done_ && !delivered_) {
            delivered_ = true;
            platform::RunLoop::main().post([this] { arrived = true; });
        }
    }
    bool arrived = false;

private:
    std::atomic<bool> done_{false};
    bool delivered_ = false;
    std::thread worker_;
};

}  // namespace

TEST(RunLoopRealTimeTest, AWakeFromAnySourceEndsTheWait)
{
    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    {
        ThreadSource slow(0.6), quick(0.02);  // the slow one comes first in the loop's list
        loop->addIoSource(&slow);
        loop->addIoSource(&quick);
        const auto start = std::chrono::steady_clock::now();
        while (!quick.arrived && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400))
            loop->runOnce(10);
        EXPECT_TRUE(quick.arrived);
        EXPECT_FALSE(slow.arrived);
        loop->removeIoSource(&slow);
        loop->removeIoSource(&quick);
    }
    platform::RunLoop::installMain(nullptr);
}

// The loop's wait ends at once for input on a descriptor it is given and for a wake with nothing
// in flight, and lasts its time otherwise; a missed one would hold the test for half a minute.
TEST(RunLoopRealTimeTest, InputOrAWakeEndsAnIdleWait)
{
    auto loop = std::make_shared<platform::RunLoop>();
    platform::RunLoop::installMain(loop);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    auto seconds = [](auto start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    loop->runOnce(0);  // takes what earlier tests left

    ASSERT_EQ(write(input[1], "x", 1), 1);
    auto start = std::chrono::steady_clock::now();
    loop->runOnce(30, input[0]);
    EXPECT_LT(seconds(start), 5);

    char c = 0;
    ASSERT_EQ(read(input[0], &c, 1), 1);
    start = std::chrono::steady_clock::now();
    loop->runOnce(0.05, input[0]);
    EXPECT_GE(seconds(start), 0.04);

    std::atomic<bool> woken{false};
    std::thread waker([&] {
        while (!woken)
            platform::RunLoop::wakeForIo();
    });
    start = std::chrono::steady_clock::now();
    loop->runOnce(30);
    woken = true;
    waker.join();
    EXPECT_LT(seconds(start), 5);

    // A wake that came before the turn ends it too (a signal handler's, whose flag the caller looks
    // at between turns), and counts once: the next turn waits its time.
    loop->runOnce(0);
    platform::RunLoop::wakeForIo();
    start = std::chrono::steady_clock::now();
    loop->runOnce(30);
    EXPECT_LT(seconds(start), 5);
    start = std::chrono::steady_clock::now();
    loop->runOnce(0.05);
    EXPECT_GE(seconds(start), 0.04);

    close(input[0]);
    close(input[1]);
    platform::RunLoop::installMain(nullptr);
}
