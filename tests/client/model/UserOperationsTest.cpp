// The signed-in user's lists: the cached-list rule of contacts and groups, the joined group
// settled by the groups load, the uncached lists, and the self guards.
#include "ModelFixture.h"

#include <future>

#include "client/model/Message.h"
#include "client/model/Position.h"

#include <functional>

using namespace kelpa;
using namespace kelpa::testing;

namespace {

// Collects the user ids of an optional list in list order, using "?" for a record without a
// userID; an absent list and an empty list both give an empty vector, so callers that must tell
// them apart check the optional first, as callInto does.
std::vector<std::string> ids(const std::optional<RecordList<User>>& users) {
    std::vector<std::string> result;
    if (users) {
        for (const auto& user : *users) result.push_back(user->userID.value_or("?"));
    }
    return result;
}
// Same as the user overload but for groups, reading groupID and using "?" when it is missing.
std::vector<std::string> ids(const std::optional<RecordList<Group>>& groups) {
    std::vector<std::string> result;
    if (groups) {
        for (const auto& group : *groups) result.push_back(group->groupID.value_or("?"));
    }
    return result;
}

// One cached list of the user, seen through the same questions.
struct CachedList {
    // Label put into the SCOPED_TRACE so a failing case names the list it ran against.
    const char* name;
    // The request action number: replies are queued against it and sent() finds the outgoing
    // request by it.
    int action;
    std::function<json(std::vector<std::string>)> reply;  // a reply carrying records with these ids
    // A reply of the wrong shape for this list; the table expects it to be treated exactly like no
    // reply, giving "Unknown Error" and leaving the cache untouched.
    json wrongShape;
    // With nullopt the cache is reset to unset; with a vector, even an empty one, the cache
    // becomes a fresh list of records built from those ids, replacing anything held before.
    std::function<void(User&, std::optional<std::vector<std::string>>)> setCache;
    // Reads the cache back as ids, or nullopt when it is unset, so an empty cache and no cache
    // compare differently.
    std::function<std::optional<std::vector<std::string>>(User&)> cache;
    // Calls the operation; its deliveries as (ids or none, error, synchronous).
    std::function<void(User&, bool reloading, std::vector<std::tuple<std::optional<std::vector<std::string>>, Info, bool>>&)> call;
};

// Runs the operation and records each delivery as (ids or none, error, synchronous). The flag
// lives in a shared_ptr so a handler delivered later by settle still reads a live value; it is
// false while the operation is running and true once it returns, so a delivery made inside the
// call is marked synchronous. The out vector is captured by reference and must outlive every
// delivery.
template <class T>
void callInto(std::function<void(ListHandler<T>)> operation,
              std::vector<std::tuple<std::optional<std::vector<std::string>>, Info, bool>>& out) {
    auto returned = std::make_shared<bool>(false);
    operation([&out, returned](std::optional<RecordList<T>> list, Info error) {
        std::optional<std::vector<std::string>> got;
        // Only a delivered list becomes ids, so an empty list arrives as an empty vector and a
        // failure as nullopt.
        if (list) got = ids(list);
        out.emplace_back(got, error, !*returned);
    });
    *returned = true;
}

// Contacts use action 501 and the service wraps the list in an object under "Contacts"; the wrong
// shape is the bare array that the groups reply uses.
const CachedList kContacts{
    "contacts", 501,
    [](std::vector<std::string> users) {
        json list = json::array();
        for (const auto& id : users) list.push_back(userJSON(id));
        return json{{"Contacts", list}};
    },
    json::array({userJSON("8")}),  // a bare list where an object is expected
    [](User& u, std::optional<std::vector<std::string>> cached) {
        // Resetting on nullopt returns at once; otherwise emplace starts an empty list that is
        // then filled.
        if (!cached) return u.contacts.reset();
        u.contacts.emplace();
        for (const auto& id : *cached) u.contacts->push_back(User::initWithJSON(userJSON(id)));
    },
    [](User& u) { return u.contacts ? std::optional(ids(u.contacts)) : std::nullopt; },
    [](User& u, bool reloading, auto& out) {
        callInto<User>([&](ListHandler<User> h) { u.getContactsWithCompletitionHandler(h, reloading); }, out);
    }};

// Groups use action 301 and come back as a bare array, unlike contacts; the wrong shape is a
// code/info envelope.
const CachedList kGroups{
    "groups", 301,
    [](std::vector<std::string> groups) {
        json list = json::array();
        for (const auto& id : groups) list.push_back(groupJSON(id));
        return list;
    },
    json{{"code", 1}, {"info", "who are you"}},  // an envelope where a list is expected
    [](User& u, std::optional<std::vector<std::string>> cached) {
        if (!cached) return u.groups.reset();
        u.groups.emplace();
        for (const auto& id : *cached) u.groups->push_back(Group::initWithJSON(groupJSON(id)));
    },
    [](User& u) { return u.groups ? std::optional(ids(u.groups)) : std::nullopt; },
    [](User& u, bool reloading, auto& out) {
        callInto<Group>([&](ListHandler<Group> h) { u.getGroupsWithCompletitionHandler(h, reloading); }, out);
    }};

// Each case starts from a given cache and reloading flag, queues an answer, and checks the
// deliveries, the request count and the cache afterwards, for contacts and groups alike.
TEST(CachedLists, FollowTheCacheRuleForContactsAndGroups) {
    using Ids = std::optional<std::vector<std::string>>;
    using Delivery = std::tuple<Ids, Info, bool>;
    // fresh queues a good reply for the ids in fresh, none queues nothing so the request gets no
    // reply, and wrongShape queues the list's wrongShape reply.
    enum class Answer { fresh, none, wrongShape };
    struct Case {
        const char* name;
        Ids cache;
        bool reloading;
        Answer answer;
        // How many HTTP requests the case expects: 0 when the cache answers alone, 1 otherwise.
        size_t requests;
        std::vector<Delivery> deliveries;
        // The cache expected once everything has settled.
        Ids cacheAfter;
    };
    const std::vector<std::string> held{"1", "2"};
    const std::vector<std::string> fresh{"3"};
    // The rule as the table states it: a held cache, even an empty one, answers synchronously with
    // no request unless reloading; when reloading, the held cache is delivered synchronously first
    // and the reply follows asynchronously. For example, "held, reloading" gives {1,2}
    // synchronously, then {3} later, and the cache ends as {3}. A failed reply keeps the old cache
    // and reports "Unknown Error".
    const Case cases[] = {
        {"held, not reloading", held, false, Answer::fresh, 0, {{held, {}, true}}, held},
        {"empty is a cache too", std::vector<std::string>{}, false, Answer::fresh, 0,
         {{std::vector<std::string>{}, {}, true}}, std::vector<std::string>{}},
        {"unset, not reloading", std::nullopt, false, Answer::fresh, 1, {{fresh, {}, false}}, fresh},
        {"unset, no reply", std::nullopt, false, Answer::none, 1, {{std::nullopt, "Unknown Error", false}},
         std::nullopt},
        {"held, reloading", held, true, Answer::fresh, 1, {{held, {}, true}, {fresh, {}, false}}, fresh},
        {"held, reloading, no reply", held, true, Answer::none, 1,
         {{held, {}, true}, {std::nullopt, "Unknown Error", false}}, held},
        {"held, reloading, wrong shape", held, true, Answer::wrongShape, 1,
         {{held, {}, true}, {std::nullopt, "Unknown Error", false}}, held},
        {"unset, reloading", std::nullopt, true, Answer::fresh, 1, {{fresh, {}, false}}, fresh},
    };
    for (const auto* list : {&kContacts, &kGroups}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(list->name) + ": " + c.name);
            // A new signed-in world for each case, so no cache or queued reply carries over
            // between cases.
            SignedIn w;
            list->setCache(*w.me, c.cache);
            if (c.answer == Answer::fresh) w.t.http().queueJSONForAction(list->action, list->reply(fresh));
            if (c.answer == Answer::wrongShape) w.t.http().queueJSONForAction(list->action, list->wrongShape);
            std::vector<Delivery> deliveries;
            list->call(*w.me, c.reloading, deliveries);
            // Lets the queued reply be answered and delivered before anything is checked.
            w.t.settle();
            EXPECT_EQ(deliveries, c.deliveries);
            EXPECT_EQ(w.t.http().count(), c.requests);
            EXPECT_EQ(list->cache(*w.me), c.cacheAfter);
            if (c.requests) {
                // The action is the only own field; userID is not counted among them and is
                // checked next.
                EXPECT_EQ(ownFields(w.sent(list->action).at(0)).size(), 1u);  // the action alone
                // "5" is the signed-in user, the same id the self guards refuse.
                EXPECT_EQ(FakeHttpClient::field(w.sent(list->action).at(0), "userID"), "5");
            }
        }
    }
}

// An empty list from a successful load is still a cache, so the second call is answered from it.
TEST(CachedLists, AnEmptyListOnceLoadedIsNotFetchedAgain) {
    SignedIn w;
    w.t.http().queueJSONForAction(501, {{"Contacts", json::array()}});
    ListCalls<User> first, second;
    w.me->getContactsWithCompletitionHandler(first.handler());
    w.t.settle();
    // Brackets the second call so ListCalls can mark a delivery made during it as synchronous.
    second.returned = false;
    w.me->getContactsWithCompletitionHandler(second.handler());
    second.returned = true;
    ASSERT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(second.calls[0].synchronous);
    EXPECT_EQ(second.calls[0].list->size(), 0u);
    // Only the first load reached the service.
    EXPECT_EQ(w.t.http().count(), 1u);
}

// A groups load sets the joined group from the signed-in user's memberships, and the last joined
// group in reply order wins. In the first case user 5 is joined to groups 1 and 3, so 3 wins. In
// the second case only user 6 is joined, so it is cleared. Failed loads keep the earlier joined
// group.
TEST(GroupsLoad, SettlesTheJoinedGroupLastJoinedWins) {
    struct Case {
        const char* name;
        std::optional<json> reply;
        std::optional<std::string> joinedAfter;  // "old" for the group joined before
    };
    const Case cases[] = {
        {"two joined, the later wins",
         json::array({groupJSON("1", {memberJSON("5", "1", true)}), groupJSON("2", {memberJSON("5", "2", false)}),
                      groupJSON("3", {memberJSON("5", "3", true)})}),
         "3"},
        {"joined to none clears it", json::array({groupJSON("1", {memberJSON("5", "1", false), memberJSON("6", "1", true)})}),
         std::nullopt},
        {"an empty list clears it", json::array(), std::nullopt},
        {"no reply leaves it", std::nullopt, "old"},
        {"an envelope leaves it", json{{"code", 1}, {"info", "x"}}, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedIn w;
        // A joined group set before the load, so the "leaves it" cases have something to keep.
        auto old = Group::initWithJSON(groupJSON("old"));
        Group::setJoinedGroup(old);
        if (c.reply) w.t.http().queueJSONForAction(301, *c.reply);
        Info seenJoinedInHandler;
        // Reads the joined group inside the handler to see the state at delivery time.
        w.me->getGroupsWithCompletitionHandler([&](auto, Info) {
            auto joined = Group::getJoinedGroup();
            seenJoinedInHandler = joined ? joined->groupID : std::nullopt;
        });
        w.t.settle();
        auto joined = Group::getJoinedGroup();
        EXPECT_EQ(joined ? joined->groupID : std::nullopt, c.joinedAfter);
        EXPECT_EQ(seenJoinedInHandler, c.joinedAfter);  // settled before the handler runs
        // Only when the joined group came from the reply: it must be the cached record itself. In
        // the first case group 3 is both the winner and the last record.
        if (joined && c.joinedAfter != "old") {
            EXPECT_EQ(joined, w.me->groups->back());  // the cached record itself
        }
    }
}

TEST(GroupsLoad, AListAskedForBeforeAJoinOrLeaveDoesNotUndoIt) {
    struct Case {
        const char* name;
        bool joinedBefore;         // joined to group 1 when the list is asked for
        bool joinInBetween;        // else a leave
        std::optional<std::string> joinedAfter;
    };
    const Case cases[] = {
        {"a leave stays a leave", true, false, std::nullopt},
        {"a join stays a join", false, true, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedIn w;
        // Group 1's membership for user 5 matches the state before the change.
        auto one = Group::initWithJSON(groupJSON("1", {memberJSON("5", "1", c.joinedBefore)}));
        auto two = Group::initWithJSON(groupJSON("2", {memberJSON("5", "2", false)}));
        if (c.joinedBefore) Group::setJoinedGroup(one);
        // The list leaves the service before the join or leave and arrives after it: it still
        // says what was true when it was made.
        std::promise<void> gate;
        // The responder holds back only the list request until the gate opens, so the list is
        // built before the join or leave but arrives after it. A shared future is used because the
        // responder lambda is copied.
        auto opened = gate.get_future().share();
        // The list as it stood at request time: group 1 with user 5's old membership and group 2
        // with no members.
        const json list = json::array({groupJSON("1", {memberJSON("5", "1", c.joinedBefore)}), groupJSON("2", {})});
        w.t.http().setResponder([opened, list](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            // Only the list request is held back; other actions go on to the replies queued below.
            if (request.body.find("action=301") == std::string::npos) return std::nullopt;
            opened.wait();
            return FakeHttpClient::json(list);
        });
        bool loaded = false;
        // Passing true sends the request whatever the cache holds.
        w.me->getGroupsWithCompletitionHandler([&](auto, Info) { loaded = true; }, true);
        bool changed = false;
        // 305 acknowledges the join and 308 the leave.
        w.t.http().queueJSONForAction(c.joinInBetween ? 305 : 308, {{"code", 0}});
        auto done = [&](std::int32_t code, Info) { changed = code == 0; };
        if (c.joinInBetween) two->joinWithCompletitionHandler(done);
        else one->unjoinWithCompletitionHandler(done);
        // Waits for the change to be acknowledged while the list is still held; the ten-second
        // bound turns a stuck responder into a failure instead of a hang.
        ASSERT_TRUE(w.t.loop().runUntil([&] { return changed; }, std::chrono::seconds(10)));
        gate.set_value();
        w.t.settle();
        ASSERT_TRUE(loaded);
        auto joined = Group::getJoinedGroup();
        // A leave stays nullopt although the stale list shows user 5 joined to group 1, and a join
        // stays "2" although the list shows group 2 without members.
        EXPECT_EQ(joined ? joined->groupID : std::nullopt, c.joinedAfter);
    }
}

// Action 111 matches address book numbers, and its result replaces the contact cache.
TEST(AddressBookMatch, ReplacesTheContactCache) {
    SignedIn w;
    kContacts.setCache(*w.me, std::vector<std::string>{"1"});
    w.t.http().queueJSONForAction(111, json::array({userJSON("7"), userJSON("8")}));
    ListCalls<User> matched;
    w.me->getContactsUsingKelpaFromOwnAdressbook("+49301,+49302", matched.handler());
    w.t.settle();
    ASSERT_EQ(matched.calls.size(), 1u);
    EXPECT_EQ(ids(matched.calls[0].list), (std::vector<std::string>{"7", "8"}));
    // The numbers go unchanged, as one comma-separated "Numbers" field after the action.
    EXPECT_EQ(ownFields(w.sent(111).at(0)),
              (std::vector<std::pair<std::string, std::string>>{{"action", "111"}, {"Numbers", "+49301,+49302"}}));

    ListCalls<User> later;
    // The cache now holds 7 and 8, so this read is answered at once and the request count stays at
    // 1.
    w.me->getContactsWithCompletitionHandler(later.handler());
    ASSERT_EQ(later.calls.size(), 1u);
    EXPECT_EQ(ids(later.calls[0].list), (std::vector<std::string>{"7", "8"}));
    EXPECT_EQ(w.t.http().count(), 1u);

    // No reply: its own error text, and the cache stays.
    ListCalls<User> failed;
    // No reply is queued for this second match.
    w.me->getContactsUsingKelpaFromOwnAdressbook("+49303", failed.handler());
    w.t.settle();
    ASSERT_EQ(failed.calls.size(), 1u);
    EXPECT_FALSE(failed.calls[0].list);
    // This failure has its own text, not the "Unknown Error" that the cached loads give.
    EXPECT_EQ(failed.calls[0].error, "no contacts found");
    EXPECT_EQ(ids(w.me->contacts), (std::vector<std::string>{"7", "8"}));
}

// Lists that are never cached: what each sends and which error text it gives.
TEST(UncachedLists, SendTheirFieldsAndReportTheirOwnErrorText) {
    struct Case {
        const char* name;
        int action;
        // The own fields expected after the action, in order.
        std::vector<std::pair<std::string, std::string>> fields;
        json reply;       // a good reply
        json wrongShape;  // counts as no reply
        // The exact failure text; getMessagesWithUser gives "Unknown error" in lower case.
        std::string error;
        // Calls the operation; reports (count of records or -1 for none, error).
        std::function<void(SignedIn&, std::function<void(int, Info)>)> call;
    };
    auto other = User::initWithJSON(userJSON("9"));
    auto group = Group::initWithJSON(groupJSON("17"));
    const Case cases[] = {
        {"getAllAvailableUsers", 107, {}, json::array({userJSON("1"), userJSON("2")}), json{{"code", 1}, {"info", "x"}},
         "Unknown Error",
         [](SignedIn& w, auto done) {
             // -1 stands for no list, so a failure cannot be mistaken for an empty list.
             w.me->getAllAvailableUsers([done](auto list, Info e) { done(list ? int(list->size()) : -1, e); });
         }},
        {"getMessagesWithUser", 601, {{"toUserID", "9"}},
         json::array({{{"messageID", 1}, {"text", "hi"}, {"fromUserID", "9"}}}), json::object(), "Unknown error",
         [other](SignedIn& w, auto done) {
             w.me->getMessagesWithUser(other, [done](auto list, Info e) { done(list ? int(list->size()) : -1, e); });
         }},
        {"loadPositions", 201, {{"groupID", "17"}}, json::array({{{"deviceID", "D5"}, {"lati", 1}, {"longi", 2}}}),
         json{{"Positions", json::array()}}, "Unknown Error",
         [group](SignedIn&, auto done) {
             group->loadPositionsWithCompletitionHandler(
                 [done](auto list, Info e) { done(list ? int(list->size()) : -1, e); });
         }},
        {"getUserFromID", 114, {{"loadID", "9"}}, userJSON("9"), json::array({userJSON("9")}), "Unknown Error",
         [](SignedIn&, auto done) {
             // A one-object load: the good reply is a single object and the wrong shape is a
             // one-element list.
             User::getUserFromID("9", [done](auto user, Info e) { done(user ? 1 : -1, e); });
         }},
        {"getGroupFromID", 312, {{"loadID", "17"}}, groupJSON("17"), json{{"code", 1}}, "Unknown Error",
         [](SignedIn&, auto done) {
             Group::getGroupFromID("17", [done](auto group, Info e) { done(group ? 1 : -1, e); });
         }},
    };
    for (const auto& c : cases) {
        // Variant 0 queues the good reply, variant 1 queues nothing, and variant 2 queues the
        // wrong shape.
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(std::string(c.name) + " variant " + std::to_string(variant));
            SignedIn w;
            if (variant == 0) w.t.http().queueJSONForAction(c.action, c.reply);
            if (variant == 2) w.t.http().queueJSONForAction(c.action, c.wrongShape);
            std::vector<std::tuple<int, Info, bool>> got;
            // Records whether the handler ran on the main thread.
            c.call(w, [&](int n, Info e) { got.emplace_back(n, e, w.t.loop().isMainThread()); });
            w.t.settle();
            ASSERT_EQ(got.size(), 1u);
            if (variant == 0) {
                // Each good reply holds at least one record, so success gives a positive count.
                EXPECT_GT(std::get<0>(got[0]), 0);
                EXPECT_EQ(std::get<1>(got[0]), std::nullopt);
            } else {
                EXPECT_EQ(std::get<0>(got[0]), -1);
                EXPECT_EQ(std::get<1>(got[0]), c.error);
            }
            // Every delivery, success or failure, runs on the main thread.
            EXPECT_TRUE(std::get<2>(got[0]));
            auto fields = ownFields(w.sent(c.action).at(0));
            // Drops the action, which comes first among the own fields, leaving only the
            // operation's own fields to compare.
            fields.erase(fields.begin());
            EXPECT_EQ(fields, c.fields);
            EXPECT_EQ(FakeHttpClient::field(w.sent(c.action).at(0), "userID"), "5");
            // Exactly one request per variant, with no retry after a failure.
            EXPECT_EQ(w.t.http().count(), 1u);
        }
    }
    EXPECT_FALSE(group->members->size());  // positions are not kept on the group
}

// A one-object load refused by the service: an envelope is never taken for the record, and
// the service's reason reaches the caller when it gave one.
TEST(OneObjectLoads, EnvelopesAreRefusalsWithTheServiceReason) {
    struct Case {
        json reply;
        Info error;
    };
    // A code of 0 without a record is still a refusal, and an info text reaches the caller whether
    // or not a code comes with it.
    const Case cases[] = {
        {json{{"code", 1}}, "Unknown Error"},
        {json{{"code", 0}}, "Unknown Error"},
        {json{{"code", 1}, {"info", "not a member"}}, "not a member"},
        {json{{"info", "gone"}}, "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        SignedIn w;
        // The same envelope is queued for both actions, so each load faces the same refusal.
        w.t.http().queueJSONForAction(312, c.reply);
        w.t.http().queueJSONForAction(114, c.reply);
        std::vector<std::pair<bool, Info>> got;
        Group::getGroupFromID("17", [&](auto group, Info e) { got.emplace_back(bool(group), e); });
        User::getUserFromID("9", [&](auto user, Info e) { got.emplace_back(bool(user), e); });
        w.t.settle();
        ASSERT_EQ(got.size(), 2u);
        for (const auto& [built, error] : got) {
            EXPECT_FALSE(built);
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(UncachedLists, RecordsComeInReplyOrderAndAreNotCached) {
    SignedIn w;
    // One messageID is a number and the other a string; both come out as strings, "12" and "13".
    w.t.http().queueJSONForAction(601, json::array({{{"messageID", 12}, {"text", "a"}, {"fromUserID", "9"}},
                                                    {{"messageID", "13"}, {"text", "b"}, {"fromUserID", "5"}}}));
    std::vector<std::string> messageIDs;
    w.me->getMessagesWithUser(User::initWithJSON(userJSON("9")), [&](std::optional<RecordList<Message>> list, Info) {
        // value_or turns a failed delivery into no ids at all.
        for (const auto& m : list.value_or(RecordList<Message>{})) messageIDs.push_back(m->messageID);
    });
    w.t.http().queueJSONForAction(107, json::array({userJSON("2"), userJSON("1")}));
    std::vector<std::string> userIDs;
    w.me->getAllAvailableUsers([&](auto list, Info) { userIDs = ids(list); });
    w.t.settle();
    EXPECT_EQ(messageIDs, (std::vector<std::string>{"12", "13"}));
    // Reply order is kept as it came ("2" before "1"), not sorted.
    EXPECT_EQ(userIDs, (std::vector<std::string>{"2", "1"}));
    // Neither list touched the contact or group cache.
    EXPECT_FALSE(w.me->contacts);
    EXPECT_FALSE(w.me->groups);
}

TEST(SelfGuards, AddingOrRemovingOneselfFailsAtOnceAndSendsNothing) {
    SignedIn w;
    StatusCalls add, remove;
    // "5" is the signed-in user's own id, given as text.
    w.me->addContact("5", add.handler(w.t));
    // Removal takes a user record whose id is the signed-in user's own.
    w.me->removeContact(User::initWithJSON(userJSON("5")), remove.handler(w.t));
    // Synchronous: the calls are there before the loop ran.
    ASSERT_EQ(add.calls.size(), 1u);
    ASSERT_EQ(remove.calls.size(), 1u);
    EXPECT_EQ(add.calls[0].code, 1);
    EXPECT_EQ(add.calls[0].info, "Cannot add self");
    EXPECT_EQ(remove.calls[0].code, 1);
    EXPECT_EQ(remove.calls[0].info, "cannot delete self");
    // Settling afterwards sends nothing and does not deliver a second time.
    w.t.settle();
    EXPECT_EQ(w.t.http().count(), 0u);
    EXPECT_EQ(add.calls.size(), 1u);

    // The comparison is of the exact text.
    w.me->addContact("05", nullptr);
    w.t.settle();
    EXPECT_EQ(w.countOf(500), 1u);
}

// An add refused with code 1 must not start a contacts reload (action 501).
TEST(ContactChanges, RefusalStartsNoReload) {
    SignedIn w;
    w.t.http().queueJSONForAction(500, {{"code", 1}, {"info", "unknown user"}});
    w.me->addContact("9", nullptr);
    w.t.settle();
    EXPECT_EQ(w.countOf(501), 0u);
}

// A successful add (500) starts a contacts reload (501), and its list replaces the cache: {1}
// becomes {1, 9}.
TEST(ContactChanges, TheReloadReplacesTheCacheBeforeLaterReads) {
    SignedIn w;
    kContacts.setCache(*w.me, std::vector<std::string>{"1"});
    w.t.http().queueJSONForAction(500, {{"code", 0}});
    w.t.http().queueJSONForAction(501, kContacts.reply({"1", "9"}));
    StatusCalls added;
    w.me->addContact("9", added.handler(w.t));
    w.t.settle();
    // The handler is called once, with code 0 and no info.
    EXPECT_EQ(added.calls, (std::vector<StatusCalls::Call>{{0, std::nullopt, true}}));
    EXPECT_EQ(ids(w.me->contacts), (std::vector<std::string>{"1", "9"}));
}

// -1 maps to email, 0 to facebook and 1 to twitter; any other value, above or below, gives
// "UNDEFINED".
TEST(SocialType, HasItsText) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {-1, "email"}, {0, "facebook"}, {1, "twitter"}, {5, "UNDEFINED"}, {-2, "UNDEFINED"}};
    for (const auto& [type, text] : cases) {
        User user;
        user.socialType = type;
        EXPECT_EQ(user.getSocialTypeAsString(), text) << type;
    }
}

}  // namespace
