#pragma once

#include "platform/FormEncoding.h"
#include "platform/kits/FacebookKit.h"
#include "platform/kits/SocialKitSettings.h"

#include <chrono>
#include <memory>

namespace kelpa::platform {

class FacebookDeviceLoginViewController;
class Timer;

// The Facebook kit of an installation with a Facebook application: logs in through the
// device login flow (the person confirms a short code in any browser while the kit polls),
// then reads the account with the token it got. The kit's own screen shows the code; a
// refused, expired or unanswered login ends in an alert and fails the login's handler.
class DeviceLoginFacebookKit : public FacebookKit, public std::enable_shared_from_this<DeviceLoginFacebookKit> {
public:
    static constexpr const char* kGraphVersion = "v2.6";
    static constexpr const char* kFailureTitle = "Sign-in with Facebook failed";

    DeviceLoginFacebookKit(SocialKitSettings::Facebook settings, std::chrono::milliseconds requestTimeout);
    ~DeviceLoginFacebookKit() override;

    void logInWithReadPermissions(std::vector<std::string> permissions, LoginHandler handler) override;
    void logOut() override;
    std::optional<FacebookAccessToken> currentAccessToken() const override;
    void startGraphRequest(FacebookGraphRequest request, GraphCompletionHandler completionHandler) override;
    std::optional<std::string> fetchPicture(const std::string& socialID) override;
    void activateApp() override {}
    bool didFinishLaunchingWithOptions(const nlohmann::json&) override { return true; }
    bool openURL(const std::string&, const std::string&, const nlohmann::json&) override { return false; }

private:
    struct Attempt;

    HttpRequest graphPost(const std::string& path, FormEncoding::Fields fields) const;
    HttpRequest graphGet(const std::string& pathAndQuery) const;
    std::string clientAccessToken() const;

    void showCode(const std::shared_ptr<Attempt>& attempt, const nlohmann::json& reply);
    void schedulePoll(const std::shared_ptr<Attempt>& attempt);
    void poll(const std::shared_ptr<Attempt>& attempt);
    void readAccount(const std::shared_ptr<Attempt>& attempt, const std::string& accessToken);
    // Each ends the attempt once: the screen goes and the handler is called.
    void succeed(std::shared_ptr<Attempt> attempt, FacebookLoginResult result);
    void cancel(std::shared_ptr<Attempt> attempt);
    void fail(std::shared_ptr<Attempt> attempt, const std::string& message);
    bool isCurrent(const std::shared_ptr<Attempt>& attempt) const { return attempt && attempt == attempt_; }
    void end(std::shared_ptr<Attempt> attempt);

    SocialKitSettings::Facebook settings_;
    std::chrono::milliseconds requestTimeout_;
    std::optional<FacebookAccessToken> token_;
    std::shared_ptr<Attempt> attempt_;
};

}  // namespace kelpa::platform
