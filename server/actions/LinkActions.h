#pragma once

namespace kelpa::server {

class Dispatcher;

// Share links: view-only links to a group's live map (320, 321, 322).
class LinkActions {
public:
    static void install(Dispatcher& dispatcher);
};

}  // namespace kelpa::server
