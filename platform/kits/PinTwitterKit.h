#pragma once

#include "platform/HttpClient.h"
#include "platform/kits/OAuth1Signer.h"
#include "platform/kits/SocialKitSettings.h"
#include "platform/kits/TwitterKit.h"

#include <chrono>
#include <memory>

namespace kelpa::platform {

class TwitterPinViewController;

// The Twitter kit of an installation with Twitter consumer keys: logs in with OAuth 1.0a and a
// PIN (Twitter's page opens in the browser and shows the PIN, which the person types into the
// kit's own screen), then signs its API calls with the session it got. A refused or unanswered
// login ends in an alert and completes without a session.
class PinTwitterKit : public TwitterKit, public std::enable_shared_from_this<PinTwitterKit> {
public:
    static constexpr const char* kFailureTitle = "Sign-in with Twitter failed";

    PinTwitterKit(SocialKitSettings::Twitter settings, std::chrono::milliseconds requestTimeout);

    void start() override {}
    void logInWithCompletion(LoginCompletion completion) override;
    void logOut() override;
    void loadUserWithID(const std::string& userID, LoadUserCompletion completion) override;
    std::optional<std::string> downloadImage(const std::string& url) override;

    // The authorize page of a request token.
    std::string authorizeURL(const std::string& requestToken) const;

private:
    struct Attempt;

    HttpRequest signedRequest(const std::string& method, const std::string& path,
                              const OAuth1Signer::Parameters& query, const OAuth1Signer::Credentials& credentials,
                              const OAuth1Signer::Parameters& extra) const;
    void askForPin(const std::shared_ptr<Attempt>& attempt, const std::string& token, const std::string& secret);
    void checkPin(const std::shared_ptr<Attempt>& attempt, const std::string& pin);
    // Each ends the attempt once: the screen goes and the completion is called.
    void succeed(std::shared_ptr<Attempt> attempt, TwitterSession session);
    void cancel(std::shared_ptr<Attempt> attempt);
    void fail(std::shared_ptr<Attempt> attempt, const std::string& message);
    void end(std::shared_ptr<Attempt> attempt);
    bool isCurrent(const std::shared_ptr<Attempt>& attempt) const { return attempt && attempt == attempt_; }

    SocialKitSettings::Twitter settings_;
    std::chrono::milliseconds requestTimeout_;
    std::optional<TwitterSession> session_;
    std::shared_ptr<Attempt> attempt_;
};

}  // namespace kelpa::platform
