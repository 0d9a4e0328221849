/*
 * Plays a camera over HTTP, or HTTPS when built with OpenSSL, for tests. A login form gives a
 * session cookie, a status route answers JSON with a version, and four list files can be
 * downloaded and uploaded as multipart. All shared state (configuration, lists, sessions, recorded
 * requests, hook, logger) lives in Impl under one mutex. Each handler first calls arrive, which
 * records the request, runs the hook and returns a copy of the configuration that decides
 * redirects, failures, stalls, trickling and encodings for that answer. start binds and runs the
 * server on its own thread; stop sets the stopping flag, wakes every waiting answer, then stops
 * and joins the server.
 */
#include "DeviceEmulator.h"
#include "EmulatorWire.h"

#include <httplib.h>
#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace EmulatorWire;

namespace {

// The cookie name login sets and hasSession looks for.
const char* const kSessionCookie = "KOVASESSION";
// httplib parses multipart bodies itself and drops the raw bytes; the type is moved aside under
// this name before the body is read so the handler sees (and records) the body as it arrived.
const char* const kMovedContentType = "X-Emulator-Content-Type";

// The bytes in a gzip member, as a camera compressing its answers would send them.
std::string gzipped(const std::string& bytes)
{
    // Returns the input unchanged if zlib cannot start or does not finish in one call.
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return bytes;
    // deflateBound plus a margin gives room for the whole gzip member, so a single Z_FINISH call
    // can complete.
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Trims the buffer to the bytes deflate actually wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : bytes;
}

}  // namespace

// Header names are compared without case and the first match wins; an absent header gives an empty
// string, which hasHeader tells apart from an empty value.
std::string ReceivedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (equalNoCase(key, name))
            return value;
    return {};
}

bool ReceivedRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalNoCase(h.first, name); });
}

struct DeviceEmulator::Impl {
    // Made anew (plain or TLS) before the camera starts; the routes go onto each one made.
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::string address;

    // One mutex guards every field below and is also the lock that wake waits with; it is mutable
    // so const readers can lock it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Set by stop and cleared by start; every wait in an answer checks it, so stop cuts each one
    // short.
    bool stopping = false;
    EmulatorConfig config;
    // Content for each file name; the constructor adds an empty entry for each of the four names.
    std::map<std::string, std::string> lists;
    // Tokens handed out by login; none is ever removed.
    std::set<std::string> sessions;
    // Every request in the order arrive recorded it.
    std::vector<ReceivedRequest> requests;
    std::function<void(const ReceivedRequest&)> hook;
    std::function<void(const std::string&)> logger;

    EmulatorConfig currentConfig() const
    {
        std::lock_guard lock(mutex);
        return config;
    }

    // Records the request and runs the hook; returns the configuration to answer with.
    EmulatorConfig arrive(const httplib::Request& req)
    {
        // The path keeps the query when the server gives a target, falling back to the bare path
        // otherwise.
        ReceivedRequest r;
        r.method = req.method;
        r.path = req.target.empty() ? req.path : req.target;
        r.version = req.version;
        for (const auto& [key, value] : req.headers) {
            if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" || key == "LOCAL_PORT")
                continue;  // added by the server, not sent by the client
            // The Content-Type that the pre-routing handler moved aside is recorded under its own
            // name again.
            r.headers.emplace_back(equalNoCase(key, kMovedContentType) ? std::string("Content-Type") : key, value);
        }
        EmulatorConfig c;
        std::function<void(const ReceivedRequest&)> h;
        {
            std::lock_guard lock(mutex);
            if (config.recordBodies)
                r.body = req.body;
            h = hook;
        }
        // The hook runs without the lock, since std::mutex is not recursive and a hook calling
        // setConfig would otherwise deadlock; the configuration is read after it, so a hook's
        // change applies to this very answer.
        if (h)
            h(r);
        {
            std::lock_guard lock(mutex);
            requests.push_back(std::move(r));
            c = config;
        }
        // The delay waits on wake rather than sleeping, so stop ends it at once.
        if (c.delayMs > 0) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(c.delayMs), [this] { return stopping; });
        }
        return c;
    }

    // Holds the answer until the emulator stops; false when it stopped.
    void holdUntilStop()
    {
        // Blocks the handler's thread until stop sets the flag.
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping; });
    }

    // The hop count travels in the query: with redirects 2, a first request gets Location
    // redirectTo + path + "?hop=1", that one gets "?hop=2", and the third is answered normally; a
    // missing or non-numeric hop counts as 0.
    bool redirected(const httplib::Request& req, httplib::Response& res, const EmulatorConfig& c)
    {
        if (c.redirects <= 0)
            return false;
        const int hop = req.has_param("hop") ? std::atoi(req.get_param_value("hop").c_str()) : 0;
        if (hop >= c.redirects)
            return false;
        res.status = c.redirectStatus;
        res.set_header("Location", c.redirectTo + req.path + "?hop=" + std::to_string(hop + 1));
        return true;
    }

    // Sends an answer the way the configuration asks: whole, a few bytes a second, or never ending
    // (content repeated until the client goes away).
    void answer(
        httplib::Response& res, const EmulatorConfig& c, std::string content, const std::string& type, bool endless)
    {
        // Neither endless nor trickling: the whole body goes out at once.
        if (!endless && c.trickleBytesPerSecond <= 0) {
            res.set_content(content, type.c_str());
            return;
        }
        const int rate = c.trickleBytesPerSecond;
        res.set_chunked_content_provider(
            type, [this, content = std::move(content), rate, endless](size_t offset, httplib::DataSink& sink) {
                // Empty content ends the body at once, which also keeps the modulo below from
                // dividing by zero.
                if (content.empty()) {
                    sink.done();
                    return true;
                }
                // Trickling writes one byte every 1000/rate milliseconds, so rate 3 waits 333 ms;
                // a rate above 1000 waits 0 ms, and an endless body wraps the offset around the
                // content.
                if (rate > 0) {
                    const size_t at = endless ? offset % content.size() : offset;
                    if (!endless && at >= content.size()) {
                        sink.done();
                        return true;
                    }
                    std::unique_lock lock(mutex);
                    // wait_for returns true only when stopping was set, and returning false aborts
                    // the answer.
                    if (wake.wait_for(lock, std::chrono::milliseconds(1000 / rate), [this] { return stopping; }))
                        return false;
                    lock.unlock();
                    return sink.write(content.data() + at, 1);
                }
                // Endless without trickling: blocks of at least 64 KiB of repeated content, until
                // stop or a failed write when the client has gone.
                std::string block;
                while (block.size() < 65536)
                    block += content;
                std::lock_guard lock(mutex);
                return !stopping && sink.write(block.data(), block.size());
            });
    }

    // Splits the Cookie header at ';', trims leading spaces, and accepts only an exact KOVASESSION
    // name whose value login handed out; in "a=1; KOVASESSION=abcd" the second pair is the one
    // checked.
    bool hasSession(const httplib::Request& req)
    {
        const std::string cookies = req.get_header_value("Cookie");
        std::lock_guard lock(mutex);
        size_t start = 0;
        while (start < cookies.size()) {
            size_t end = cookies.find(';', start);
            if (end == std::string::npos)
                end = cookies.size();
            std::string pair = cookies.substr(start, end - start);
            pair.erase(0, pair.find_first_not_of(' '));
            const size_t eq = pair.find('=');
            if (eq != std::string::npos && pair.substr(0, eq) == kSessionCookie && sessions.count(pair.substr(eq + 1)))
                return true;
            start = end + 1;
        }
        return false;
    }

    // Only the names listFiles returns are served.
    static bool knownFile(const std::string& file)
    {
        const auto& files = DeviceEmulator::listFiles();
        return std::find(files.begin(), files.end(), file) != files.end();
    }

    // Checks run in this order: redirect, then a configured login redirect as 302, then the form;
    // an empty configured password makes every login fail.
    void login(const httplib::Request& req, httplib::Response& res)
    {
        const EmulatorConfig c = arrive(req);
        if (redirected(req, res, c))
            return;
        if (!c.loginRedirect.empty()) {
            res.status = 302;
            res.set_header("Location", c.loginRedirect);
            return;
        }
        const auto form = parseForm(req.body);
        const auto user = form.find("username");
        const auto pass = form.find("password");
        if (c.failLogin || user == form.end() || pass == form.end() || user->second != c.username || c.password.empty()
            || pass->second != c.password) {
            res.status = 401;
            res.set_content("login failed", "text/plain");
            return;
        }
        // Four 32-bit random values, each printed as 8 hex digits into a buffer of 9 with room for
        // the terminator, give a 32-character token.
        std::random_device random;
        std::string session;
        for (int i = 0; i < 4; ++i) {
            char buf[9];
            std::snprintf(buf, sizeof buf, "%08x", random());
            session += buf;
        }
        {
            std::lock_guard lock(mutex);
            sessions.insert(session);
        }
        res.status = 200;
        res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
        res.set_content("OK", "text/plain");
    }

    // Checks run in this order: redirect, session, a forced status code, a fixed body; otherwise
    // the JSON carries the version and is padded with spaces up to statusBytes.
    void status(const httplib::Request& req, httplib::Response& res)
    {
        const EmulatorConfig c = arrive(req);
        if (redirected(req, res, c))
            return;
        if (!hasSession(req)) {
            res.status = 401;
            return;
        }
        if (c.statusCode > 0) {
            res.status = c.statusCode;
            return;
        }
        res.status = 200;
        if (!c.statusBody.empty()) {
            res.set_content(c.statusBody, c.statusContentType);
            return;
        }
        std::string body = "{\"dedized\":{\"lpr\":" + jsonString(c.version) + "}}";
        if (body.size() < c.statusBytes)
            body.append(c.statusBytes - body.size(), ' ');
        answer(res, c, c.endlessStatus ? std::string(" ") : std::move(body), "application/json", c.endlessStatus);
    }

    // The route's capture group gives the file name; checks run in order: session 401, unknown
    // name 404, forced failure 500, stall, 204, then the content.
    void getList(const httplib::Request& req, httplib::Response& res)
    {
        const EmulatorConfig c = arrive(req);
        if (redirected(req, res, c))
            return;
        const std::string file = req.matches[1];
        if (!hasSession(req)) {
            res.status = 401;
        } else if (!knownFile(file)) {
            res.status = 404;
        } else if (file == c.failDownload) {
            res.status = 500;
        } else if (file == c.stallFile) {
            std::string content;
            {
                std::lock_guard lock(mutex);
                content = lists[file];
            }
            // Announces the whole length, sends half, then nothing more.
            const size_t length = std::max<size_t>(content.size(), 2);
            content.resize(length, 'X');
            res.status = 200;
            res.set_content_provider(
                length, c.listContentType.c_str(), [this, content](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(content.data(), content.size() / 2);
                        return true;
                    }
                    // The call for the rest blocks until stop, then aborts the answer.
                    holdUntilStop();
                    return false;
                });
        } else if (c.answer204) {
            res.status = 204;
        } else {
            std::string content;
            {
                std::lock_guard lock(mutex);
                content = lists[file];
            }
            res.status = 200;
            // Any configured encoding name is sent as the header, but only "gzip" actually
            // compresses the body.
            if (!c.contentEncoding.empty()) {
                res.set_header("Content-Encoding", c.contentEncoding);
                if (c.contentEncoding == "gzip")
                    content = gzipped(content);
            }
            if (c.excessBody && !content.empty()) {
                // The whole body in one write after headers that announce half of it.
                res.set_content_provider(content.size() / 2, c.listContentType.c_str(),
                    [content](size_t offset, size_t, httplib::DataSink& sink) {
                        return offset == 0 && sink.write(content.data(), content.size());
                    });
                return;
            }
            // An endless list repeats one fixed line rather than the stored content.
            answer(res, c, c.endlessList ? std::string("AB12CD\r\n") : std::move(content), c.listContentType,
                c.endlessList);
        }
    }

    // Checks run in this order: session, name, forced failure, a stall that answers 503 only after
    // stop, then the multipart body, whose boundary comes from the Content-Type moved aside before
    // routing.
    void putList(const httplib::Request& req, httplib::Response& res)
    {
        const EmulatorConfig c = arrive(req);
        if (redirected(req, res, c))
            return;
        const std::string file = req.matches[1];
        std::string value;
        if (!hasSession(req)) {
            res.status = 401;
        } else if (!knownFile(file)) {
            res.status = 404;
        } else if (file == c.failUpload) {
            res.status = 500;
        } else if (file == c.stallFile) {
            holdUntilStop();
            res.status = 503;
        } else if (!multipartList(req.body, boundaryOf(req.get_header_value(kMovedContentType)), value)) {
            res.status = 400;
        } else {
            // When ignoreUpload names this file, or is "*", the content is dropped but the answer
            // is still a success.
            if (c.ignoreUpload != file && c.ignoreUpload != "*") {
                std::lock_guard lock(mutex);
                lists[file] = std::move(value);
            }
            res.status = c.answer204 ? 204 : 200;
            if (!c.answer204)
                res.set_content("OK", "text/plain");
        }
    }

    // Every route and hook of the camera onto a server.
    void route(httplib::Server& server)
    {
        // Up to 1000 requests may share one keep-alive connection.
        server.set_keep_alive_max_count(1000);
        // Answers go out at once: with Nagle's delay each keep-alive answer waits for the client's
        // delayed acknowledgement (about 40 ms). Accepted sockets inherit the option from the
        // listening socket on Linux; the hook keeps httplib's own defaults.
        server.set_tcp_nodelay(true);
        server.set_socket_options([](socket_t sock) {
            httplib::default_socket_options(sock);
            int yes = 1;
            // Winsock takes the option as char bytes.
            setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof(yes));
        });
        // Moving the multipart Content-Type aside keeps httplib from splitting the body into
        // parts; returning Unhandled lets normal routing go on.
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            if (req.is_multipart_form_data()) {
                // The request object is the server's own, not const: only the handler's view is.
                auto& headers = const_cast<httplib::Request&>(req).headers;
                const std::string type = req.get_header_value("Content-Type");
                headers.erase("Content-Type");
                headers.emplace(kMovedContentType, type);
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The logger is copied under the lock and called outside it, as with the hook.
        server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
            std::function<void(const std::string&)> log;
            {
                std::lock_guard lock(mutex);
                log = logger;
            }
            // The request line only: a login's body holds the password.
            if (log)
                log(req.method + " " + (req.target.empty() ? req.path : req.target) + " " + req.version + " -> "
                    + std::to_string(res.status));
        });
        server.Post("/login", [this](const httplib::Request& req, httplib::Response& res) { login(req, res); });
        server.Get("/live/status", [this](const httplib::Request& req, httplib::Response& res) { status(req, res); });
        server.Get(
            "/access/([^/]+)/file", [this](const httplib::Request& req, httplib::Response& res) { getList(req, res); });
        server.Put(
            "/access/([^/]+)/file", [this](const httplib::Request& req, httplib::Response& res) { putList(req, res); });
    }
};

// A function-local static is built once, even when first reached from several threads; its order
// is the order of the four lists.
const std::vector<std::string>& DeviceEmulator::listFiles()
{
    static const std::vector<std::string> files{"wiegandlist.txt", "white.txt", "black.txt", "ignore.txt"};
    return files;
}

// Makes an empty entry for each list and a plain server with all routes; useTls may replace that
// server before start.
DeviceEmulator::DeviceEmulator(EmulatorConfig config)
    : d(std::make_unique<Impl>())
{
    d->config = std::move(config);
    for (const std::string& f : listFiles())
        d->lists[f];

    d->server = std::make_unique<httplib::Server>();
    d->route(*d->server);
}

// Refuses while the server runs; on an invalid certificate or key it returns false and the plain
// server stays in place. The new server is routed before it replaces the old one.
bool DeviceEmulator::useTls(const std::string& certificateFile, const std::string& keyFile)
{
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (d->thread.joinable())
        return false;
    auto tls = std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str());
    if (!tls->is_valid())
        return false;
    d->route(*tls);
    d->server = std::move(tls);
    return true;
#else
    // cpp-httplib built without OpenSSL (the Windows build): plain http only.
    (void)certificateFile;
    (void)keyFile;
    return false;
#endif
}

DeviceEmulator::~DeviceEmulator()
{
    stop();
}

// Returns false if already running or if binding fails; port 0 lets the system choose, and that
// port is kept for port() and hostText().
bool DeviceEmulator::start(const std::string& address, int port)
{
    if (d->thread.joinable())
        return false;
    {
        std::lock_guard lock(d->mutex);
        // Cleared so that a start following stop does not find the old flag still set.
        d->stopping = false;
    }
    if (port == 0) {
        d->port = d->server->bind_to_any_port(address);
        if (d->port <= 0)
            return false;
    } else {
        if (!d->server->bind_to_port(address, port))
            return false;
        d->port = port;
    }
    d->address = address;
    // Runs the accept loop on the emulator's own thread, the port already bound above.
    d->thread = std::thread([this] { d->server->listen_after_bind(); });
    // stop() only reaches a server whose accept loop runs; one stopped earlier would never end.
    while (!d->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The flag is set and every waiter woken before the server is stopped, so answers held in waits
// return instead of keeping their threads blocked. Calling it twice, or before start, only sets
// the flag, since no thread is joinable then.
void DeviceEmulator::stop()
{
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->thread.joinable()) {
        d->server->stop();
        d->thread.join();
    }
}

int DeviceEmulator::port() const
{
    return d->port;
}

std::string DeviceEmulator::hostText() const
{
    return d->address + ":" + std::to_string(d->port);
}

EmulatorConfig DeviceEmulator::config() const
{
    return d->currentConfig();
}

void DeviceEmulator::setConfig(const EmulatorConfig& config)
{
    std::lock_guard lock(d->mutex);
    d->config = config;
}

// Uses find, so asking for an unknown name returns an empty string without adding an entry, unlike
// setList.
std::string DeviceEmulator::list(const std::string& file) const
{
    std::lock_guard lock(d->mutex);
    const auto it = d->lists.find(file);
    return it == d->lists.end() ? std::string() : it->second;
}

void DeviceEmulator::setList(const std::string& file, const std::string& content)
{
    std::lock_guard lock(d->mutex);
    d->lists[file] = content;
}

// A copy taken under the lock, safe to read while requests keep arriving.
std::vector<ReceivedRequest> DeviceEmulator::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

void DeviceEmulator::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

// The hook runs on the server's threads, outside the lock, once for each request before it is
// stored.
void DeviceEmulator::setRequestHook(std::function<void(const ReceivedRequest&)> hook)
{
    std::lock_guard lock(d->mutex);
    d->hook = std::move(hook);
}

void DeviceEmulator::setLogger(std::function<void(const std::string&)> logger)
{
    std::lock_guard lock(d->mutex);
    d->logger = std::move(logger);
}
