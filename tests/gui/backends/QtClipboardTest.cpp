/*
 * Checks that QtClipboard writes text to the desktop clipboard and reads it back, including text
 * that another program placed there directly.
 */
#include "QtTestApplication.h"
#include "gui/backends/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

namespace kelpa::testing {
namespace {

TEST(QtClipboard, TextGoesToTheDesktopsClipboardAndComesBack) {
    ensureQtApplication();
    platform::ui::QtClipboard clipboard;
    // Cleared first, so the wrapper's first read shows that an empty clipboard gives no text.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(clipboard.text());
    const std::string link = "https://kelpa.example/s/3q2-7wHkAbXo_9aV1c4YtQ";
    clipboard.setText(link);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), link);
    // What another application put there is read as well, UTF-8 intact.
    QGuiApplication::clipboard()->setText(QStringLiteral("Zürich \u2192 Lindau"));
    EXPECT_EQ(clipboard.text(), "Zürich \u2192 Lindau");
}

}  // namespace
}  // namespace kelpa::testing
