/*
 * Returns the environment's push service, or a new WebSocket one when none is set, after
 * registering the receiver with it.
 */
#include "cli/PushConnection.h"

#include "client/model/Functions.h"
#include "client/service/API.h"
#include "platform/Environment.h"
#include "platform/push/WebSocketPushService.h"

namespace kelpa::cli {

std::shared_ptr<platform::PushService> PushConnection::open(std::weak_ptr<platform::PushReceiver> receiver) {
    auto env = platform::Environment::current();
    std::shared_ptr<platform::PushService> push = env->push;
    if (!push) {
        // The base URL and identifier are passed as functions, so they are read when the service
        // needs them.
        push = std::make_shared<platform::WebSocketPushService>([] { return API::serviceBaseURL(); },
                                                                [] { return Functions::getUUID(); }, env->preferences);
    }
    push->registerForRemoteNotifications(std::move(receiver));
    return push;
}

}  // namespace kelpa::cli
