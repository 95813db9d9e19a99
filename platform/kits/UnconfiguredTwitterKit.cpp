/*
 * Implements the Twitter kit for an installation with no sign-in set up. Start and log-out do
 * nothing, and image downloads give nothing. Login shows an alert, and login and user lookups hand
 * their completions the error text.
 */
#include "platform/kits/UnconfiguredTwitterKit.h"

#include "platform/Async.h"
#include "platform/kits/KitPresentation.h"

namespace kelpa::platform {

void UnconfiguredTwitterKit::start() {}

void UnconfiguredTwitterKit::logInWithCompletion(LoginCompletion completion) {
    // The button would otherwise do nothing a person can see.
    KitPresentation::alert(notSetUpText, "");
    if (!completion) return;
    // Inside the onMain callback, the completion gets no value and errorText. A null completion
    // returns above, after the alert has shown.
    onMain([completion = std::move(completion)] { completion(std::nullopt, std::string(errorText)); });
}

void UnconfiguredTwitterKit::logOut() {}

void UnconfiguredTwitterKit::loadUserWithID(const std::string&, LoadUserCompletion completion) {
    if (!completion) return;
    onMain([completion = std::move(completion)] { completion(std::nullopt, std::string(errorText)); });
}

std::optional<std::string> UnconfiguredTwitterKit::downloadImage(const std::string&) {
    return std::nullopt;
}

}  // namespace kelpa::platform
