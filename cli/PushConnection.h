#pragma once

#include "platform/push/PushService.h"

#include <memory>

namespace kelpa::cli {

// The installation's push stream for a command that waits for pushes: the environment's
// push service when it has one, else a WebSocket to the service. The receiver hears the
// token (to register with the service) and then each push, for as long as the result lives.
class PushConnection {
public:
    static std::shared_ptr<platform::PushService> open(std::weak_ptr<platform::PushReceiver> receiver);
};

}  // namespace kelpa::cli
