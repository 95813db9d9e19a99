#pragma once

#include "platform/Log.h"
#include "platform/ui/UrlOpener.h"

namespace kelpa::platform::ui {

// Opens nothing and writes "opening URL" to the log: a driven app (automation, tests) must not
// start a browser, and what it would have opened stays readable.
class LoggingUrlOpener : public RecordingUrlOpener {
public:
    bool openURL(const std::string& url) override {
        log("opening " + url);
        return RecordingUrlOpener::openURL(url);
    }
};

}  // namespace kelpa::platform::ui
