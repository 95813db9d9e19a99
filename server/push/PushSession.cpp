/*
 * Serves one device's WebSocket push connection on top of the stream taken over from its HTTP
 * session. start registers the session with the hub, completes the upgrade handshake and then
 * reads forever, so control frames are answered and a close is seen. sendPush may be called from
 * any thread: it posts onto the stream's executor, where the outbox, the coalescer and the flags
 * are changed. Position pushes are merged per group by the coalescer and released immediately or
 * by a timer. Everything else is queued in the outbox, which is written one frame at a time. Any
 * read or write error ends in finish, which detaches the session once.
 */
#include "server/push/PushSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace kelpa::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

template <class Stream>
PushSession<Stream>::PushSession(Stream stream, PushHub& hub, std::int64_t device)
    : ws_(std::move(stream)), hub_(hub), device_(device), positionTimer_(ws_.get_executor()) {}

template <class Stream>
void PushSession<Stream>::start(beast::http::request<beast::http::string_body> upgrade) {
    // The WebSocket's own suggested server timeouts take over from here, so the TCP stream's
    // deadline is switched off to keep it from closing an idle connection.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A device message larger than 4096 bytes fails the read, and that failure ends the session
    // through finish.
    ws_.read_message_max(4096);
    // Attached before the handshake ends, so that no push committed after the device saw
    // the upgrade is missed; pushes wait in the outbox until the handshake is done.
    attached_ = true;
    hub_.attach(device_, shared_from_this());
    auto request = std::make_shared<beast::http::request<beast::http::string_body>>(std::move(upgrade));
    // The request sits in a shared_ptr captured by the handler, so it outlives the call while
    // async_accept still reads it.
    ws_.async_accept(*request, [self = shared_from_this(), request](beast::error_code ec) {
        if (ec) return self->finish();
        self->accepted_ = true;
        // Pushes that arrived during the handshake were only queued, because enqueue writes
        // nothing until accepted_ is set, so their writing starts here.
        if (!self->outbox_.empty()) self->writeNext();
        self->read();
    });
}

template <class Stream>
void PushSession<Stream>::read() {
    // Devices send nothing; reading keeps control frames flowing and notices the close.
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        // Whatever the device sent is discarded, so the buffer never grows across reads.
        self->buffer_.consume(self->buffer_.size());
        self->read();
    });
}

template <class Stream>
void PushSession<Stream>::sendPush(std::string payload) {
    // Posting to the executor makes every change to outbox_, positions_ and the flags happen
    // there, never on the caller's thread.
    boost::asio::post(ws_.get_executor(), [self = shared_from_this(), payload = std::move(payload)]() mutable {
        if (!self->attached_) return;
        if (auto frame = PositionCoalescer::parsePush(payload)) return self->coalesce(frame->first, frame->second);
        self->enqueue(std::move(payload));
    });
}

template <class Stream>
void PushSession<Stream>::enqueue(std::string payload) {
    outbox_.push_back(std::move(payload));
    // A size of one means no write is in flight; otherwise the running write's handler picks this
    // payload up, so only one async_write runs at a time.
    if (accepted_ && outbox_.size() == 1) writeNext();
}

template <class Stream>
void PushSession<Stream>::coalesce(std::int64_t group, const nlohmann::json& positions) {
    // offer yields a frame when the group may be sent now; otherwise it holds the positions and a
    // timer is armed for the next due time.
    if (auto now = positions_.offer(group, positions, PositionCoalescer::Clock::now()))
        return enqueue(PositionCoalescer::push(group, std::move(*now)).dump());
    waitForPositions();
}

template <class Stream>
void PushSession<Stream>::waitForPositions() {
    const auto next = positions_.nextDue();
    // Example: if the timer waits for 10.0 s and the next due time is 10.5 s, it is left alone; if
    // the next is 9.8 s, expires_at re-arms it and the pending wait is cancelled.
    if (!next || (positionsDue_ && *positionsDue_ <= *next)) return;
    positionsDue_ = next;
    positionTimer_.expires_at(*next);
    positionTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        // Cancelled: the connection ended, or a sooner frame set the timer anew.
        if (ec || !self->attached_) return;
        // Cleared before the due frames are drained, so that the waitForPositions call below may
        // arm the timer again.
        self->positionsDue_.reset();
        for (auto& [group, frame] : self->positions_.due(PositionCoalescer::Clock::now()))
            self->enqueue(PositionCoalescer::push(group, std::move(frame)).dump());
        self->waitForPositions();
    });
}

template <class Stream>
void PushSession<Stream>::writeNext() {
    ws_.text(true);
    // The buffer points into the front string, which stays in the deque until this write's handler
    // pops it; push_back on a deque leaves element references valid.
    ws_.async_write(boost::asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->finish();
                        self->outbox_.pop_front();
                        if (!self->outbox_.empty()) self->writeNext();
                    });
}

template <class Stream>
void PushSession<Stream>::finish() {
    // Both a failed read and a failed write can call finish, and this flag makes detaching happen
    // once.
    if (!attached_) return;
    attached_ = false;
    positionTimer_.cancel();
    hub_.detach(device_, this);
}

// Instantiates the plain TCP and the TLS variant, matching the extern declarations in the header.
template class PushSession<beast::tcp_stream>;
template class PushSession<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace kelpa::server
