/*
 * Starts the desktop app. It sets the application's names, desktop file, Quick style and window
 * icon, parses the command-line words Qt leaves, and then runs either the self test or the app
 * with the parsed options.
 */
#include "gui/AppRunner.h"
#include "gui/DesktopIntegration.h"
#include "gui/SelfTest.h"
#include "gui/StartOptions.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication::setApplicationName("Kelpa");
    QGuiApplication::setOrganizationName("Kelpa");
    QGuiApplication::setDesktopFileName(kelpa::gui::DesktopIntegration::desktopFileName);
    // The style is set here, before the application object and any QML exist.
    QQuickStyle::setStyle("Material");
    QGuiApplication app(argc, argv);
    QGuiApplication::setWindowIcon(QIcon(kelpa::gui::DesktopIntegration::windowIcon));

    // Qt has taken its own options (-platform and the like) out already.
    const QStringList qtArguments = QGuiApplication::arguments();
    std::vector<std::string> arguments;
    // Index 0 is the program itself, so only the words after it are parsed.
    for (qsizetype i = 1; i < qtArguments.size(); ++i) arguments.push_back(qtArguments[i].toStdString());
    auto outcome = kelpa::gui::StartOptions::parse(arguments, kelpa::gui::StartOptions::processEnvironment());
    if (!outcome.options) {
        // Without options, parsing has already ended the run. Its message goes to stdout for exit
        // code 0 and to stderr for any other code.
        std::fputs((outcome.message + "\n").c_str(), outcome.exitCode == 0 ? stdout : stderr);
        return outcome.exitCode;
    }
    if (outcome.options->selfTest) return kelpa::gui::SelfTest::run(*outcome.options);
    return kelpa::gui::AppRunner::run(*outcome.options);
}
