/*
 * Assembles and runs the server. start() opens and migrates the database, reads the cluster-wide
 * settings, and builds the services, push hub, database worker, timers and HTTP listeners. It then
 * runs io_ on a pool of threads. stop() closes the listeners and cancels the timers, and waits for
 * in-flight requests before stopping io_. wait() joins the threads, then stops the worker and side
 * pool and drops the listener. The destructor calls both. Background work is a purge about every
 * minute through the worker, and a position timer on its own strand, set for the earliest frame
 * that is due.
 */
#include "server/Server.h"

#include <algorithm>
#include <cstdio>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "server/http/AccessLog.h"
#include "server/actions/ActionRunner.h"
#include "server/store/Database.h"
#include "server/store/DbWorker.h"
#include "server/http/HttpContext.h"
#include "server/http/HttpServer.h"
#include "server/store/Migrations.h"
#include "server/store/PostgresDatabase.h"
#include "server/push/PostgresListener.h"
#include "server/push/PushHub.h"
#include "server/Services.h"
#include "server/WallClock.h"
#include "server/push/GroupViewers.h"
#include "server/store/SqlStore.h"
#include "server/http/TlsContext.h"
#include "server/metrics/Metrics.h"
#include "server/http/TrustedProxies.h"
#include "server/web/WebAssets.h"

namespace kelpa::server {

Server::Server(Options options) : options_(std::move(options)) {}

Server::~Server() {
    stop();
    wait();
}

std::uint16_t Server::port() const { return http_ ? http_->port() : 0; }

std::uint16_t Server::adminPort() const { return admin_ ? admin_->port() : 0; }

void Server::start() {
    if (!options_.tlsCert.empty()) tls_ = TlsContext::load(options_.tlsCert, options_.tlsKey);
    auto db = Database::open(options_.database);
    Migrations::apply(*db);
    db->begin();
    // The device-key secret lives with the data, so every process of a cluster agrees on it.
    const std::string secret = SqlStore(*db).setting("device_key_secret", DeviceKeys::randomSecret());
    const std::string channel =
        SqlStore(*db).setting("push_channel", "kelpa_push_" + DeviceKeys::randomSecret().substr(0, 16));
    db->commit();
    db->flushCommitted();

    Services::Limits limits;
    limits.maxDevicesPerUser = options_.maxDevicesPerUser;
    limits.trackRetentionSeconds = options_.trackRetentionSeconds;
    limits.publicUrl = options_.publicUrl;
    services_.reset(new Services{
        PasswordHasher(options_.cheapPasswordHashing ? PasswordHasher::Cost::minimal()
                                                     : PasswordHasher::Cost::interactive()),
        DeviceKeys(secret),
        options_.smsWebhook.empty() ? SmsGateway::outbox(options_.smsOutbox)
                                    : SmsGateway::webhook(options_.smsWebhook),
        ProfileStore(options_.profiles),
        limits,
        options_.socialConfig.empty() ? SocialVerifiers() : SocialVerifiers::fromFile(options_.socialConfig),
    });
    hub_ = std::make_unique<PushHub>();
    log_ = std::make_unique<AccessLog>(options_.accessLog, options_.accessLogFormat == "text");

    // With SQLite, notes from the worker's callback go straight to the hub. With another database,
    // the callback drops them and they arrive through the listener on the shared channel. The
    // listener is made to listen before the worker starts.
    const bool local = db->dialect() == "sqlite";
    if (!local) {
        static_cast<PostgresDatabase&>(*db).setChannel(channel);
        listener_ = std::make_unique<PostgresListener>(
            options_.database, channel, [hub = hub_.get()](std::string note) { hub->deliver(note); });
        listener_->waitUntilListening();
    }
    worker_ = std::make_unique<DbWorker>(std::move(db), [hub = hub_.get(), local](std::vector<std::string> notes) {
        if (local) hub->deliver(notes);
    });
    purgeTimer_ = std::make_unique<boost::asio::steady_timer>(io_);
    // The position timer runs on its own strand, and every use of it and of positionsDue_ is
    // posted to that executor.
    positionTimer_ = std::make_unique<boost::asio::steady_timer>(boost::asio::make_strand(io_));
    services_->positions.setWake([this](std::chrono::steady_clock::time_point due) { wakePositions(due); });
    // Queued ahead of every request, so the first reply comes after the first purge.
    purgePositions();
    runner_ = std::make_unique<ActionRunner>(*worker_, *services_, side_);
    web_ = std::make_unique<WebAssets>(options_.leafletDir, options_.tileUrl, options_.tileAttribution);
    if (!web_->hasMap())
        std::fprintf(stderr, "kelpa-server: no Leaflet in %s: share pages show no map\n", options_.leafletDir.c_str());
    metrics_ = std::make_unique<Metrics>();
    proxies_ = std::make_unique<TrustedProxies>();
    for (const auto& cidr : options_.trustedProxies)
        if (auto network = TrustedProxies::parse(cidr)) proxies_->add(*network);
    context_.reset(new HttpContext{*runner_, *worker_, *services_, *hub_, *log_, side_, tls_.get(), *web_, *metrics_, *proxies_});
    // The admin context is given no TLS context, plus an extra true flag.
    if (!options_.adminHost.empty()) {
        adminContext_.reset(new HttpContext{*runner_, *worker_, *services_, *hub_, *log_, side_, nullptr, *web_,
                                            *metrics_, *proxies_, true});
        admin_ = std::make_unique<HttpServer>(io_, *adminContext_, options_.adminHost, options_.adminPort);
    }
    http_ = std::make_unique<HttpServer>(io_, *context_, options_.host, options_.port);
    stopTimer_ = std::make_unique<boost::asio::steady_timer>(io_);
    // At least one I/O thread runs even when ioThreads is 0.
    for (int i = 0; i < std::max(1, options_.ioThreads); ++i) threads_.emplace_back([this] { io_.run(); });
}

std::string Server::socialNetworks() const {
    std::string names;
    // Only network types 0 and 1 are checked. The result is "off" when neither has a verifier.
    for (const int type : {0, 1}) {
        if (!services_->social.forType(type)) continue;
        if (!names.empty()) names += ", ";
        names += SocialVerifiers::networkName(type);
    }
    return names.empty() ? "off" : names;
}

void Server::stop() {
    // The exchange lets only the first call go on. A server whose start never created http_ has
    // nothing to close.
    if (stopping_.exchange(true) || !http_) return;
    http_->close();
    if (admin_) admin_->close();
    // Timer cancellation runs on an I/O thread, and the position timer's cancel runs on its
    // strand.
    boost::asio::post(io_, [this] {
        purgeTimer_->cancel();
        boost::asio::post(positionTimer_->get_executor(), [this] { positionTimer_->cancel(); });
        stopWhenIdle(500);
    });
}

void Server::stopWhenIdle(int attempts) {
    // Answer what is in flight (up to about five seconds), then end the I/O threads.
    if (context_->inFlight == 0 || attempts == 0) return io_.stop();
    stopTimer_->expires_after(std::chrono::milliseconds(10));
    stopTimer_->async_wait([this, attempts](boost::system::error_code) { stopWhenIdle(attempts - 1); });
}

void Server::purgePositions() {
    // The completion ignores any error and re-arms one minute after each purge finishes, so purges
    // are spaced from their ends, not kept to a fixed clock.
    worker_->submit({
        [retention = options_.trackRetentionSeconds](Store& store) {
            const auto now = WallClock::now();
            store.purgeEndedPositions(now);
            store.purgeTracks(now - retention);
            GroupViewers::expire(store, now);
        },
        [this](std::exception_ptr, bool) {
            boost::asio::post(io_, [this] {
                if (stopping_) return;
                purgeTimer_->expires_after(std::chrono::minutes(1));
                purgeTimer_->async_wait([this](boost::system::error_code error) {
                    if (!error && !stopping_) purgePositions();
                });
            });
        },
    });
}

void Server::wakePositions(std::chrono::steady_clock::time_point due) {
    boost::asio::post(positionTimer_->get_executor(), [this, due] {
        // A deadline at or after the one already armed is dropped. A sooner one re-arms the timer,
        // which cancels the earlier wait. For example, armed for now+5 s and woken for now+2 s:
        // the timer is re-armed and the old wait ends with an error.
        if (stopping_ || (positionsDue_ && *positionsDue_ <= due)) return;
        positionsDue_ = due;
        positionTimer_->expires_at(due);
        positionTimer_->async_wait([this](boost::system::error_code error) {
            // Cancelled: stopping, or a sooner frame set the timer anew.
            if (error || stopping_) return;
            // The deadline is cleared before flushing, so the wakePositions at the end of
            // flushPositions can arm the next one.
            positionsDue_.reset();
            flushPositions();
        });
    });
}

void Server::flushPositions() {
    // Frames that are due are published on the database worker, and failures are ignored. Whether
    // or not any were due, the timer is set again for the next frame, if there is one.
    auto frames = services_->positions.due();
    if (!frames.empty()) {
        worker_->submit({
            [frames = std::move(frames)](Store& store) {
                const auto now = WallClock::now();
                for (const auto& [group, positions] : frames) PositionFanout::publish(store, group, positions, now);
            },
            [](std::exception_ptr, bool) {},
        });
    }
    if (const auto next = services_->positions.nextDue()) wakePositions(*next);
}

void Server::wait() {
    // Repeat calls do nothing. The I/O threads are joined first, so nothing new reaches the worker
    // before it stops. The side pool is joined next, and the database listener is dropped last.
    if (waited_) return;
    waited_ = true;
    for (auto& t : threads_) t.join();
    if (worker_) worker_->stop();
    side_.join();
    listener_.reset();
}

}  // namespace kelpa::server
