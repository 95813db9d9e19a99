/*
 * Serves one share page's WebSocket. start accepts the upgrade, then read waits for any page
 * message, which ends the stream, while look fetches the link and a ShareView snapshot on the
 * database worker and show sends it. Once the snapshot is out, hub pushes either pass through the
 * PositionCoalescer as position frames or trigger another look, and a check timer also triggers
 * looks. Frames leave through outbox_ one write at a time. end queues the expired frame and closes
 * after it; finish cancels the timers and detaches from the hub. Worker results and pushes are
 * posted onto the stream's executor before they touch its state.
 */
#include "server/web/ShareStream.h"

#include <algorithm>
#include <chrono>

#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/WallClock.h"
#include "server/http/HttpContext.h"
#include "server/push/PushHub.h"
#include "server/store/Store.h"
#include "server/web/ShareView.h"

namespace kelpa::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

template <class Stream>
ShareStream<Stream>::ShareStream(Stream stream, HttpContext& context, std::optional<std::string> tokenHash,
                                 std::string clientAddress)
    : ws_(std::move(stream)), context_(context), tokenHash_(std::move(tokenHash)),
      clientAddress_(std::move(clientAddress)), positionTimer_(ws_.get_executor()), checkTimer_(ws_.get_executor()) {}

template <class Stream>
void ShareStream<Stream>::start(beast::http::request<beast::http::string_body> upgrade) {
    // Turns off the TCP deadline left from the HTTP exchange; the WebSocket's suggested server
    // timeouts take over from here.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A page message over 64 bytes fails the read, and a failed read ends the stream through
    // finish.
    ws_.read_message_max(64);
    // Held in a shared_ptr because async_accept still uses the request after start returns.
    auto request = std::make_shared<beast::http::request<beast::http::string_body>>(std::move(upgrade));
    ws_.async_accept(*request, [self = shared_from_this(), request](beast::error_code ec) {
        if (ec) return self->finish();
        // Reading starts before the first look, so a page that closes early is noticed while the
        // lookup is still running.
        self->read();
        self->look(true);
    });
}

template <class Stream>
void ShareStream<Stream>::refresh() {
    // Does nothing before the first successful show, because link_ is unset until then. At most
    // one look runs at a time: calls made while one is in flight set refreshAgain_, and show runs
    // a single further look afterwards.
    if (!link_ || ending_ || closed_) return;
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    look(false);
}

template <class Stream>
void ShareStream<Stream>::look(bool first) {
    auto found = std::make_shared<Found>();
    context_.worker.submit({
        [self = shared_from_this(), found, first](Store& store) {
            const auto now = WallClock::now();
            const auto& throttle = self->context_.services.shareTokensByAddress;
            // Too many wrong tokens from this address: even a right one shows nothing now.
            if (first && throttle.limited(store, self->clientAddress_, now)) return;
            if (self->tokenHash_) found->link = store.shareLinkByHash(*self->tokenHash_, now);
            if (!found->link) {
                if (first) throttle.exhausted(store, self->clientAddress_, now);
                return;
            }
            // Listening before the view is read: no move made after it is missed.
            if (first) self->context_.hub.attach(PushHub::viewersOf(found->link->groupId), self);
            found->view = ShareView::snapshot(store, *found->link, now);
        },
        [self = shared_from_this(), found](std::exception_ptr, bool) {
            // The exception is ignored: on an error found keeps no link, and show ends the stream
            // as it does for an unknown token.
            boost::asio::post(self->ws_.get_executor(), [self, found] { self->show(std::move(*found)); });
        },
    });
}

template <class Stream>
void ShareStream<Stream>::show(Found found) {
    refreshing_ = false;
    if (closed_ || ending_) return;
    // No such link (any more): a failed lookup or an error reads the same to the page.
    if (!found.link || !found.view.frame.is_object()) return end();
    link_ = std::move(found.link);
    keys_ = std::move(found.view.keys);
    // A missing endsIn reads as 0, which schedules the next check one second from now.
    scheduleCheck(found.view.frame.value("endsIn", std::int64_t{0}));
    // The replace handler swaps invalid UTF-8 for replacement characters instead of throwing
    // during dump.
    enqueue(found.view.frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!shown_) {
        shown_ = true;
        while (!early_.empty()) {
            // Each held push is posted again through sendPush, so it runs after this show, in its
            // original order, with shown_ already set.
            sendPush(std::move(early_.front()));
            early_.pop_front();
        }
    }
    if (refreshAgain_) {
        refreshAgain_ = false;
        refresh();
    }
}

template <class Stream>
void ShareStream<Stream>::sendPush(std::string payload) {
    boost::asio::post(ws_.get_executor(), [self = shared_from_this(), payload = std::move(payload)]() mutable {
        if (self->closed_ || self->ending_) return;
        if (!self->shown_) return self->early_.push_back(std::move(payload));
        auto frame = PositionCoalescer::parsePush(payload);
        if (!frame) return self->refresh();  // the group changed: read it again
        // offer either returns positions to send now or holds them, and waitForPositions then arms
        // a timer for when they fall due.
        if (auto now = self->positions_.offer(frame->first, frame->second, PositionCoalescer::Clock::now()))
            return self->relay(*now);
        self->waitForPositions();
    });
}

template <class Stream>
void ShareStream<Stream>::relay(const nlohmann::json& positions) {
    bool unknown = false;
    if (auto frame = ShareView::positions(positions, keys_, WallClock::now(), unknown))
        enqueue(frame->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (unknown) refresh();  // somebody joined since the page was last shown the group
}

template <class Stream>
void ShareStream<Stream>::waitForPositions() {
    const auto next = positions_.nextDue();
    // positionsDue_ is the time the timer is armed for; it is re-armed only for an earlier due
    // time. For example, if it is armed for 0.8 s ahead and the next due time is 0.5 s ahead, it
    // is re-armed, and the replaced wait completes with an error and returns.
    if (!next || (positionsDue_ && *positionsDue_ <= *next)) return;
    positionsDue_ = next;
    positionTimer_.expires_at(*next);
    positionTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closed_ || self->ending_) return;
        self->positionsDue_.reset();
        for (auto& due : self->positions_.due(PositionCoalescer::Clock::now())) self->relay(due.second);
        self->waitForPositions();
    });
}

template <class Stream>
void ShareStream<Stream>::scheduleCheck(std::int64_t endsIn) {
    // A second past the end the link is over; until then a look every minute notices what
    // no push told this process (a group whose window was cut short).
    checkTimer_.expires_after(std::chrono::seconds(std::clamp<std::int64_t>(endsIn + 1, 1, 60)));
    checkTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->refresh();
    });
}

template <class Stream>
void ShareStream<Stream>::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        // The page has nothing to say: whatever it sends ends the stream.
        self->buffer_.consume(self->buffer_.size());
        // ending_ stops show and sendPush from acting further; a write already running still
        // completes through writeNext.
        self->ending_ = true;
        self->ws_.async_close(websocket::close_code::policy_error, [self](beast::error_code) { self->finish(); });
    });
}

template <class Stream>
void ShareStream<Stream>::enqueue(std::string frame) {
    outbox_.push_back(std::move(frame));
    // A write starts only when the queue was empty; otherwise the running write's completion picks
    // up this frame.
    if (outbox_.size() == 1) writeNext();
}

template <class Stream>
void ShareStream<Stream>::writeNext() {
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(outbox_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        self->outbox_.pop_front();
        if (!self->outbox_.empty()) return self->writeNext();
        // The close waits until the outbox drains, so the expired frame reaches the page before
        // the stream closes.
        if (self->ending_ && !self->closed_)
            self->ws_.async_close(websocket::close_code::normal, [self](beast::error_code) { self->finish(); });
    });
}

template <class Stream>
void ShareStream<Stream>::end() {
    // The page learns the link is over, then the stream closes.
    ending_ = true;
    enqueue(ShareView::expired());
}

template <class Stream>
void ShareStream<Stream>::finish() {
    // Can be reached from the read, write and close handlers, as well as from a failed accept;
    // only the first call acts.
    if (closed_) return;
    closed_ = true;
    ending_ = true;
    positionTimer_.cancel();
    checkTimer_.cancel();
    early_.clear();
    if (link_) context_.hub.detach(PushHub::viewersOf(link_->groupId), this);
}

// These explicit instantiations match the extern template declarations in the header, for plain
// TCP and for TLS.
template class ShareStream<beast::tcp_stream>;
template class ShareStream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace kelpa::server
