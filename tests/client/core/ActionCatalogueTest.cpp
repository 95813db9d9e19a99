/*
 * Checks the action catalogue as a whole. Every entry's code is distinct and lies in the hundreds
 * from 1 to 6, maps back to its action, and has info() return the very entry listed by all(). It
 * also pins which codes need no signed-in user and shows that two actions share one wire name.
 */
#include "client/service/Action.h"

#include <gtest/gtest.h>

#include <set>

using kelpa::Action;
using kelpa::ActionCatalogue;

TEST(ActionCatalogue, FortyTwoDistinctCodesInTheirFamilies) {
    std::set<std::int32_t> codes;
    for (const auto& entry : ActionCatalogue::all()) {
        const auto code = ActionCatalogue::code(entry.action);
        EXPECT_TRUE(codes.insert(code).second) << code;
        // Integer division gives the family, so 305 falls in family 3; the two checks keep every
        // code between 100 and 699.
        EXPECT_GE(code / 100, 1);
        EXPECT_LE(code / 100, 6);
        EXPECT_EQ(ActionCatalogue::fromCode(code), entry.action);
        EXPECT_EQ(&ActionCatalogue::info(entry.action), &entry);
    }
    EXPECT_EQ(codes.size(), 42u);
    // Codes that fall in a family's range but have no entry are not actions.
    EXPECT_FALSE(ActionCatalogue::fromCode(304));
    EXPECT_FALSE(ActionCatalogue::fromCode(310));
}

TEST(ActionCatalogue, AnonymousActionsAreTheSignInsRegistrationsAndTheToken) {
    std::set<std::int32_t> anonymous;
    for (const auto& entry : ActionCatalogue::all()) {
        if (entry.anonymous) anonymous.insert(ActionCatalogue::code(entry.action));
    }
    EXPECT_EQ(anonymous, (std::set<std::int32_t>{100, 102, 104, 105, 106}));
    // leaveGroup and deleteGroup both send "removeGroup", so the name alone cannot tell the two
    // actions apart; only the code can.
    EXPECT_EQ(ActionCatalogue::info(Action::leaveGroup).name, "removeGroup");
    EXPECT_EQ(ActionCatalogue::info(Action::deleteGroup).name, "removeGroup");
}
