/*
 * Keeps observers in a map keyed by tokens that count up from 1, so post() calls those registered
 * for a name in the order they registered, synchronously, and removeObserver() takes a token that
 * addObserver() handed out.
 */
#include "platform/NotificationCenter.h"

#include <vector>

namespace kelpa::platform {

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
    const Token token = next_++;
    observers_.emplace(token, Entry{name, std::move(observer)});
    return token;
}

void NotificationCenter::removeObserver(Token token) { observers_.erase(token); }

std::size_t NotificationCenter::observerCount(const std::string& name) const {
    std::size_t count = 0;
    for (const auto& [token, entry] : observers_) count += entry.name == name ? 1 : 0;
    return count;
}

void NotificationCenter::post(const std::string& name, std::any object) {
    const Notification notification{name, std::move(object)};
    // Observers may add or remove observers while being told; work on a snapshot and skip
    // those removed meanwhile.
    std::vector<Token> tokens;
    for (const auto& [token, entry] : observers_) {
        if (entry.name == name) tokens.push_back(token);
    }
    for (Token token : tokens) {
        auto it = observers_.find(token);
        if (it == observers_.end()) continue;
        // The observer is copied before the call, so one that removes itself does not destroy the
        // function it is running in.
        auto observer = it->second.observer;
        observer(notification);
    }
}

}  // namespace kelpa::platform
