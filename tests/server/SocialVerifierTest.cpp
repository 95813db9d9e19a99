// The social networks' token checks on their own, against the loopback fakes: a token counts
// only when it is valid, this application's, and the claimed account's.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "server/social/FacebookVerifier.h"
#include "server/social/SocialVerifiers.h"
#include "server/social/TwitterVerifier.h"
#include "tests/server/FakeSocialNetworks.h"

namespace kelpa::server::testing {
namespace {

using Verdict = SocialVerifier::Verdict;
using Fake = FakeSocialNetworks;

// Each verifier gets the fake's address and the fake's own credentials, so only the proof under
// test varies between cases.
FacebookVerifier facebookAt(const std::string& url) { return FacebookVerifier({url, Fake::kAppID, Fake::kAppSecret}); }
TwitterVerifier twitterAt(const std::string& url) {
    return TwitterVerifier({url, Fake::kConsumerKey, Fake::kConsumerSecret});
}

TEST(FacebookVerifier, ConfirmsOnlyAValidTokenOfThisApplicationForTheClaimedUser) {
    Fake fake;
    const auto verifier = facebookAt(fake.url());
    const auto ann = fake.facebookToken("fb-ann");
    // A second token for the same user can be revoked while the first stays valid; the third
    // matches the user but was issued to another application.
    const auto revoked = fake.facebookToken("fb-ann");
    fake.revoke(revoked);
    const auto otherApp = fake.facebookToken("fb-ann", "another-app");
    // The third field of each proof stays empty in these Facebook cases; the Twitter cases below
    // put the token's secret there.
    const struct {
        const char* name;
        SocialProof proof;
        Verdict verdict;
    } cases[] = {
        {"own token", {"fb-ann", ann, ""}, Verdict::confirmed},
        {"someone else's identifier", {"fb-bob", ann, ""}, Verdict::rejected},
        {"revoked", {"fb-ann", revoked, ""}, Verdict::rejected},
        {"issued to another application", {"fb-ann", otherApp, ""}, Verdict::rejected},
        {"made up", {"fb-ann", "EAAmadeup", ""}, Verdict::rejected},
        {"characters of a query", {"fb-ann", ann + "&input_token=x", ""}, Verdict::rejected},
    };
    // Each row is reported by its name; the query-characters row expects a valid token with extra
    // "&input_token=" text appended to be rejected.
    for (const auto& c : cases) EXPECT_EQ(verifier.verify(c.proof), c.verdict) << c.name;
    // The application's own credentials must be right too.
    EXPECT_EQ(FacebookVerifier({fake.url(), Fake::kAppID, "wrong"}).verify({"fb-ann", ann, ""}), Verdict::rejected);
}

TEST(TwitterVerifier, ConfirmsOnlyARequestSignedWithTheTokensSecretForTheClaimedUser) {
    Fake fake;
    const auto verifier = twitterAt(fake.url());
    // twitterToken yields a token and its secret; a second pair for the same user is issued so
    // that it alone can be revoked.
    const auto [token, secret] = fake.twitterToken("1001");
    const auto [revoked, revokedSecret] = fake.twitterToken("1001");
    fake.revoke(revoked);
    const struct {
        const char* name;
        SocialProof proof;
        Verdict verdict;
    } cases[] = {
        {"own token", {"1001", token, secret}, Verdict::confirmed},
        {"someone else's identifier", {"1002", token, secret}, Verdict::rejected},
        {"wrong secret", {"1001", token, "guess"}, Verdict::rejected},
        {"no secret", {"1001", token, ""}, Verdict::rejected},
        {"revoked", {"1001", revoked, revokedSecret}, Verdict::rejected},
        {"made up", {"1001", "1-made-up", secret}, Verdict::rejected},
    };
    for (const auto& c : cases) EXPECT_EQ(verifier.verify(c.proof), c.verdict) << c.name;
    // An otherwise valid proof must be rejected when the consumer secret is wrong.
    EXPECT_EQ(TwitterVerifier({fake.url(), Fake::kConsumerKey, "wrong"}).verify({"1001", token, secret}),
              Verdict::rejected);
}

TEST(SocialVerifiers, ANetworkThatIsDownOrGoneIsUnreachableNotARejection) {
    // The fake sits in an optional so that it can be destroyed midway, turning "answers as down"
    // into "not there at all".
    std::optional<Fake> fake(std::in_place);
    const auto fbToken = fake->facebookToken("fb-ann");
    const auto [token, secret] = fake->twitterToken("1001");
    const auto facebook = facebookAt(fake->url());
    const auto twitter = twitterAt(fake->url());
    // A fake that is down must give unreachable, not rejected, so an outage is not reported as a
    // bad token.
    fake->setDown(true);
    EXPECT_EQ(facebook.verify({"fb-ann", fbToken, ""}), Verdict::unreachable);
    EXPECT_EQ(twitter.verify({"1001", token, secret}), Verdict::unreachable);
    // After reset the verifiers still hold the old address, where nothing listens any more.
    fake.reset();
    EXPECT_EQ(facebook.verify({"fb-ann", fbToken, ""}), Verdict::unreachable);
    EXPECT_EQ(twitter.verify({"1001", token, secret}), Verdict::unreachable);
}

class SocialConfig : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path) << text;
        return path;
    }
    void TearDown() override { std::filesystem::remove(path); }
    // The process id keeps parallel test processes off each other's file; every write in one test
    // overwrites this same path.
    std::string path = (std::filesystem::temp_directory_path() / ("kelpa-social-" + std::to_string(::getpid()) + ".json")).string();
};

TEST_F(SocialConfig, ReadsEitherNetworkAndLeavesTheOtherOff) {
    const auto both = SocialVerifiers::fromFile(write(
        R"({"facebook": {"appID": "a", "appSecret": "s"}, "twitter": {"consumerKey": "k", "consumerSecret": "c", "apiURL": "http://127.0.0.1:9/"}})"));
    // In these configurations type 0 is filled by the facebook section and type 1 by the twitter
    // section.
    EXPECT_TRUE(both.forType(0));
    EXPECT_TRUE(both.forType(1));
    const auto facebookOnly = SocialVerifiers::fromFile(write(R"({"facebook": {"appID": "a", "appSecret": "s"}})"));
    EXPECT_TRUE(facebookOnly.forType(0));
    EXPECT_FALSE(facebookOnly.forType(1));
    EXPECT_FALSE(SocialVerifiers().forType(0));
    // A default-constructed set has no verifier for either type, nor for an unknown type such as
    // 7.
    EXPECT_FALSE(SocialVerifiers().forType(7));
}

TEST_F(SocialConfig, AFaultyFileIsRefusedWithWhatIsWrong) {
    const struct {
        const char* text;
        const char* complaint;
    } cases[] = {
        {"not json", "is not a JSON object"},
        {R"({"facebook": {"appID": "a"}})", "facebook.appSecret must be a non-empty text"},
        {R"({"twitter": {"consumerKey": "", "consumerSecret": "c"}})", "twitter.consumerKey must be a non-empty text"},
        {R"({"twitter": "yes"})", "twitter must be an object"},
        {R"({"facebook": {"appID": "a", "appSecret": "s", "graphURL": "ftp://x"}})",
         "facebook.graphURL must be an http:// or https:// address"},
    };
    // Each text must throw runtime_error whose message contains the complaint; returning normally
    // counts as a failure.
    for (const auto& c : cases) {
        try {
            SocialVerifiers::fromFile(write(c.text));
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    }
    // A path that does not exist is refused with runtime_error too.
    EXPECT_THROW(SocialVerifiers::fromFile(path + ".missing"), std::runtime_error);
}

}  // namespace
}  // namespace kelpa::server::testing
