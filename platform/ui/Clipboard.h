#pragma once

#include <optional>
#include <string>

namespace kelpa::platform::ui {

// The system-wide clipboard, for text the person pastes into another application.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
    // None when the clipboard holds no text.
    virtual std::optional<std::string> text() const = 0;
};

}  // namespace kelpa::platform::ui
