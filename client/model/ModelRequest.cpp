/*
 * Gives the record operations two shared pieces: the signed-in user's identifier, and a status
 * request. The request runs on a labelled background queue and reads the reply's status and an
 * optional yes/no flag. On completion it runs the success action, then the handler.
 */
#include "client/model/ModelRequest.h"

#include "client/model/User.h"
#include "platform/Async.h"

namespace kelpa {

std::optional<std::string> ModelRequest::currentUserID() {
    auto current = User::getCurrentUser();
    // No signed-in user and a user without an identifier both yield none.
    return current ? current->userID : std::nullopt;
}

void ModelRequest::status(const char* label, Parameters parameters, std::function<void()> onSuccess,
                          StatusHandler handler) {
    // A plain status request is the flagged one with no flag name, and the flag is dropped before
    // the handler.
    statusWithFlag(label, std::move(parameters), nullptr, std::move(onSuccess),
                   [handler = std::move(handler)](std::int32_t code, Info info, bool) {
                       if (handler) handler(code, std::move(info));
                   });
}

void ModelRequest::statusWithFlag(const char* label, Parameters parameters, const char* flag,
                                  std::function<void()> onSuccess, FlagHandler handler) {
    struct Outcome {
        StatusResult status;
        bool flag = false;
    };
    auto userID = currentUserID();
    platform::runInBackground(
        label,
        [parameters = std::move(parameters), userID, flag] {
            const auto reply = API::requestWithDictionary(parameters, userID);
            // With no flag name the flag is false and the reply is not consulted for it.
            return Outcome{Reply::status(reply), flag && Reply::flag(reply, flag)};
        },
        [onSuccess = std::move(onSuccess), handler = std::move(handler)](Outcome result) {
            // Success means a status without info. `onSuccess` runs before the handler, so the
            // handler already sees the local change.
            if (!result.status.info && onSuccess) onSuccess();
            if (handler) handler(result.status.code, result.status.info, result.flag);
        });
}

}  // namespace kelpa
