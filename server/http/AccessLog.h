#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace kelpa::server {

// One line per request, JSON or plain: time, client, method, path, action, HTTP status, reply
// code and latency in microseconds. Written to a file, standard error, or nowhere. It holds no
// secrets: no query strings, no form fields, no share tokens.
class AccessLog {
public:
    struct Entry {
        std::string peer;
        std::string method;
        std::string path;
        int action = 0;
        int status = 0;
        int code = -1;
        long long micros = 0;
    };

    // "-" is stderr, "off" is none; plain lines instead of JSON with `text`.
    explicit AccessLog(const std::string& destination, bool text = false);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    void write(const Entry& entry);

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool text_ = false;
    std::mutex mutex_;
};

}  // namespace kelpa::server
