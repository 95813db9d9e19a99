/*
 * Registers the actions on users: rename, list, send a phone code, check it, mark registration
 * completed, and load one user. Phone verification spans two of them. sendSms applies rate limits,
 * logs the attempt, stores a keyed hash of a fresh code, and sends the text in an offloaded step.
 * updatePhoneNumber checks the submitted code against the stored hash within a limited number of
 * tries, then records the number as verified. Registration can be marked completed only after a
 * number is verified.
 */
#include "server/actions/UserActions.h"

#include "server/actions/ActionContext.h"
#include "server/actions/Dispatcher.h"
#include "server/phone/PhoneNumber.h"
#include "server/phone/VerificationCode.h"
#include "server/actions/RecordJson.h"
#include "server/actions/Refusal.h"
#include "server/actions/Replies.h"

namespace kelpa::server {
namespace {

// Upper bound on the number of users allUsers lists.
constexpr std::int64_t kMaxListedUsers = 500;

std::string phone(const Request& r, const std::string& field) {
    const auto number = PhoneNumber::parse(r.text(field, PhoneNumber::kMaxLength));
    if (!number) throw Refusal("Malformed field " + field);
    return *number;
}

Step updateDisplayName(ActionContext& c) {
    const auto me = c.signedInUser();
    // Display names are read up to 64 characters.
    c.store().setDisplayName(me, c.request().text("displayName", 64));
    return Replies::ok();
}

Step allUsers(ActionContext& c) {
    const auto me = c.signedInUser();
    auto list = nlohmann::json::array();
    // Each user's private fields are shown only on the caller's own row.
    for (const auto& u : c.store().users(kMaxListedUsers)) list.push_back(RecordJson::user(u, u.id == me));
    return Step::reply(std::move(list));
}

std::string verificationCode(const Request& r, const std::string& field) {
    // Up to 320 characters are read; VerificationCode::parse decides whether they form a code.
    const auto code = VerificationCode::parse(r.text(field, 320));
    if (!code) throw Refusal("Field " + field + " must be the four-digit code");
    return *code;
}

// The code is the service's own: one the client chose would prove nothing, since anyone could
// claim anyone's number with it. The request's body is not read (older clients send their
// own digits there).
Step sendSms(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto target = phone(c.request(), "target");
    const auto& limits = c.services().limits;
    const auto hourAgo = c.now() - 3600;
    // Two hourly limits, one per sender and one per target number, are both counted from an hour
    // ago; reaching either refuses before anything is logged.
    if (c.store().smsCountByUser(me, hourAgo) >= limits.smsPerUserPerHour ||
        c.store().smsCountByTarget(target, hourAgo) >= limits.smsPerNumberPerHour)
        throw Refusal("Too many text messages, try again later");
    // The per-address limit is checked only after both store-based limits pass.
    c.countPerAddress(c.services().smsByAddress, "Too many text messages, try again later");
    // The attempt is logged before sending, so it counts toward the limits while the text is in
    // flight.
    const auto attempt = c.store().logSms(me, target, c.now());
    const auto code = VerificationCode::make();
    // Only the latest code texted to a number counts.
    c.store().savePhoneCode(me, target, VerificationCode::hash(c.services().deviceKeys, me, target, code), c.now());
    // The lambda captures the values by copy and the sms service by reference. If sending fails,
    // Step::inDb removes the logged attempt and the saved code before answering failure.
    return Step::offload([me, target, code, attempt, &sms = c.services().sms] {
        if (sms.send(target, VerificationCode::message(code))) return Replies::ok();
        return Step::inDb([me, target, attempt](ActionContext& c) {
            c.store().forgetSms(attempt);
            c.store().forgetPhoneCode(me, target);
            return Step::reply(Replies::failure(1, "Sending the text message failed"));
        });
    });
}

Step updatePhoneNumber(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto number = phone(c.request(), "phoneNumber");
    const auto code = verificationCode(c.request(), "code");
    const auto& keys = c.services().deviceKeys;
    // The oldest creation time still valid and the try limit go to the store; an empty result
    // means there is no usable code.
    const auto expected = c.store().tryPhoneCode(me, number, c.now() - c.services().limits.phoneCodeValidSeconds,
                                                 VerificationCode::kMaxTries);
    if (!expected) throw Refusal("This number has no valid code, ask for a new one");
    // A wrong code is answered, not thrown: the try it used must be committed.
    if (!VerificationCode::matches(keys, me, number, code, *expected))
        return Step::reply(Replies::failure(1, "The code is not the one sent to this number"));
    // A matched code is forgotten at once, so it cannot be used again.
    c.store().forgetPhoneCode(me, number);
    c.store().setVerifiedPhoneNumber(me, number);
    return Replies::ok();
}

Step updateRegistrationCompleted(ActionContext& c) {
    const auto me = c.signedInUser();
    // The flag comes from the field named "toUserID", as 0 or 1. Only setting it to 1 needs a
    // verified phone.
    const bool completed = c.request().integer("toUserID", 0, 1) == 1;
    if (completed && !c.store().hasVerifiedPhone(me)) throw Refusal("Verify a phone number first");
    c.store().setRegistrationCompleted(me, completed);
    return Replies::ok();
}

Step loadUser(ActionContext& c) {
    const auto me = c.signedInUser();
    const auto user = c.store().user(c.request().id("loadID"));
    if (!user) throw Refusal("No such user");
    return Step::reply(RecordJson::user(*user, user->id == me));
}

}  // namespace

void UserActions::install(Dispatcher& d) {
    d.add(103, updateDisplayName);
    d.add(107, allUsers);
    d.add(110, sendSms);
    d.add(112, updatePhoneNumber);
    d.add(113, updateRegistrationCompleted);
    d.add(114, loadUser);
}

}  // namespace kelpa::server
