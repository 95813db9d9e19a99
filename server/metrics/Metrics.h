#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

namespace kelpa::server {

// What the service counts for its operators, served on the admin address as Prometheus text:
// requests by action and outcome with their latency, position reports taken and refused, and,
// read when scraped, the open push connections, pushes sent, throttle refusals by kind,
// database errors and the database worker's queue. Thread-safe.
class Metrics {
public:
    // What the service is asked at each scrape.
    struct Readings {
        std::size_t pushConnections = 0;
        std::uint64_t pushesSent = 0;
        std::size_t queueDepth = 0;
        std::uint64_t databaseErrors = 0;
        std::map<std::string, std::uint64_t> throttleRefusals;  // by kind
    };

    Metrics();

    // An API request answered: `code` is the reply's code (-1 when it had none).
    void request(int action, int status, int code, double seconds);
    // The Prometheus text of everything, with the readings taken now.
    std::string scrape(const Readings& readings);

    // The outcome a request is counted under: "ok", "refused" or "error".
    static const char* outcome(int status, int code);

private:
    // A total kept elsewhere, brought up to date in its counter.
    void catchUp(prometheus::Counter& counter, std::uint64_t total);

    std::shared_ptr<prometheus::Registry> registry_;
    prometheus::Family<prometheus::Counter>& requests_;
    prometheus::Family<prometheus::Histogram>& latency_;
    prometheus::Family<prometheus::Counter>& reports_;
    prometheus::Gauge& pushConnections_;
    prometheus::Counter& pushesSent_;
    prometheus::Family<prometheus::Counter>& throttled_;
    prometheus::Counter& databaseErrors_;
    prometheus::Gauge& queueDepth_;
    std::mutex scrapeMutex_;  // one scrape at a time brings the totals up to date
};

}  // namespace kelpa::server
