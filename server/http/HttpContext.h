#pragma once

#include <atomic>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "server/http/AccessLog.h"
#include "server/actions/ActionRunner.h"
#include "server/store/DbWorker.h"
#include "server/push/PushHub.h"
#include "server/Services.h"
#include "server/http/TrustedProxies.h"
#include "server/metrics/Metrics.h"
#include "server/web/WebAssets.h"

namespace kelpa::server {

// What every connection needs from the server; owned by the Server, outlives connections.
// The public address and the admin address each have one.
struct HttpContext {
    ActionRunner& runner;
    DbWorker& worker;
    Services& services;
    PushHub& hub;
    AccessLog& log;
    boost::asio::thread_pool& side;
    boost::asio::ssl::context* tls;  // null: plain HTTP
    const WebAssets& web;
    Metrics& metrics;
    const TrustedProxies& proxies;
    // The admin address: health and metrics, nothing of the public service.
    bool admin = false;
    std::atomic<int> inFlight{0};
};

}  // namespace kelpa::server
