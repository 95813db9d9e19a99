/*
 * Moves plain text between the application's clipboard and UTF-8 std::string, converting through
 * QString in both directions.
 */
#include "gui/backends/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace kelpa::platform::ui {

void QtClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<std::string> QtClipboard::text() const {
    const auto* data = QGuiApplication::clipboard()->mimeData();
    // No clipboard data, or data without text, gives nullopt; an empty string means the clipboard
    // held empty text.
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

}  // namespace kelpa::platform::ui
