// A subscription leaves its centre when it goes, and outlives a centre that went first.
#include "platform/NotificationSubscription.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

TEST(NotificationSubscription, ObservesUntilItGoes) {
    auto centre = std::make_shared<NotificationCenter>();
    int told = 0;
    {
        NotificationSubscription first(centre, "ping", [&](const Notification&) { ++told; });
        NotificationSubscription moved;
        moved = std::move(first);
        centre->post("ping");
        EXPECT_EQ(told, 1);
        EXPECT_EQ(centre->observerCount("ping"), 1u);
    }
    EXPECT_EQ(centre->observerCount("ping"), 0u);
    centre->post("ping");
    EXPECT_EQ(told, 1);
}

TEST(NotificationSubscription, TheCentreMayGoFirst) {
    auto centre = std::make_shared<NotificationCenter>();
    NotificationSubscription subscription(centre, "ping", [](const Notification&) {});
    centre.reset();
    subscription.cancel();  // nothing to leave, nothing breaks
}

}  // namespace
}  // namespace kelpa::platform
