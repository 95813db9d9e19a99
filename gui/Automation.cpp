/*
 * Runs text commands against the running app, one at a time, whether they come from standard input
 * or a script file. Each command line goes into a queue; next() takes the front one, execute()
 * acts on it and replies once, and the reply prints the answer and schedules the following command
 * on a later event-loop turn. Commands that act on the model go through the driver, while click
 * and keys send synthesized mouse and key events straight to the QQuickWindow. Waiting commands
 * poll a condition through waitFor(), and most visual commands first go through settle(), which
 * waits for a drawn frame or a time limit.
 */
#include "gui/Automation.h"

#include "gui/adapters/ImageConversion.h"
#include "gui/map/TileLoader.h"
#include "platform/Environment.h"
#include "platform/MainQueue.h"
#include "platform/maps/MapDriver.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Window.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace kelpa::gui {

namespace ui = platform::ui;

namespace {
// How often waitFor checks its condition, in milliseconds.
constexpr int kPollMs = 25;
// Upper bound in milliseconds on how long settle waits for a frame, for when no frame is ever
// swapped.
constexpr int kSettleLimitMs = 300;
// Extra wait before a screenshot, so controls' change animations have ended.
constexpr int kAnimationsMs = 350;

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// Joins strings with a separator, e.g. {"a", "b"} with " ; " gives "a ; b"; an empty vector gives
// an empty string.
QString joined(const std::vector<std::string>& parts, const char* separator) {
    QStringList list;
    for (const auto& part : parts) list << QString::fromStdString(part);
    return list.join(QString::fromUtf8(separator));
}

// The rest of the line after `count` words.
QString rest(const QString& line, int count) {
    // Skips count words with any spaces before them, then exactly one space; e.g. rest("type email
    // a b", 2) stops after "email", drops one space and returns " a b", so the typed text keeps
    // its own spacing.
    int at = 0;
    for (int word = 0; word < count; ++word) {
        while (at < line.size() && line[at].isSpace()) ++at;
        while (at < line.size() && !line[at].isSpace()) ++at;
    }
    if (at < line.size() && line[at].isSpace()) ++at;
    return line.mid(at);
}
}  // namespace

Automation::Automation(std::shared_ptr<ui::Window> window, QQuickWindow* quickWindow, TileLoader* tiles,
                       std::filesystem::path screenshotDirectory, std::function<void()> quit, QObject* parent)
    : QObject(parent),
      window_(window),
      driver_(window),
      quickWindow_(quickWindow),
      tiles_(tiles),
      screenshots_(std::move(screenshotDirectory)),
      quit_(std::move(quit)) {
    // Event timestamps for click and sendKey are taken from this clock.
    clock_.start();
    // Keys reach the focused item only in the active window.
    if (quickWindow_) quickWindow_->requestActivate();
}

Automation::~Automation() = default;

void Automation::readStandardInput() {
    // Parented to this object, so the notifier ends with the automation.
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, [this] {
        char chunk[4096];
        // Reads whatever is ready, up to 4096 bytes; at end of input or on a read error the
        // notifier is switched off so it stops firing.
        const auto n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input_->setEnabled(false);
            return;
        }
        // An unfinished line stays in buffer_ until its newline arrives in a later chunk.
        buffer_.append(chunk, static_cast<int>(n));
        // Queues each complete line; e.g. the chunk "tap ok\nty" queues "tap ok" and keeps "ty".
        // Unlike a script, lines starting with '#' are not skipped here, and blank lines are
        // dropped by enqueue.
        for (int end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
            enqueue(QString::fromUtf8(buffer_.left(end)).trimmed());
            buffer_.remove(0, end + 1);
        }
    });
}

// The whole file is read at once; blank lines and lines starting with '#' are skipped. Only the
// first command starts during the loop, since busy_ is then set and the rest wait in the queue.
bool Automation::runScript(const std::filesystem::path& file) {
    QFile script(QString::fromStdString(file.string()));
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    for (const auto& line : QString::fromUtf8(script.readAll()).split('\n')) {
        const QString command = line.trimmed();
        if (!command.isEmpty() && !command.startsWith('#')) enqueue(command);
    }
    return true;
}

// Starts a command only when none is running; otherwise the reply of the running one moves the
// queue on.
void Automation::enqueue(const QString& line) {
    if (line.isEmpty()) return;
    pending_.push_back(line);
    if (!busy_) next();
}

// busy_ stays true from the first command until the queue is found empty, so commands never
// overlap even when a reply comes synchronously.
void Automation::next() {
    if (pending_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    const QString line = pending_.front();
    pending_.pop_front();
    // Each answer is flushed at once, so a process reading the pipe sees it before the next
    // command runs.
    execute(line, [this](const QString& answer) {
        std::fputs((answer + '\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
        // The next command starts once what this one changed has been drawn.
        QTimer::singleShot(0, this, [this] { next(); });
    });
}

// The shared done flag makes sure `then` runs once, whichever of the frame swap and the time limit
// comes first.
void Automation::settle(std::function<void()> then) {
    // One turn for the adapters to hear of changes, then a drawn frame: by then QML has
    // made and laid out what the model shows.
    QTimer::singleShot(0, this, [this, then] {
        auto done = std::make_shared<bool>(false);
        auto finish = [done, then] {
            if (*done) return;
            *done = true;
            then();
        };
        // With no window there is no frame to wait for, and `then` runs on this zero-delay turn.
        if (!quickWindow_) return finish();
        // The connection lives on the heap so the slot can disconnect itself and free it after the
        // first frame.
        auto* connection = new QMetaObject::Connection;
        *connection = connect(quickWindow_, &QQuickWindow::frameSwapped, this, [connection, finish] {
            QObject::disconnect(*connection);
            delete connection;
            finish();
        });
        // If no frame comes within kSettleLimitMs, `then` runs anyway.
        QTimer::singleShot(kSettleLimitMs, this, finish);
        // Asks for a frame, so frameSwapped comes even when nothing changed.
        quickWindow_->update();
    });
}

// The polling closure holds a shared pointer to itself and is kept alive by that cycle until it
// clears *poll. The condition is checked right away, then every kPollMs; success settles before
// answering "ok", while a timeout answers "error timeout: " plus the description at once. E.g.
// seconds 20 gives up once more than 20000 ms have passed.
void Automation::waitFor(std::function<bool()> condition, double seconds, std::function<QString()> describe,
                         Reply reply) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, condition, seconds, describe, reply, clock, poll] {
        // Clearing *poll ends this very closure: what is needed afterwards is copied first.
        if (condition()) {
            auto* self = this;
            auto answer = reply;
            *poll = nullptr;
            self->settle([answer] { answer(QStringLiteral("ok")); });
            return;
        }
        if (clock->elapsed() > seconds * 1000) {
            auto answer = reply;
            const QString why = describe();
            *poll = nullptr;
            answer(QStringLiteral("error timeout: ") + why);
            return;
        }
        // The timer holds the shared pointer, so the closure survives until the next check, and
        // does nothing once it has been cleared.
        QTimer::singleShot(kPollMs, this, [poll] {
            if (*poll) (*poll)();
        });
    };
    (*poll)();
}

// The line is split on spaces, empty words dropped; arg() gives an empty string past the last
// word, and number() gives its fallback for a missing or non-numeric word, e.g. "wait-alert x"
// waits the default 20 seconds. Every branch replies exactly once, immediately or after a settle
// or wait.
void Automation::execute(const QString& line, Reply reply) {
    const QStringList words = line.split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return reply(QStringLiteral("error empty command"));
    const QString command = words[0];
    auto arg = [&](int i) { return i < words.size() ? words[i] : QString(); };
    auto name = [&](int i) { return arg(i).toStdString(); };
    auto number = [&](int i, double fallback) {
        bool ok = false;
        const double value = arg(i).toDouble(&ok);
        return ok ? value : fallback;
    };
    auto result = [&](bool done, const QString& what) {
        reply(done ? QStringLiteral("ok") : QStringLiteral("error ") + what);
    };

    // The field's name is the second word; the text is everything after it, spaces included.
    if (command == "type") return result(driver_.type(name(1), rest(line, 2).toStdString()), "no usable field " + arg(1));
    if (command == "tap") return result(driver_.tap(name(1)), "no usable button " + arg(1));
    if (command == "tap-outside") {
        driver_.tapOutside();
        return reply("ok");
    }
    // The alert button's title is the rest of the line, so it may hold spaces.
    if (command == "choose") return result(driver_.chooseAlertAction(rest(line, 1).toStdString()), "no such alert button");
    // A missing or non-numeric row turns into 0 through toInt.
    if (command == "tap-row") return result(driver_.tapRow(name(1), arg(2).toInt()), "no such row");
    if (command == "delete-row") return result(driver_.deleteRow(name(1), arg(2).toInt()), "the row takes no delete");
    if (command == "pull") return result(driver_.pullToRefresh(name(1)), "no refreshable table " + arg(1));
    if (command == "back") return result(driver_.goBack(), "nothing to go back to");
    if (command == "tab") return result(driver_.pickTab(arg(1).toInt()), "no such tab");
    if (command == "segment") return result(driver_.selectSegment(name(1), arg(2).toInt()), "no such segment");
    if (command == "toggle") return result(driver_.toggle(name(1)), "no such switch");
    if (command == "pick-date") {
        // A date this many seconds from the main queue's now (negative: in the past).
        const auto date = platform::Environment::current()->mainQueue->now() +
                          std::chrono::duration_cast<std::chrono::system_clock::duration>(
                              std::chrono::duration<double>(number(2, 0)));
        // E.g. "pick-date due -3600" picks a date an hour before the main queue's now; with no
        // seconds it picks that now.
        return result(driver_.pickDate(name(1), date), "no such date picker");
    }
    if (command == "pick-row") return result(driver_.pickRow(name(1), arg(2).toInt(), arg(3).toInt()), "no such row");
    if (command == "pick-image") {
        // The file path is the rest of the line; auto-transform applies the orientation stored in
        // the image file.
        QImageReader reader(rest(line, 1));
        reader.setAutoTransform(true);
        auto image = ImageConversion::fromQImage(reader.read());
        // A file that cannot be read or converted answers with the reader's error text.
        if (!image) return reply("error cannot read the picture: " + reader.errorString());
        return result(driver_.pickImage(std::make_shared<const platform::Image>(std::move(*image))), "no image picker");
    }
    if (command == "cancel-picker") return result(driver_.cancelImagePicker(), "no image picker");
    if (command == "click") {
        const QString target = arg(1);
        // Settling first lets QML create the item the model just asked for before it is looked up.
        return settle([this, target, reply] {
            QQuickItem* item = findItem(target);
            if (!item) return reply("error nothing visible and enabled is named " + target);
            reply(click(item) ? QStringLiteral("ok") : "error cannot click " + target);
        });
    }
    if (command == "keys") {
        const QString text = rest(line, 1);
        return settle([this, text, reply] {
            // Each character is sent with key 0, so sendKey derives the key code from the
            // character.
            for (const QChar c : text) sendKey(0, QString(c));
            reply("ok");
        });
    }
    if (command == "key") {
        // Only these six names are accepted; anything else answers an error without sending a key.
        static const QHash<QString, int> keys{{"Return", Qt::Key_Return}, {"Tab", Qt::Key_Tab},
                                              {"Escape", Qt::Key_Escape}, {"F5", Qt::Key_F5},
                                              {"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace}};
        if (!keys.contains(arg(1))) return reply("error unknown key " + arg(1));
        const int key = keys.value(arg(1));
        // Return and Tab carry their control character as text, the other keys carry none.
        sendKey(key, key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Tab ? QStringLiteral("\t") : QString());
        return reply("ok");
    }
    if (command == "front") return reply("ok " + QString::fromStdString(driver_.frontmostClass()));
    if (command == "stack") return reply("ok " + joined(driver_.navigationStack(), " "));
    if (command == "alert") {
        // Without an alert title this is an error; a missing message gives an empty part after " |
        // ".
        if (!driver_.alertTitle()) return reply("error no alert");
        return reply("ok " + QString::fromStdString(*driver_.alertTitle()) + " | " +
                     QString::fromStdString(driver_.alertMessage().value_or("")));
    }
    if (command == "accessible") {
        // What a screen reader is told: the names of the visible accessible objects, in tree
        // order. Turning accessibility on is what a screen reader's bridge does first.
        QAccessible::setActive(true);
        return settle([this, reply] { reply("ok " + accessibleNames().join(" ; ")); });
    }
    if (command == "clipboard") {
        const auto& clipboard = platform::Environment::current()->clipboard;
        // No clipboard service and a clipboard without text both answer an error.
        const auto text = clipboard ? clipboard->text() : std::nullopt;
        return text ? reply("ok " + QString::fromStdString(*text)) : reply("error no text on the clipboard");
    }
    if (command == "text") return reply("ok " + QString::fromStdString(driver_.text(name(1))));
    if (command == "visible") return reply("ok " + yesNo(driver_.isVisible(name(1))));
    if (command == "enabled") return reply("ok " + yesNo(driver_.isEnabled(name(1))));
    if (command == "rows") return reply("ok " + joined(driver_.rows(name(1)), " ; "));
    if (command == "wait-screen") {
        const std::string wanted = name(1);
        // The wait ends only when the front screen has the wanted class and no alert covers it;
        // the timeout text names the screen and any alert.
        return waitFor([this, wanted] { return driver_.frontmostClass() == wanted && !driver_.alert(); }, number(2, 20),
                       [this] {
                           auto alert = driver_.alertTitle();
                           return "the front screen is " + QString::fromStdString(driver_.frontmostClass()) +
                                  (alert ? " under the alert \"" + QString::fromStdString(*alert) + "\"" : QString());
                       },
                       reply);
    }
    if (command == "focus-away") {
        // The one-pixel window is made once and reused by later focus-away commands.
        if (!elsewhere_) {
            elsewhere_ = std::make_unique<QWindow>();
            elsewhere_->resize(1, 1);
        }
        elsewhere_->show();
        elsewhere_->requestActivate();
        return waitFor([this] { return !quickWindow_->isActive(); }, number(1, 20),
                       [] { return QStringLiteral("the window keeps the focus"); }, reply);
    }
    if (command == "wait-active") {
        return waitFor([this] { return quickWindow_->isActive(); }, number(1, 20),
                       [] { return QStringLiteral("the window does not have the focus"); }, reply);
    }
    if (command == "wait-tiles") {
        // A tile loader that is gone counts as having nothing in flight.
        return waitFor([this] { return !tiles_ || tiles_->requestsInFlight() == 0; }, number(1, 20),
                       [] { return QStringLiteral("map tiles are still loading"); }, reply);
    }
    if (command == "wait-alert") {
        return waitFor([this] { return driver_.alert() != nullptr; }, number(1, 20),
                       [this] { return "no alert over " + QString::fromStdString(driver_.frontmostClass()); }, reply);
    }
    if (command == "wait-rows") {
        const std::string table = name(1);
        // The count must match exactly; a missing count gives 0, which waits for an empty table.
        const auto count = static_cast<std::size_t>(arg(2).toInt());
        return waitFor([this, table, count] { return driver_.rows(table).size() == count; }, number(3, 20),
                       [this, table] {
                           return QString::fromStdString(table) + " shows " + joined(driver_.rows(table), " ; ");
                       },
                       reply);
    }
    if (command == "wait-enabled") {
        const std::string widget = name(1);
        // The widget must be both enabled and visible for the wait to end.
        return waitFor([this, widget] { return driver_.isEnabled(widget) && driver_.isVisible(widget); }, number(2, 20),
                       [widget] { return QString::fromStdString(widget) + " stays disabled"; }, reply);
    }
    if (command == "wait-visible") {
        const std::string widget = name(1);
        return waitFor([this, widget] { return driver_.isVisible(widget); }, number(2, 20),
                       [widget] { return QString::fromStdString(widget) + " stays hidden"; }, reply);
    }
    if (command == "screenshot") {
        // With no name the file is screen.png.
        const QString name = arg(1).isEmpty() ? QStringLiteral("screen") : arg(1);
        // Controls animate their changes for up to a third of a second; the picture waits.
        return settle([this, name, reply] {
            QTimer::singleShot(kAnimationsMs, this, [this, name, reply] {
                settle([this, name, reply] {
                    const QString path = screenshot(name);
                    reply(path.isEmpty() ? QStringLiteral("error cannot save the screenshot") : "ok " + path);
                });
            });
        });
    }
    // A MapDriver is made for each command from the shared driver and the map's name.
    if (command == "pins") return reply("ok " + joined(platform::MapDriver(driver_, name(1)).pins(), " ; "));
    if (command == "wait-pins") {
        const std::string map = name(1);
        // At least this many pins are awaited, one by default; a fractional count is truncated,
        // e.g. 2.7 waits for 2.
        const auto wanted = static_cast<size_t>(number(2, 1));
        return waitFor([this, map, wanted] { return platform::MapDriver(driver_, map).pins().size() >= wanted; },
                       number(3, 20), [map] { return QString::fromStdString(map) + " has too few pins"; }, reply);
    }
    if (command == "tags") return reply("ok " + joined(platform::MapDriver(driver_, name(1)).tags(), " ; "));
    if (command == "region") {
        auto map = platform::MapDriver(driver_, name(1)).map();
        if (!map) return reply("error no map " + arg(1));
        const auto& r = map->region();
        // Center and span each with six decimals.
        return reply(QString::asprintf("ok %.6f %.6f %.6f %.6f", r.center.latitude, r.center.longitude,
                                       r.span.latitudeDelta, r.span.longitudeDelta));
    }
    if (command == "wait-routes") {
        const std::string map = name(1);
        return waitFor([this, map] { return platform::MapDriver(driver_, map).routeCount() > 0; }, number(2, 20),
                       [map] { return QString::fromStdString(map) + " shows no route"; }, reply);
    }
    if (command == "select-pin") {
        return result(platform::MapDriver(driver_, name(1)).selectPin(rest(line, 2).toStdString()), "no such pin");
    }
    if (command == "tap-callout") {
        return result(platform::MapDriver(driver_, name(1)).tapCalloutDetail(rest(line, 2).toStdString()),
                      "no open callout with a button");
    }
    if (command == "show-place") {
        // Unlike click, the map is looked up without settling first; among its direct children the
        // last one whose class name ends in "MapItem" is used.
        auto* item = findItem(arg(1));
        QQuickItem* map = nullptr;
        if (item) {
            for (auto* child : item->childItems()) {
                if (QString(child->metaObject()->className()).endsWith("MapItem")) map = child;
            }
        }
        if (!map) return reply("error no map " + arg(1));
        // Calls the map item's showPlace with latitude, longitude and zoom, 0, 0 and 14 when the
        // words are missing.
        QMetaObject::invokeMethod(map, "showPlace", Q_ARG(double, number(2, 0)), Q_ARG(double, number(3, 0)),
                                  Q_ARG(double, number(4, 14)));
        return settle([reply] { reply("ok"); });
    }
    if (command == "settle") return settle([reply] { reply("ok"); });
    if (command == "quit") {
        // The answer is printed before the quit callback starts the exit.
        reply("ok");
        if (quit_) quit_();
        return;
    }
    reply("error unknown command " + command);
}

// Finds the topmost visible, enabled item of nonzero size with this objectName; a hidden item
// hides its whole subtree from the search.
QQuickItem* Automation::findItem(const QString& objectName) const {
    if (!quickWindow_) return nullptr;
    QQuickItem* found = nullptr;
    // Depth first in stacking order: the last match is on top.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->objectName() == objectName && item->isEnabled() && item->width() > 0 && item->height() > 0) {
            found = item;
        }
        auto children = item->childItems();
        // A stable sort by z keeps siblings of equal z in their original order, so later siblings
        // are still visited later.
        std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        for (auto* child : children) visit(child);
    };
    visit(quickWindow_->contentItem());
    return found;
}

bool Automation::click(QQuickItem* item) {
    // The click lands at the item's center in scene coordinates; a center outside the window gives
    // false and no events.
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (at.x() < 0 || at.y() < 0 || at.x() > quickWindow_->width() || at.y() > quickWindow_->height()) return false;
    const QPointF global = quickWindow_->mapToGlobal(at);
    // Timestamps as a real mouse gives them: Flickables judge taps and drags by them.
    const auto now = static_cast<quint64>(clock_.elapsed()) + 1000;
    // Move, press and release arrive in that order, the button held 50 ms; sendEvent delivers each
    // before returning.
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    move.setTimestamp(now);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    press.setTimestamp(now + 10);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    release.setTimestamp(now + 60);
    QGuiApplication::sendEvent(quickWindow_, &move);
    QGuiApplication::sendEvent(quickWindow_, &press);
    QGuiApplication::sendEvent(quickWindow_, &release);
    return true;
}

void Automation::sendKey(int key, const QString& text) {
    if (!quickWindow_) return;
    // With no key the code is the uppercase of the first character, e.g. "a" sends code 65 with
    // text "a"; an empty text sends code 0.
    const int code = key ? key : (text.isEmpty() ? 0 : static_cast<int>(text.at(0).toUpper().unicode()));
    const auto now = static_cast<quint64>(clock_.elapsed()) + 1000;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    press.setTimestamp(now);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    release.setTimestamp(now + 5);
    QGuiApplication::sendEvent(quickWindow_, &press);
    QGuiApplication::sendEvent(quickWindow_, &release);
}

// Walks the accessibility tree depth first from the window; an invisible object prunes its subtree
// and empty names are left out.
QStringList Automation::accessibleNames() const {
    QStringList names;
    std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* object) {
        if (!object || object->state().invisible) return;
        if (const QString name = object->text(QAccessible::Name); !name.isEmpty()) names << name;
        for (int i = 0; i < object->childCount(); ++i) visit(object->child(i));
    };
    if (quickWindow_) visit(QAccessible::queryAccessibleInterface(quickWindow_));
    return names;
}

// Returns the saved file's absolute path, or an empty string when there is no window, the
// directory cannot be made, the grab is empty or saving fails.
QString Automation::screenshot(const QString& name) {
    if (!quickWindow_) return {};
    QDir dir(QString::fromStdString(screenshots_.string()));
    // Creates the screenshot directory and any missing parents.
    if (!dir.mkpath(".")) return {};
    const QString path = dir.absoluteFilePath(name + ".png");
    const QImage image = quickWindow_->grabWindow();
    return !image.isNull() && image.save(path) ? path : QString();
}

}  // namespace kelpa::gui
