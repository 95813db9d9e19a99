/*
 * Writes one line per request, as plain text or JSON, to stderr, to an appended file, or nowhere.
 * The constructor picks the destination, and the destructor closes only a file it opened itself.
 * Each write formats its line outside the lock, then writes and flushes under the mutex, so lines
 * from concurrent callers do not mix.
 */
#include "server/http/AccessLog.h"

#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "server/WallClock.h"

namespace kelpa::server {

AccessLog::AccessLog(const std::string& destination, bool text) : text_(text) {
    // "off" returns before any file is assigned, and write returns early on a null file.
    if (destination == "off") return;
    if (destination == "-") {
        file_ = stderr;
        return;
    }
    file_ = std::fopen(destination.c_str(), "a");
    if (!file_) throw std::runtime_error("cannot open access log " + destination);
    owned_ = true;
}

AccessLog::~AccessLog() {
    // stderr is never closed here, because owned_ is set only for opened files.
    if (owned_) std::fclose(file_);
}

void AccessLog::write(const Entry& e) {
    if (!file_) return;
    if (text_) {
        const auto text = fmt::format("{} {} {} {} {} action={} code={} {}us\n", WallClock::format(WallClock::now()), e.peer,
                                      e.method, e.path, e.status, e.action, e.code, e.micros);
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
        return;
    }
    nlohmann::json line = {{"at", WallClock::format(WallClock::now())},
                           {"peer", e.peer},
                           {"method", e.method},
                           {"path", e.path},
                           {"status", e.status},
                           {"us", e.micros}};
    // The action is left out when zero, and the code is left out when negative.
    if (e.action) line["action"] = e.action;
    if (e.code >= 0) line["code"] = e.code;
    // The replace handler substitutes invalid UTF-8 instead of throwing, so a bad peer or path
    // still gets logged.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

}  // namespace kelpa::server
