#pragma once

#include "platform/ui/SystemNotifier.h"

#include <cstddef>
#include <vector>

namespace kelpa::platform::ui {

// Keeps every notice it was asked to show, and clicks one on request: headless runs and tests.
class RecordingSystemNotifier : public SystemNotifier {
public:
    void show(SystemNotification notification) override { shown.push_back(std::move(notification)); }

    // A person's click on the notice shown `index`-th; false when there is none such.
    bool click(std::size_t index) {
        if (index >= shown.size() || !shown[index].onOpen) return false;
        auto open = shown[index].onOpen;
        open();
        return true;
    }

    std::vector<SystemNotification> shown;
};

}  // namespace kelpa::platform::ui
