#pragma once

#include "platform/kits/SocialKitSettings.h"

#include <memory>

namespace kelpa::platform {

class FacebookKit;
class TwitterKit;

// The kits an installation's settings call for: the real ones where the credentials are
// there, the unconfigured ones (which say that sign-in is not set up) where they are not.
class SocialKits {
public:
    static std::shared_ptr<FacebookKit> facebook(const SocialKitSettings& settings);
    static std::shared_ptr<TwitterKit> twitter(const SocialKitSettings& settings);
};

}  // namespace kelpa::platform
