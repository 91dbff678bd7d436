/*
 * Covers the random source used by the app. A scripted source hands out a fixed sequence and
 * counts its draws, and uniform(k) maps draws below k without bias. A source installed for the
 * whole process replaces the system one until nullptr restores it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/foundation/RandomSource.h"

using platform::RandomSource;
using platform::ScriptedRandomSource;

TEST(RandomSourceTest, UniformStaysBelowKAndRedrawsTheBiasedTop)
{
    // 2^32 is 52 × 82,595,524 + 48, so the top 48 draws would favour low results. 52 gives 0, and
    // the maximum draw is rejected and replaced by 7, making five draws for four results.
    ScriptedRandomSource scripted({0, 5, 52, 4294967295u, 7});
    EXPECT_EQ(scripted.uniform(52), 0u);
    EXPECT_EQ(scripted.uniform(52), 5u);
    EXPECT_EQ(scripted.uniform(52), 0u);
    // 4294967295 lies in the uneven top part for k = 52 and is drawn again (7).
    EXPECT_EQ(scripted.uniform(52), 7u);
    EXPECT_EQ(scripted.drawn(), 5u);
    // A k of 0 or 1 gives 0.
    EXPECT_EQ(scripted.uniform(0), 0u);
    EXPECT_EQ(scripted.uniform(1), 0u);
}

TEST(RandomSourceTest, InstalledSourceIsCurrentUntilRestored)
{
    auto scripted = std::make_shared<ScriptedRandomSource>(std::vector<std::uint32_t>{42});
    RandomSource::install(scripted);
    EXPECT_EQ(RandomSource::current().next(), 42u);
    // Installing nullptr puts the system source back, which is why the later draws vary.
    RandomSource::install(nullptr);

    std::set<std::uint32_t> seen;
    for (int i = 0; i < 16; ++i) {
        std::uint32_t v = RandomSource::current().uniform(10);
        EXPECT_LT(v, 10u);
        seen.insert(RandomSource::current().next());
    }
    EXPECT_GT(seen.size(), 1u);  // the system source is not the scripted one
}
