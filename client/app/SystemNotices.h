#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace kelpa {

class Group;
class User;

// What the app tells the desktop's notification area while its window is not looked at: a chat
// message, a request to join the group this device advertises, another member's arrival at a
// waypoint. Each is raised by the same event that updates the app itself; while the window is
// active the app shows it there and nothing goes to the desktop. A click on a notice brings the
// window up on the screen that belongs to it.
class SystemNotices {
public:
    static constexpr const char* kJoinRequestSummary = "Join request";
    static constexpr const char* kNewMessageSummary = "New message";

    // A chat push: the sender's name over the message's text; a click opens the chat with them
    // (the contacts when the push names nobody).
    static void chatMessagePushed(const nlohmann::json& payload);
    // The leader is asked whether somebody may join `group`; `question` is the prompt's text.
    // A click shows the prompt, or the group's details once the prompt is answered.
    static void joinRequested(const std::shared_ptr<Group>& group, const std::string& question);
    // `memberName` arrived at waypoint `waypoint` of the joined `group`; a click opens the trip
    // board over the live map.
    static void arrived(const std::string& memberName, const std::string& waypoint, const Group& group);

    // Whether a notice would go to the desktop now: a notifier is there and the window is not
    // looked at.
    static bool wanted();

private:
    static void show(std::string summary, std::string body, std::function<void()> onOpen);
    static void openChat(const std::shared_ptr<User>& contact);
    static void openGroup(const std::shared_ptr<Group>& group);
    static void openTripBoard();
};

}  // namespace kelpa
