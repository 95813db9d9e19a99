#pragma once

#include "platform/ui/View.h"

namespace kelpa::platform::ui {

class Label : public View {
public:
    using View::View;
    const char* kind() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);

    // A label is read as what it says (a value is not named by its caption, which is read on
    // its own); its accessibility label stands in only while it says nothing.
    std::string accessibleName() const override { return text_.empty() ? View::accessibleName() : text_; }

protected:
    std::string ownTitle() const override { return text_; }

private:
    std::string text_;
};

}  // namespace kelpa::platform::ui
