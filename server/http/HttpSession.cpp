/*
 * Serves one client connection through a fixed cycle: TLS handshake when the stream is TLS, header
 * read, size check, body read, routing by method and path, a reply, then either another header
 * read on keep-alive or a graceful close. Each asynchronous step keeps the session alive by
 * capturing shared_from_this. Work finished on other threads (database jobs, side-pool reads,
 * action runs) is posted back to the stream's executor before it touches session state. The
 * WebSocket routes move the stream into a PushSession or ShareStream, which then own the
 * connection. send writes each ordinary reply, logs it, records metrics and decides whether the
 * connection continues.
 */
#include "server/http/HttpSession.h"

#include <array>
#include <charconv>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server/http/FormDecoder.h"
#include "server/push/PushSession.h"
#include "server/web/ShareStream.h"
#include "server/web/ShareToken.h"
#include "server/actions/Refusal.h"
#include "server/actions/Replies.h"
#include "server/http/Request.h"

namespace kelpa::server {

namespace beast = boost::beast;
namespace http = beast::http;
using namespace std::chrono_literals;

namespace {

// Matched exactly against the path with its query string removed; the other routes are matched by
// prefix or suffix.
constexpr std::string_view kApiPath = "/api/v1.1/API.php";
constexpr std::string_view kProfilePrefix = "/Profiles/";
constexpr std::string_view kSharePrefix = "/s/";
constexpr std::string_view kWebPrefix = "/web/";
constexpr std::string_view kLiveSuffix = "/live";

// True when s has min..max characters and all are hex digits of either case; a 32-character device
// identifier passes with min = max = 32, while an empty token fails any call with min = 1.
bool isHexText(std::string_view s, std::size_t min, std::size_t max) {
    if (s.size() < min || s.size() > max) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

template <class Stream>
HttpSession<Stream>::HttpSession(Stream stream, HttpContext& context)
    : stream_(std::move(stream)), context_(context) {
    beast::error_code ec;
    // The endpoint is read with an error code rather than an exception: if the socket is already
    // disconnected, address_ and peer_ stay empty and the session still runs.
    const auto endpoint = lowest().socket().remote_endpoint(ec);
    if (!ec) {
        address_ = endpoint.address().to_string();
        peer_ = address_ + ":" + std::to_string(endpoint.port());
    }
}

template <class Stream>
void HttpSession<Stream>::start() {
    // Dispatching onto the stream's executor starts all later work from there; the captured shared
    // pointer keeps the session alive while the handshake or the read is pending.
    boost::asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
        if constexpr (kTls) {
            // The handshake gets 30 s; on failure nothing else holds the session, so it is
            // released and the connection dropped.
            self->lowest().expires_after(30s);
            self->stream_.async_handshake(boost::asio::ssl::stream_base::server, [self](beast::error_code ec) {
                if (!ec) self->readHeader();
            });
        } else {
            self->readHeader();
        }
    });
}

template <class Stream>
void HttpSession<Stream>::readHeader() {
    // A new parser per request, since a parser handles a single message and a keep-alive
    // connection carries several.
    parser_.emplace();
    // Headers are capped at 16 KiB; the body limit starts at the largest allowed and is narrowed
    // in onHeader once the content type is known.
    parser_->header_limit(16 * 1024);
    parser_->body_limit(kUploadLimit);
    // A keep-alive connection that sends no complete header within 120 s is dropped.
    lowest().expires_after(120s);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                self->onHeader(ec);
                            });
}

template <class Stream>
void HttpSession<Stream>::onHeader(beast::error_code ec) {
    if (ec) return;  // closed, timed out or unreadable: drop the connection
    // Latency is measured from the header's arrival, so idle time between keep-alive requests is
    // not counted.
    started_ = std::chrono::steady_clock::now();
    const auto& header = parser_->get();
    method_ = std::string(header.method_string());
    const std::string_view target(header.target().data(), header.target().size());
    // The query string is cut off here, so path_, and with it the log, never holds it: for
    // /push?deviceID=... path_ is /push.
    path_ = std::string(target.substr(0, target.find('?')));
    version_ = header.version();
    // Taken from the client's headers: HTTP/1.1 keeps the connection by default, HTTP/1.0 only
    // when it asks.
    keepAlive_ = header.keep_alive();
    const bool upload = header[http::field::content_type].starts_with("multipart/form-data");
    // Only multipart uploads get the 6 MiB limit; any other body is held to 256 KiB. A url-encoded
    // form declaring a Content-Length of 300000 is refused here, before any body is read.
    const std::size_t limit = upload ? kUploadLimit : kFormLimit;
    if (parser_->content_length() && *parser_->content_length() > limit) return tooLarge();
    parser_->body_limit(limit);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
}

template <class Stream>
void HttpSession<Stream>::onBody(beast::error_code ec) {
    // A body without a declared length that grows past the limit is caught while reading and gets
    // the same 413.
    if (ec == http::error::body_limit) return tooLarge();
    if (ec) return;
    // release moves the request out of the parser; readHeader replaces the parser for the next
    // request.
    Request request = parser_->release();
    // The admin listener answers only its two GET routes and skips proxy handling, so client_
    // stays empty and loggedPeer names the peer with its port.
    if (context_.admin) {
        if (request.method() == http::verb::get && path_ == "/healthz") return health();
        if (request.method() == http::verb::get && path_ == "/metrics") return metrics();
        return send(Response{http::status::not_found, version_});
    }
    // Behind a trusted proxy the client is who the proxy says; otherwise the peer.
    client_ = address_;
    // Reset on every request, since each request on a keep-alive connection brings its own
    // forwarded headers.
    scheme_ = kTls ? "https" : "http";
    // Forwarded headers count only when the direct peer is in a trusted network; from any other
    // peer they are ignored.
    if (!context_.proxies.empty() && context_.proxies.trusts(address_)) {
        const auto forwardedFor = request["X-Forwarded-For"];
        client_ = context_.proxies.clientAddress(address_, std::string_view(forwardedFor.data(), forwardedFor.size()));
        // Only these two literal values are taken; anything else keeps the connection's own
        // scheme.
        if (const auto proto = request["X-Forwarded-Proto"]; proto == "https" || proto == "http")
            scheme_ = std::string(proto.data(), proto.size());
    }
    // Upgrades and the API are checked before the GET prefixes, and anything unmatched falls
    // through to 404.
    if (beast::websocket::is_upgrade(request) && path_ == "/push") return push(request);
    if (request.method() == http::verb::post && path_ == kApiPath) return api(request);
    if ((request.method() == http::verb::get || request.method() == http::verb::head) &&
        path_.starts_with(kProfilePrefix))
        return profile(request);
    if (request.method() == http::verb::get && path_.starts_with(kSharePrefix)) {
        // For /s/abc/live the token is abc and an upgrade goes to the live stream; /s/abc alone
        // gets the page, while /s/abc/x falls through to 404.
        const std::string_view rest = std::string_view(path_).substr(kSharePrefix.size());
        if (rest.ends_with(kLiveSuffix) && beast::websocket::is_upgrade(request))
            return shareStream(request, rest.substr(0, rest.size() - kLiveSuffix.size()));
        if (rest.find('/') == std::string_view::npos) return sharePage();
    }
    if (request.method() == http::verb::get && path_.starts_with(kWebPrefix)) return webAsset();
    Response response{http::status::not_found, version_};
    send(std::move(response));
}

template <class Stream>
void HttpSession<Stream>::tooLarge() {
    // The connection closes after this reply; the unread body would otherwise be parsed as the
    // next request.
    keepAlive_ = false;
    Response response{http::status::payload_too_large, version_};
    response.set(http::field::content_type, "application/json");
    response.body() = Replies::failure(1, "Request too large").dump();
    // Logged with action 0 and reply code 1, so it appears in the log but not in the per-action
    // metrics, which send records only for action > 0.
    send(std::move(response), 0, 1);
}

template <class Stream>
void HttpSession<Stream>::api(Request& request) {
    const std::string contentType(request[http::field::content_type]);
    // Multipart bodies may carry files, url-encoded bodies only fields; an empty result means the
    // body could not be parsed and is answered with JSON code 1 under HTTP 200.
    const auto form = contentType.starts_with("multipart/form-data")
                          ? FormDecoder::multipart(contentType, request.body())
                          : FormDecoder::urlEncoded(request.body());
    if (!form) return replyJson(Replies::failure(1, "Malformed request body"), 0);
    std::shared_ptr<const kelpa::server::Request> call;
    try {
        const std::string host(request[http::field::host]);
        call = std::make_shared<const kelpa::server::Request>(
            form->fields, form->files, client_, host.empty() ? std::string() : scheme_ + "://" + host);
    } catch (const Refusal& r) {
        return replyJson(Replies::failure(r.code(), r.what()), 0);
    }
    // Read before call is moved into the runner, for logging and metrics when the reply comes.
    const int action = call->action();
    // Counts API calls from start to reply; the decrement happens on the stream's executor once
    // the reply has been handed to send.
    ++context_.inFlight;
    // No timeout while the action runs, so a slow action does not close the socket; send sets a 30
    // s write timeout afterwards.
    lowest().expires_never();
    context_.runner.start(std::move(call), [self = shared_from_this(), action](nlohmann::json reply) {
        // The runner's callback may run on another thread, so the reply is posted back to the
        // stream's executor before touching the session.
        boost::asio::post(self->stream_.get_executor(), [self, action, reply = std::move(reply)] {
            self->replyJson(reply, action);
            --self->context_.inFlight;
        });
    });
}

template <class Stream>
void HttpSession<Stream>::replyJson(const nlohmann::json& body, int action) {
    Response response{http::status::ok, version_};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    // Invalid UTF-8 in the reply is replaced instead of making dump throw.
    response.body() = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    int code = -1;
    // The reply's integer code, when present, goes to the log and metrics; otherwise -1 is passed.
    if (body.is_object() && body.contains("code") && body["code"].is_number_integer())
        code = body["code"].get<int>();
    send(std::move(response), action, code);
}

template <class Stream>
void HttpSession<Stream>::profile(Request& request) {
    // The id must be 1..18 digits, positive, with nothing after it: /Profiles/12 gives 12, while
    // /Profiles/12.jpg or /Profiles/0 get 404.
    const std::string idText = path_.substr(kProfilePrefix.size());
    std::int64_t user = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), user);
    if (idText.empty() || idText.size() > 18 || ec != std::errc() ||
        end != idText.data() + idText.size() || user <= 0) {
        send(Response{http::status::not_found, version_});
        return;
    }
    // Copied out because the request belongs to onBody and is gone by the time the lambdas below
    // run.
    const std::string ifNoneMatch(request[http::field::if_none_match]);
    const bool head = request.method() == http::verb::head;
    // File reads go to the side pool: the I/O threads only move bytes.
    boost::asio::post(context_.side, [self = shared_from_this(), user, ifNoneMatch, head] {
        // Runs on the side pool; the result is posted back to the stream's executor before any
        // reply is built.
        auto picture = self->context_.services.profiles.get(user);
        boost::asio::post(self->stream_.get_executor(), [self, picture = std::move(picture), ifNoneMatch, head] {
            if (!picture) {
                // "No picture" carries an ETag of its own, so that asking again is a
                // revalidation: an unchanged absence is a 304 like an unchanged picture.
                Response response{ifNoneMatch == ProfileStore::kNoPictureETag ? http::status::not_modified
                                                                                : http::status::not_found,
                                  self->version_};
                response.set(http::field::etag, ProfileStore::kNoPictureETag);
                response.set(http::field::cache_control, "no-cache");
                return self->send(std::move(response));
            }
            // A matching ETag gets 304 with no body.
            if (ifNoneMatch == picture->etag) {
                Response response{http::status::not_modified, self->version_};
                response.set(http::field::etag, picture->etag);
                return self->send(std::move(response));
            }
            Response response{http::status::ok, self->version_};
            response.set(http::field::content_type, "image/jpeg");
            response.set(http::field::etag, picture->etag);
            response.set(http::field::cache_control, "no-cache");
            // HEAD gets the same status and headers but an empty body.
            if (!head) response.body() = std::move(picture->jpeg);
            self->send(std::move(response));
        });
    });
}

template <class Stream>
void HttpSession<Stream>::push(Request& request) {
    // The device proves itself with its installation identifier and the push token it
    // registered for that installation: /push?deviceID=...&token=...
    std::string deviceId, token;
    const std::string_view target(request.target().data(), request.target().size());
    if (const auto q = target.find('?'); q != std::string_view::npos) {
        if (auto query = FormDecoder::urlEncoded(target.substr(q + 1))) {
            deviceId = query->fields["deviceID"];
            token = query->fields["token"];
        }
    }
    // Normalised before use: identifiers in upper case, tokens in lower case, so a device may send
    // either case.
    for (char& c : deviceId) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Moved to the heap because the request must survive the database job and is then handed to
    // the WebSocket handshake.
    auto upgrade = std::make_shared<Request>(std::move(request));
    const auto refuse = [](const std::shared_ptr<HttpSession>& self) {
        self->keepAlive_ = false;
        self->send(Response{http::status::unauthorized, self->version_});
    };
    // Malformed values are refused before any database work: the device ID must be exactly 32 hex
    // digits, the token 1..256.
    if (!isHexText(deviceId, 32, 32) || !isHexText(token, 1, 256)) return refuse(shared_from_this());
    auto key = context_.services.deviceKeys.keyFor(deviceId);
    // Shared by the job and its completion: the job fills it on the worker, the completion reads
    // it after the job has run.
    auto device = std::make_shared<std::optional<std::int64_t>>();
    context_.worker.submit({
        [key, token, device](Store& store) {
            const auto id = store.deviceByKey(key);
            // Accepted only when the stored push token equals the given one, compared after the
            // lower-casing above.
            if (id && store.pushToken(*id) == token) *device = id;
        },
        [self = shared_from_this(), device, upgrade, refuse](std::exception_ptr, bool) {
            boost::asio::post(self->stream_.get_executor(), [self, device, upgrade, refuse] {
                if (!*device) return refuse(self);
                // The stream moves into the PushSession, which owns the connection from here; this
                // session does nothing more and is released with its last reference.
                auto session = std::make_shared<PushSession<Stream>>(std::move(self->stream_), self->context_.hub, **device);
                session->start(std::move(*upgrade));
            });
        },
    });
}

template <class Stream>
void HttpSession<Stream>::sharePage() {
    // The token stays in the page's address: no referrer carries it to the tile server, and
    // the log does not keep it.
    path_ = "/s/-";
    Response response{http::status::ok, version_};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    // Served with no-store and no referrer, so neither caches nor outgoing requests keep the token
    // from the page's address.
    response.set("Content-Security-Policy", context_.web.contentSecurityPolicy());
    response.set("Referrer-Policy", "no-referrer");
    response.set("X-Content-Type-Options", "nosniff");
    response.set(http::field::cache_control, "no-store");
    response.body() = context_.web.page();
    send(std::move(response));
}

template <class Stream>
void HttpSession<Stream>::webAsset() {
    // The name after /web/ is looked up among the assets; a name that is not found gets 404.
    const auto* asset = context_.web.find(std::string_view(path_).substr(kWebPrefix.size()));
    if (!asset) return send(Response{http::status::not_found, version_});
    Response response{http::status::ok, version_};
    response.set(http::field::content_type, asset->contentType);
    response.set("X-Content-Type-Options", "nosniff");
    // Assets may be cached for an hour, unlike the share page itself.
    response.set(http::field::cache_control, "public, max-age=3600");
    response.body() = asset->body;
    send(std::move(response));
}

template <class Stream>
void HttpSession<Stream>::shareStream(Request& request, std::string_view token) {
    std::optional<std::string> hash;
    // Only a well-formed token is hashed; otherwise hash stays empty and the stream starts without
    // one.
    if (ShareToken::wellFormed(token)) hash = ShareToken::hash(token);
    path_ = "/s/-/live";  // tokens stay out of the log
    // The stream is moved out, so this session must not touch the socket afterwards.
    auto stream = std::make_shared<ShareStream<Stream>>(std::move(stream_), context_, std::move(hash), client_);
    // Logged here with status 101 and zero latency because send never runs for this request.
    context_.log.write({loggedPeer(), method_, path_, 0, 101, -1, 0});
    stream->start(std::move(request));
}

template <class Stream>
void HttpSession<Stream>::health() {
    // A trivial read through the database worker: it answers, or it does not within 5 s.
    auto answered = std::make_shared<bool>(false);
    // The timer and the database job race; the first to call reply sets answered and decides the
    // status, and the later call returns at once.
    auto timer = std::make_shared<boost::asio::steady_timer>(stream_.get_executor(), 5s);
    const auto reply = [self = shared_from_this(), answered, timer](bool healthy) {
        if (*answered) return;
        *answered = true;
        // Cancelling makes the pending wait finish with an error code, which its handler ignores.
        timer->cancel();
        Response response{healthy ? http::status::ok : http::status::service_unavailable, self->version_};
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        response.set(http::field::cache_control, "no-store");
        response.body() = healthy ? "ok\n" : "database not answering\n";
        self->send(std::move(response));
    };
    timer->async_wait([reply](beast::error_code ec) {
        // Only a real expiry reports unhealthy; a wait cancelled by an answered check arrives with
        // an error.
        if (!ec) reply(false);
    });
    context_.worker.submit({
        [](Store& store) { store.user(0); },
        [self = shared_from_this(), reply](std::exception_ptr error, bool committed) {
            // The outcome is posted to the stream's executor, where the timer handler also runs.
            boost::asio::post(self->stream_.get_executor(), [reply, healthy = !error && committed] { reply(healthy); });
        },
    });
}

template <class Stream>
void HttpSession<Stream>::metrics() {
    // Gathered fresh on every scrape from the hub, the worker and each throttle, then rendered by
    // Metrics together with its own counters.
    Metrics::Readings readings;
    readings.pushConnections = context_.hub.connections();
    readings.pushesSent = context_.hub.sent();
    readings.queueDepth = context_.worker.depth();
    readings.databaseErrors = context_.worker.failures();
    for (const auto* throttle : context_.services.throttles()) readings.throttleRefusals[throttle->kind()] = throttle->refusals();
    Response response{http::status::ok, version_};
    // The Prometheus text exposition format.
    response.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.body() = context_.metrics.scrape(readings);
    send(std::move(response));
}

template <class Stream>
void HttpSession<Stream>::send(Response response, int action, int code) {
    // keepAlive_ may have been cleared by tooLarge or a refused push; the write handler reads the
    // flag back from the response to choose between the next request and closing.
    response.keep_alive(keepAlive_);
    response.prepare_payload();
    // Held on the heap and captured by the handler, so the response lives until the write
    // completes.
    auto held = std::make_shared<Response>(std::move(response));
    // Each write gets 30 s; this also replaces the expires_never set for API calls.
    lowest().expires_after(30s);
    http::async_write(stream_, *held, [self = shared_from_this(), held, action, code](beast::error_code ec, std::size_t) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - self->started_).count();
        // Logged even when the write failed, with the status that was attempted; latency runs from
        // the header's arrival to the write's end.
        self->context_.log.write({self->loggedPeer(), self->method_, self->path_, action, static_cast<int>(held->result_int()), code, micros});
        // Only replies with action > 0 reach the per-action metrics, with the latency in seconds.
        if (action > 0) self->context_.metrics.request(action, static_cast<int>(held->result_int()), code, static_cast<double>(micros) / 1e6);
        if (ec) return;
        if (!held->keep_alive()) return self->close();
        // The next request on the same connection; buffer_ keeps any bytes already read past this
        // one.
        self->readHeader();
    });
}

template <class Stream>
void HttpSession<Stream>::close() {
    // TLS gets a shutdown exchange bounded by 5 s, and the socket is closed whatever its outcome.
    if constexpr (kTls) {
        lowest().expires_after(5s);
        stream_.async_shutdown([self = shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            self->lowest().socket().close(ignored);
        });
    } else {
        beast::error_code ignored;
        // Plain TCP shuts only the sending side, then drains, so the client can read the whole
        // reply before the socket goes away.
        lowest().socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        drain();
    }
}

template <class Stream>
void HttpSession<Stream>::drain() {
    // Read what the peer still sends (say, the rest of an oversized body) until it closes,
    // so that closing does not reset the connection before the reply is read.
    lowest().expires_after(5s);
    // Shared with the handler so it outlives each read; what is read is discarded.
    auto scratch = std::make_shared<std::array<char, 16384>>();
    stream_.async_read_some(boost::asio::buffer(*scratch),
                            [self = shared_from_this(), scratch](beast::error_code ec, std::size_t) {
                                // Each successful read calls drain again, which resets the 5 s
                                // timer; end of stream, an error or the timeout ends the loop and
                                // releases the session.
                                if (!ec) self->drain();
                            });
}

template class HttpSession<beast::tcp_stream>;
template class HttpSession<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace kelpa::server
