#pragma once

namespace CLI {
class App;
}

namespace kelpa::cli {

struct Invocation;

// link create ID --for 1h | link list ID | link revoke ID LINK: view-only links to a group's
// live map for people without the app.
class LinkCommands {
public:
    static void add(CLI::App& app, Invocation& chosen);
};

}  // namespace kelpa::cli
