#include "tests/support/HttpTestServer.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace vx::test {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string compress(std::string_view bytes, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = ::deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// Self-signed, for 127.0.0.1 and localhost, valid until 2126.
constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBnDCCAUGgAwIBAgIURLMsNTkdFlaUKqNxa3dYM9/YrDswCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIwNjE3NTMyNFoYDzIxMjYxMTEy
MTc1MzI0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQAw9tyP2w+hfrctgIuph3CcsCJMlWhOpFvfnaYF0kFjXALMLYJEtbn
3WtD0fHRkLVMQckw7PMUPEDJNW78pVfOo28wbTAdBgNVHQ4EFgQUGvNiLSU+DRKa
ujbYMPjEdDR2bL4wHwYDVR0jBBgwFoAUGvNiLSU+DRKaujbYMPjEdDR2bL4wDwYD
VR0TAQH/BAUwAwEB/zAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwCgYIKoZI
zj0EAwIDSQAwRgIhAPJFLYd0ipGQIIDmRWcjd79i5SJh2Dtl8ssMSP/Yf8GwAiEA
/q/bNKAx6uBotD0Ao6fufajrmUQnbZViFIggRE2sVqE=
-----END CERTIFICATE-----
)";
constexpr const char* kPrivateKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg3xnWrV4wKl3PWzBa
LIJMvdrMZ+Ct3gbg5oev/Z9QzE2hRANCAAQAw9tyP2w+hfrctgIuph3CcsCJMlWh
OpFvfnaYF0kFjXALMLYJEtbn3WtD0fHRkLVMQckw7PMUPEDJNW78pVfO
-----END PRIVATE KEY-----
)";

// The PEM text in a temporary file (the server reads its key material from files).
std::string temporaryFile(const char* text) {
    char path[] = "/tmp/vx-tls-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("HttpTestServer: cannot write key material");
    FILE* f = fdopen(fd, "w");
    std::fputs(text, f);
    std::fclose(f);
    return path;
}

std::unique_ptr<httplib::Server> makeServer(HttpTestServer::Scheme scheme) {
    if (scheme == HttpTestServer::Scheme::Http) return std::make_unique<httplib::Server>();
    std::string cert = temporaryFile(kCertificate), key = temporaryFile(kPrivateKey);
    auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    std::remove(cert.c_str());
    std::remove(key.c_str());
    if (!server->is_valid()) throw std::runtime_error("HttpTestServer: TLS set-up failed");
    return server;
}

} // namespace

struct HttpTestServer::State {
    explicit State(Scheme s) : scheme(s), serverPtr(makeServer(s)), server(*serverPtr) {}
    Scheme scheme;
    std::unique_ptr<httplib::Server> serverPtr;
    httplib::Server& server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable cv;
    bool stopping = false;
    int nextGate = 1;
    std::set<int> openGates;
    std::map<std::string, Handler, std::less<>> routes;
    std::vector<Request> requests;

    // Runs one step's waiting part; false when the server is stopping.
    bool waitFor(const Step& step) {
        std::unique_lock lock(mutex);
        switch (step.kind) {
        case Step::Kind::Wait:
            cv.wait(lock, [&] { return stopping || openGates.count(step.gate) > 0; });
            break;
        case Step::Kind::Pause:
            cv.wait_for(lock, std::chrono::duration<double>(step.seconds), [&] { return stopping; });
            break;
        case Step::Kind::Stall:
            cv.wait(lock, [&] { return stopping; });
            break;
        default:
            break;
        }
        return !stopping;
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        Request r;
        r.method = req.method;
        r.path = req.path;
        if (auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
        for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
        r.body = req.body;
        Handler handler;
        {
            std::lock_guard lock(mutex);
            requests.push_back(r);
            if (auto it = routes.find(r.path); it != routes.end()) handler = it->second;
        }
        // The server would otherwise compress text replies on its own and hold back chunks in
        // its compressor; scripted bodies go out exactly as written.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");

        Reply reply = handler ? handler(r) : Reply::text(404, "not found");
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.headers.emplace(name, value);
        if (reply.steps.empty()) {
            if (!reply.contentType.empty()) res.set_header("Content-Type", reply.contentType);
            res.body = std::move(reply.body);
            return;
        }

        struct Cursor {
            std::vector<Step> steps;
            size_t next = 0;
        };
        auto cursor = std::make_shared<Cursor>(Cursor{std::move(reply.steps), 0});
        // Runs steps until one piece is written; false drops the connection.
        auto advance = [this, cursor](httplib::DataSink& sink, bool chunked) {
            while (cursor->next < cursor->steps.size()) {
                const Step& step = cursor->steps[cursor->next++];
                if (step.kind == Step::Kind::Drop) return false;
                if (step.kind == Step::Kind::Send) {
                    if (step.bytes.empty()) continue;
                    return sink.write(step.bytes.data(), step.bytes.size());
                }
                if (!waitFor(step)) return false;
            }
            if (!chunked) return false; // fewer bytes than announced
            sink.done();
            return true;
        };
        const std::string type = reply.contentType;
        if (reply.contentLength) {
            res.set_content_provider(*reply.contentLength, type,
                                     [advance](size_t, size_t, httplib::DataSink& sink) { return advance(sink, false); });
        } else {
            res.set_chunked_content_provider(type, [advance](size_t, httplib::DataSink& sink) { return advance(sink, true); });
        }
        if (type.empty()) res.headers.erase("Content-Type");
    }
};

std::string HttpTestServer::Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return value;
    return {};
}

bool HttpTestServer::Request::hasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
}

HttpTestServer::Reply HttpTestServer::Reply::text(int status, std::string body, std::string contentType) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

HttpTestServer::Reply HttpTestServer::Reply::redirect(int status, std::string location) {
    Reply r = text(status, "", "");
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

HttpTestServer::Reply HttpTestServer::Reply::gzipped(std::string body, std::string contentType) {
    Reply r = text(200, gzip(body), std::move(contentType));
    r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
}

HttpTestServer::Reply HttpTestServer::Reply::deflated(std::string body, std::string contentType) {
    Reply r = text(200, deflate(body), std::move(contentType));
    r.headers.emplace_back("Content-Encoding", "deflate");
    return r;
}

HttpTestServer::Reply& HttpTestServer::Reply::header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpTestServer::HttpTestServer(Scheme scheme) : s_(std::make_shared<State>(scheme)) {
    State& s = *s_;
    auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); };
    s.server.Get(".*", handler);
    s.server.Post(".*", handler);
    s.server.Put(".*", handler);
    s.server.Patch(".*", handler);
    s.server.Delete(".*", handler);
    s.server.Options(".*", handler);
    // One request per connection: a client's idle keep-alive connection must not hold up stop().
    s.server.set_keep_alive_max_count(1);
    s.server.set_tcp_nodelay(true);
    s.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("HttpTestServer: cannot bind 127.0.0.1");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // stop() only works once the accept loop runs; connections made before then wait in the backlog.
    while (!s.server.is_running()) std::this_thread::yield();
}

HttpTestServer::~HttpTestServer() {
    {
        std::lock_guard lock(s_->mutex);
        s_->stopping = true;
    }
    s_->cv.notify_all();
    s_->server.stop();
    if (s_->thread.joinable()) s_->thread.join();
}

int HttpTestServer::port() const { return s_->port; }

std::string HttpTestServer::url(std::string_view pathAndQuery) const {
    std::string u = (s_->scheme == Scheme::Https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(s_->port);
    if (pathAndQuery.empty() || pathAndQuery.front() != '/') u += '/';
    u += pathAndQuery;
    return u;
}

void HttpTestServer::on(const std::string& path, Reply reply) {
    on(path, [reply = std::move(reply)](const Request&) { return reply; });
}

void HttpTestServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(s_->mutex);
    s_->routes[path] = std::move(handler);
}

int HttpTestServer::newGate() {
    std::lock_guard lock(s_->mutex);
    return s_->nextGate++;
}

void HttpTestServer::open(int gate) {
    {
        std::lock_guard lock(s_->mutex);
        s_->openGates.insert(gate);
    }
    s_->cv.notify_all();
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
    std::lock_guard lock(s_->mutex);
    return s_->requests;
}

std::vector<HttpTestServer::Request> HttpTestServer::requests(std::string_view path) const {
    std::lock_guard lock(s_->mutex);
    std::vector<Request> out;
    for (const auto& r : s_->requests)
        if (r.path == path) out.push_back(r);
    return out;
}

size_t HttpTestServer::requestCount(std::string_view path) const { return requests(path).size(); }

std::string HttpTestServer::gzip(std::string_view bytes) { return compress(bytes, 15 + 16); }
std::string HttpTestServer::deflate(std::string_view bytes) { return compress(bytes, 15); }

} // namespace vx::test
