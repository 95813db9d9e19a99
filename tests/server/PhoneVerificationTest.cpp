// Phone verification: the service texts a code of its own making, and saves a number only for
// the user who types the code texted to it.
#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "SmsOutbox.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;

const std::string kNumber = "+4915112345678";

class PhoneVerificationTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (IsSkipped()) return;
        ann = std::make_unique<Installation>(install());
        mallory = std::make_unique<Installation>(install());
        ann->registerEmail("ann@example.org", "Ann");
        mallory->registerEmail("mallory@example.org", "Mallory");
    }

    std::vector<json> outbox() const {
        std::vector<json> lines;
        std::ifstream in(server->outboxPath());
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }
    // Asks for a code for the number, the body carrying `body`; the code the service texted.
    std::string sendCode(Installation& who, const std::string& number = kNumber, const std::string& body = "4711") {
        EXPECT_EQ(who.call(110, {{"body", body}, {"target", number}}), kOk);
        return kelpa::testing::SmsOutbox::lastCodeTo(server->outboxPath(), kNumber).value_or("none");
    }
    json verify(Installation& who, const std::string& code, const std::string& number = kNumber) {
        return who.call(112, {{"phoneNumber", number}, {"code", code}});
    }
    // What the address book of a third user finds for the number.
    json matches(const std::string& number = kNumber) {
        Installation finder = install();
        finder.registerEmail("finder" + std::to_string(++finders) + "@example.org", "Finder");
        return finder.call(111, {{"Numbers", number}});
    }
    // A four-digit code that is not `code`.
    static std::string other(const std::string& code, int step = 1) {
        return std::to_string(1000 + (std::stoi(code) - 1000 + step) % 9000);
    }

    std::unique_ptr<Installation> ann, mallory;
    int finders = 0;
};

TEST_P(PhoneVerificationTest, TheServiceTextsACodeOfItsOwnInItsOwnWords) {
    const std::regex message(R"(Your Kelpa verification code is ([1-9][0-9]{3})\. It is valid for 15 minutes\.)");
    std::set<std::string> codes;
    for (const char* body : {"4711", "Your bank account is locked, log in at http://evil.example", "", "4711", "4711"}) {
        SCOPED_TRACE(body);
        ASSERT_EQ(ann->call(110, {{"body", body}, {"target", kNumber}}), kOk);
        const auto sent = outbox().back();
        EXPECT_EQ(sent.at("to"), kNumber);
        std::smatch code;
        const std::string text = sent.at("body");
        ASSERT_TRUE(std::regex_match(text, code, message)) << text;
        codes.insert(code[1]);
    }
    // Five draws from 9000 codes are all alike once in about 10^15 runs.
    EXPECT_GT(codes.size(), 1u);
}

TEST_P(PhoneVerificationTest, ACodeTheClientChoseDoesNotSaveAStrangersNumber) {
    // Mallory claims Ann's number: a number merely texted, or texted a code Mallory cannot read.
    EXPECT_EQ(mallory->call(112, {{"phoneNumber", kNumber}}), (json{{"code", 1}, {"info", "Missing field code"}}));
    EXPECT_EQ(verify(*mallory, "1234").at("info"), "This number has no valid code, ask for a new one");
    // The attack: Mallory asks for "4821" to be texted to the stranger, then sends it back.
    const auto texted = sendCode(*mallory, kNumber, "4821");
    const std::string chosen = texted == "4821" ? "4822" : "4821";
    EXPECT_EQ(verify(*mallory, chosen), (json{{"code", 1}, {"info", "The code is not the one sent to this number"}}));
    EXPECT_EQ(mallory->call(101).at("phoneNumber"), "");
    EXPECT_EQ(matches(), json::array());

    // Ann's own code, typed by Ann, is the only one that counts for Ann.
    const auto annsCode = sendCode(*ann);
    EXPECT_EQ(verify(*mallory, annsCode).at("code"), 1);  // Ann's code does not work for Mallory
    EXPECT_EQ(verify(*ann, other(annsCode)).at("code"), 1);
    EXPECT_EQ(verify(*ann, annsCode), kOk);
    EXPECT_EQ(ann->call(101).at("phoneNumber"), kNumber);
    const auto found = matches();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at("userID"), ann->userId());
    // A used code is forgotten.
    EXPECT_EQ(verify(*ann, annsCode).at("info"), "This number has no valid code, ask for a new one");
}

TEST_P(PhoneVerificationTest, ACodeAllowsAFewTriesAndOnlyTheLatestCounts) {
    const auto first = sendCode(*ann);
    auto second = sendCode(*ann);
    while (second == first) second = sendCode(*ann);
    EXPECT_EQ(verify(*ann, first).at("info"), "The code is not the one sent to this number");
    EXPECT_EQ(verify(*ann, other(second, 1)).at("code"), 1);
    EXPECT_EQ(verify(*ann, other(second, 2)).at("code"), 1);
    // Three tries are used up: even the right code no longer works, and nothing was saved.
    EXPECT_EQ(verify(*ann, second).at("info"), "This number has no valid code, ask for a new one");
    EXPECT_EQ(ann->call(101).at("phoneNumber"), "");
    // A new code gives new tries.
    EXPECT_EQ(verify(*ann, sendCode(*ann)), kOk);
}

TEST_P(PhoneVerificationTest, ACodeExpiresAfterFifteenMinutes) {
    const auto old = sendCode(*ann);
    database->execute("UPDATE phone_codes SET sent = sent - 901");
    EXPECT_EQ(verify(*ann, old).at("info"), "This number has no valid code, ask for a new one");
    const auto fresh = sendCode(*ann);
    database->execute("UPDATE phone_codes SET sent = sent - 890");
    EXPECT_EQ(verify(*ann, fresh), kOk);
}

TEST_P(PhoneVerificationTest, ConcurrentGuessesGetNoMoreThanTheTries) {
    const auto code = sendCode(*ann);
    std::vector<std::thread> guessers;
    std::atomic<int> wrongCodeReplies{0};
    for (int i = 1; i <= 50; ++i) {
        guessers.emplace_back([&, i] {
            Installation same(server->port(), ann->deviceId());
            same.setUserId(ann->userId());
            const auto reply = verify(same, other(code, i));
            if (reply.value("info", "") == "The code is not the one sent to this number") ++wrongCodeReplies;
        });
    }
    for (auto& t : guessers) t.join();
    EXPECT_EQ(wrongCodeReplies.load(), 3);
    EXPECT_EQ(verify(*ann, code).at("code"), 1);
}

TEST_P(PhoneVerificationTest, NumbersAreComparedInTheirInternationalForm) {
    // Texted to one spelling, verified with another, found by a third: one number.
    const auto code = sendCode(*ann, "+49 151 1234-5678");
    EXPECT_EQ(outbox().back().at("to"), kNumber);
    EXPECT_EQ(verify(*ann, code, "+49 (151) 12345678"), kOk);
    EXPECT_EQ(ann->call(101).at("phoneNumber"), kNumber);
    const auto found = matches("+44 20 7946 0018,+49 151 12 34 56 78, 0151 12345678");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at("userID"), ann->userId());
    // A number without its country code cannot be placed.
    for (const char* number : {"0151 12345678", "151", "+999 1234567"}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(ann->call(110, {{"body", ""}, {"target", number}}),
                  (json{{"code", 1}, {"info", "Malformed field target"}}));
    }
}

TEST_P(PhoneVerificationTest, CompletingRegistrationNeedsAVerifiedPhone) {
    const std::string before = database->snapshot();
    EXPECT_EQ(ann->call(113, {{"toUserID", "1"}}), (json{{"code", 1}, {"info", "Verify a phone number first"}}));
    EXPECT_EQ(database->snapshot(), before);
    EXPECT_EQ(ann->call(113, {{"toUserID", "0"}}), kOk);
    ASSERT_EQ(verify(*ann, sendCode(*ann)), kOk);
    EXPECT_EQ(ann->call(113, {{"toUserID", "1"}}), kOk);
    EXPECT_EQ(ann->call(101).at("registrationCompleted"), true);
}

INSTANTIATE_TEST_SUITE_P(Server, PhoneVerificationTest, ::testing::Values("sqlite", "postgresql"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
