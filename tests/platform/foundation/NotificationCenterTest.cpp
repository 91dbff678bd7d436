/*
 * Tests the NotificationCenter. Observers register with an owner pointer, a name and a callback,
 * and post calls every observer of that name at once, in the order they were added. Removal works
 * for one name or for all of an owner's names. Observers added during a post wait for the next
 * post, while those removed before their turn are skipped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

using platform::NotificationCenter;

TEST(NotificationCenterTest, PostReachesObserversOfTheNameSynchronouslyInOrder)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    int a = 0, b = 0;
    center.addObserver(&a, "bannerUpdateList", [&](const std::string& n) { seen.push_back("a:" + n); });
    center.addObserver(&b, "bannerUpdateList", [&](const std::string& n) { seen.push_back("b:" + n); });
    // Owner b observes two names, so removing it by one name later leaves its other name in place.
    center.addObserver(&b, "ZoneReady", [&](const std::string& n) { seen.push_back("b:" + n); });

    center.post("bannerUpdateList");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:bannerUpdateList", "b:bannerUpdateList"}));
    center.post("nobody");
    EXPECT_EQ(seen.size(), 2u);

    center.removeObserver(&b, "bannerUpdateList");
    center.post("bannerUpdateList");
    center.post("ZoneReady");
    EXPECT_EQ(seen, (std::vector<std::string>{"a:bannerUpdateList", "b:bannerUpdateList", "a:bannerUpdateList", "b:ZoneReady"}));

    // Without a name, removeObserver drops all of the owner's names.
    center.removeObserver(&a);
    center.removeObserver(&b);
    center.post("bannerUpdateList");
    center.post("ZoneReady");
    EXPECT_EQ(seen.size(), 4u);
}

TEST(NotificationCenterTest, ObserversChangingTheCenterDuringAPost)
{
    NotificationCenter center;
    int first = 0, second = 0, late = 0;
    int calledFirst = 0, calledSecond = 0, calledLate = 0;
    center.addObserver(&first, "n", [&](const std::string&) {
        ++calledFirst;
        center.removeObserver(&first);   // itself
        center.removeObserver(&second);  // one not yet called
        center.addObserver(&late, "n", [&](const std::string&) { ++calledLate; });
    });
    center.addObserver(&second, "n", [&](const std::string&) { ++calledSecond; });

    center.post("n");
    EXPECT_EQ(calledFirst, 1);
    EXPECT_EQ(calledSecond, 0);
    EXPECT_EQ(calledLate, 0);  // added during the post: sees the next one
    center.post("n");
    EXPECT_EQ(calledFirst, 1);
    EXPECT_EQ(calledLate, 1);
    // Only late remains. first removed itself and second on the first post, and since first was
    // gone by the second post, late was not added twice.
    EXPECT_EQ(center.observerCount("n"), 1u);
}
