#pragma once

#include "platform/ui/Clipboard.h"

#include <optional>
#include <string>

namespace kelpa::platform::ui {

// The desktop's clipboard through QClipboard. Needs a QGuiApplication; call on its thread.
class QtClipboard : public Clipboard {
public:
    void setText(const std::string& text) override;
    std::optional<std::string> text() const override;
};

}  // namespace kelpa::platform::ui
