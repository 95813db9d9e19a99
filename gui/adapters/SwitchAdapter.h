/*
 * A QML adapter for switches: both properties notify through the inherited changed signal, and QML
 * can call toggle.
 */
#pragma once

#include "gui/adapters/WidgetAdapter.h"

namespace kelpa::gui {

class SwitchAdapter : public WidgetAdapter {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool on READ on NOTIFY changed)

public:
    using WidgetAdapter::WidgetAdapter;
    QString title() const;
    bool on() const;

    Q_INVOKABLE bool toggle();
};

}  // namespace kelpa::gui
