/*
 * Picks each network's kit from the settings: the real kit when both of its credentials are set,
 * else the unconfigured one.
 */
#include "platform/kits/SocialKits.h"

#include "platform/kits/DeviceLoginFacebookKit.h"
#include "platform/kits/PinTwitterKit.h"
#include "platform/kits/UnconfiguredFacebookKit.h"
#include "platform/kits/UnconfiguredTwitterKit.h"

namespace kelpa::platform {

std::shared_ptr<FacebookKit> SocialKits::facebook(const SocialKitSettings& settings) {
    // Either credential left empty gives the unconfigured kit.
    if (!settings.facebook.configured()) return std::make_shared<UnconfiguredFacebookKit>();
    return std::make_shared<DeviceLoginFacebookKit>(settings.facebook, settings.requestTimeout);
}

std::shared_ptr<TwitterKit> SocialKits::twitter(const SocialKitSettings& settings) {
    if (!settings.twitter.configured()) return std::make_shared<UnconfiguredTwitterKit>();
    // Made with make_shared, which PinTwitterKit's weak_from_this needs.
    return std::make_shared<PinTwitterKit>(settings.twitter, settings.requestTimeout);
}

}  // namespace kelpa::platform
