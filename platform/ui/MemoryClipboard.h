#pragma once

#include "platform/ui/Clipboard.h"

#include <optional>
#include <string>

namespace kelpa::platform::ui {

// A clipboard inside this process: headless runs and tests, where no desktop shares one.
class MemoryClipboard : public Clipboard {
public:
    void setText(const std::string& text) override { text_ = text; }
    std::optional<std::string> text() const override { return text_; }

private:
    std::optional<std::string> text_;
};

}  // namespace kelpa::platform::ui
