#include "server/metrics/Metrics.h"

#include <prometheus/text_serializer.h>

namespace kelpa::server {
namespace {

const prometheus::Histogram::BucketBoundaries kLatencyBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                              0.1,   0.25,   0.5,   1,    2.5,   5};
constexpr int kPositionReport = 200;

}  // namespace

Metrics::Metrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      requests_(prometheus::BuildCounter()
                    .Name("kelpa_requests_total")
                    .Help("API requests answered, by action and outcome (ok, refused, error)")
                    .Register(*registry_)),
      latency_(prometheus::BuildHistogram()
                   .Name("kelpa_request_duration_seconds")
                   .Help("Time from a request's arrival to its reply, by action")
                   .Register(*registry_)),
      reports_(prometheus::BuildCounter()
                   .Name("kelpa_position_reports_total")
                   .Help("Position reports (action 200), by outcome (accepted, refused)")
                   .Register(*registry_)),
      pushConnections_(prometheus::BuildGauge()
                           .Name("kelpa_push_connections")
                           .Help("Open push connections and share-page streams")
                           .Register(*registry_)
                           .Add({})),
      pushesSent_(prometheus::BuildCounter()
                      .Name("kelpa_pushes_sent_total")
                      .Help("Pushes handed to open connections")
                      .Register(*registry_)
                      .Add({})),
      throttled_(prometheus::BuildCounter()
                     .Name("kelpa_throttle_refusals_total")
                     .Help("Attempts refused by a throttle, by kind")
                     .Register(*registry_)),
      databaseErrors_(prometheus::BuildCounter()
                          .Name("kelpa_database_errors_total")
                          .Help("Database transactions that failed")
                          .Register(*registry_)
                          .Add({})),
      queueDepth_(prometheus::BuildGauge()
                      .Name("kelpa_database_queue_depth")
                      .Help("Tasks waiting for the database worker")
                      .Register(*registry_)
                      .Add({})) {}

const char* Metrics::outcome(int status, int code) {
    if (status >= 500) return "error";
    if (status >= 400 || code > 0) return "refused";
    return "ok";
}

void Metrics::request(int action, int status, int code, double seconds) {
    const std::string name = std::to_string(action);
    const char* result = outcome(status, code);
    requests_.Add({{"action", name}, {"outcome", result}}).Increment();
    latency_.Add({{"action", name}}, kLatencyBuckets).Observe(seconds);
    if (action == kPositionReport)
        reports_.Add({{"outcome", std::string(result) == "ok" ? "accepted" : "refused"}}).Increment();
}

void Metrics::catchUp(prometheus::Counter& counter, std::uint64_t total) {
    const auto counted = counter.Value();
    if (static_cast<double>(total) > counted) counter.Increment(static_cast<double>(total) - counted);
}

std::string Metrics::scrape(const Readings& readings) {
    {
        std::lock_guard lock(scrapeMutex_);
        pushConnections_.Set(static_cast<double>(readings.pushConnections));
        queueDepth_.Set(static_cast<double>(readings.queueDepth));
        catchUp(pushesSent_, readings.pushesSent);
        catchUp(databaseErrors_, readings.databaseErrors);
        for (const auto& [kind, total] : readings.throttleRefusals) catchUp(throttled_.Add({{"kind", kind}}), total);
    }
    return prometheus::TextSerializer().Serialize(registry_->Collect());
}

}  // namespace kelpa::server
