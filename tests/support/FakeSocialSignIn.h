#pragma once

#include "LoopbackHttpServer.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelpa::testing {

// Facebook's Graph API and Twitter's API on one loopback port, as far as the app's kits and
// the service's verification use them: the device login with its polling, the PIN-based
// OAuth 1.0a login (every Twitter request's signature is checked), the account lookups, the
// pictures, and the token checks the service makes. The test plays the person in the browser:
// it confirms or refuses a Facebook code, or reads the PIN of a Twitter authorisation.
class FakeSocialSignIn {
public:
    static constexpr const char* kAppID = "4711";
    static constexpr const char* kClientToken = "client-token";
    static constexpr const char* kAppSecret = "app-secret";
    static constexpr const char* kConsumerKey = "consumer-key";
    static constexpr const char* kConsumerSecret = "consumer secret/+";
    // A valid PNG, the picture of every account.
    static const std::string& picture();

    // What answers the device login's polls for a code.
    enum class CodeState { pending, slowDown, confirmed, refused, expired };

    FakeSocialSignIn();

    std::string url() const { return server_.url(); }
    // Facebook: the account that confirms the next codes, and whether it grants "email".
    void facebookAccount(const std::string& userID, const std::string& name, bool grantsEmail = true);
    // The person's answer in the browser for the code shown as `userCode` (every code when empty).
    void answerCode(CodeState state, const std::string& userCode = "");
    // The codes handed out and how often their state was asked for.
    std::vector<std::string> userCodes() const;
    int polls() const;
    // Twitter: the account that authorises request tokens, and the PIN shown for the latest one
    // (empty before any).
    void twitterAccount(const std::string& userID, const std::string& name);
    std::string latestPin() const;
    // While set, every request is answered by closing the connection.
    void setHangingUp(bool hangingUp);
    // The request lines received, in order.
    std::vector<std::string> requestLines() const;
    // The service's social configuration pointing at this fake, written into `dir`.
    std::string writeServiceConfig(const std::string& dir) const;

private:
    LoopbackHttpServer::Reply answer(const std::string& raw);
    LoopbackHttpServer::Reply facebook(const std::string& method, const std::string& path,
                                       std::map<std::string, std::string> fields);
    LoopbackHttpServer::Reply twitter(const std::string& raw, const std::string& method, const std::string& target);
    // The account a valid Twitter signature made with, or empty.
    std::string signedBy(const std::string& raw, const std::string& method, const std::string& target,
                         std::map<std::string, std::string>& oauth);

    struct Code {
        std::string userCode;
        CodeState state = CodeState::pending;
    };
    struct Account {
        std::string userID;
        std::string name;
        std::string secret;  // Twitter
        bool grantsEmail = true;
        bool request = false;  // a Twitter request token, not yet exchanged
        std::string pin;
    };

    mutable std::mutex mutex_;
    Account facebookAccount_{"10001", "Fay Book", {}, true, false, {}};
    Account twitterAccount_{"20002", "Tom Tweet", {}, true, false, {}};
    std::map<std::string, Code> codes_;          // device code -> state
    std::map<std::string, Account> facebookTokens_;
    std::map<std::string, Account> twitterTokens_;  // request and access tokens
    std::vector<std::string> userCodes_;
    std::string latestPin_;
    int polls_ = 0;
    int issued_ = 0;
    bool hangingUp_ = false;
    std::vector<std::string> lines_;
    LoopbackHttpServer server_;
};

}  // namespace kelpa::testing
