/*
 * Runs HTTP requests on one engine thread that drives a libcurl multi handle, while callers on
 * other threads open, send, read and cancel them by id. Callers change shared state under one
 * mutex and queue work in lists; the engine takes the lists, moves the transfers on and queues the
 * callbacks, which it runs with the lock released. Libcurl handles belong to the engine thread
 * until it has been joined. The order is open, send, then read_body once the head has come,
 * repeated until the empty piece or an error. A redirect ends its hop, and the next hop starts on
 * a new easy handle after its address has passed the scope check.
 */
#include "services/http_fetch.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <cstdlib>
#include <curl/curl.h>

namespace quarn::http_fetch {

namespace {

// A body is read ahead up to the high mark; the transfer pauses there and resumes once
// the reader has taken it below the low mark.
constexpr std::size_t kHighWater = 1u << 20;
constexpr std::size_t kLowWater = 256u << 10;
constexpr int kMaxRedirects = 20;

const char* kNoSuchRequest = "There is no such request.";
const char* kCancelled = "The request was cancelled.";

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool same_name(const std::string& a, const char* b) { return lower(a) == lower(b); }

// Accepts the characters that HTTP allows in a method or header name. The test for zero is needed
// because strchr also finds the terminating NUL of its string, so a zero byte would otherwise
// count as a match.
bool is_token(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (std::isalnum(c)) continue;
        if (!std::strchr("!#$%&'*+-.^_`|~", c) || c == 0) return false;
    }
    return true;
}

// A line break in a value would end the header line and start another one. The length 3 is given
// because the NUL inside the literal would otherwise cut the set short.
bool is_header_value(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Leading blanks and tabs go, and at the end also the line break that libcurl leaves on a header
// line.
std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

struct UrlHandle {
    CURLU* u = curl_url();
    ~UrlHandle() { curl_url_cleanup(u); }
    std::optional<std::string> get(CURLUPart part, unsigned flags = 0) const {
        char* out = nullptr;
        if (curl_url_get(u, part, &out, flags) != CURLUE_OK || !out) return std::nullopt;
        std::string s = out;
        curl_free(out);
        return s;
    }
};

// Rewrites the handle in place and reads the address back, so scope checks and origin comparisons
// see one spelling. A host in capitals with port 80 on http comes back in lower case without the
// port; port 8080 stays.
std::optional<std::string> normalised(UrlHandle& h) {
    auto scheme = h.get(CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
    auto host = h.get(CURLUPART_HOST);
    if (!host || host->empty()) return std::nullopt;
    curl_url_set(h.u, CURLUPART_HOST, lower(*host).c_str(), 0);
    curl_url_set(h.u, CURLUPART_FRAGMENT, nullptr, 0);
    return h.get(CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

// "scheme://host:port" of a normalised address.
std::string origin_of(const std::string& url) {
    UrlHandle h;
    if (curl_url_set(h.u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    // The default port is filled in here, so an https address without a port has the same origin
    // as one that spells out 443.
    return h.get(CURLUPART_SCHEME).value_or("") + "://" + h.get(CURLUPART_HOST).value_or("") + ":" +
           h.get(CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
}

std::optional<std::string> resolve(const std::string& base, const std::string& location) {
    UrlHandle h;
    if (curl_url_set(h.u, CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Setting an address on a handle that already holds one resolves it against the first: from
    // /a/b, the location "c d" leads to /a/c%20d. The flags let a location with spaces through in
    // encoded form instead of failing.
    if (curl_url_set(h.u, CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    return normalised(h);
}

std::string send_failure(const std::string& why) { return std::string(kSendFailure) + ": " + why; }

std::string reason_of(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "the server's name couldn't be found.";
    case CURLE_COULDNT_CONNECT:
        return "couldn't connect to the server.";
    case CURLE_OPERATION_TIMEDOUT:
        return "the server took too long to answer.";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return "the secure connection failed.";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return "the connection closed before the answer was complete.";
    default:
        return "the request failed.";
    }
}

void remove_headers(HeaderList& headers, std::initializer_list<const char*> names) {
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [&](const auto& h) {
                                     for (const char* n : names)
                                         if (same_name(h.first, n)) return true;
                                     return false;
                                 }),
                  headers.end());
}

bool has_header(const HeaderList& headers, const char* name) {
    for (const auto& h : headers)
        if (same_name(h.first, name)) return true;
    return false;
}

}  // namespace

bool is_public_address(const std::string& ip) {
    auto v4_public = [](const unsigned char* a) {
        if (a[0] == 0 || a[0] == 10 || a[0] == 127) return false;
        // The masks keep the prefix bits of the second byte. For 100.x, 64 to 127 give 64 and are
        // refused, while 128 gives 128 and passes; for 172.x, 16 to 31 give 16 and are refused,
        // while 32 passes.
        if (a[0] == 100 && (a[1] & 0xC0) == 64) return false;
        if (a[0] == 169 && a[1] == 254) return false;
        if (a[0] == 172 && (a[1] & 0xF0) == 16) return false;
        if (a[0] == 192 && a[1] == 168) return false;
        return true;
    };
    unsigned char b[16];
    if (inet_pton(AF_INET, ip.c_str(), b) == 1) return v4_public(b);
    if (inet_pton(AF_INET6, ip.c_str(), b) != 1) return false;
    static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static const unsigned char unspecified[16] = {};
    if (std::memcmp(b, loopback, 16) == 0 || std::memcmp(b, unspecified, 16) == 0) return false;
    if ((b[0] & 0xFE) == 0xFC) return false;                 // fc00::/7
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // fe80::/10
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // An IPv4 address written in IPv6 form is judged by its last four bytes, so it gets the same
    // answer as its plain form.
    if (std::memcmp(b, mapped, 12) == 0) return v4_public(b + 12);
    return true;
}

// Only the exact value "1" turns the check off; an unset variable or "true" leaves it on. The
// variable is read again at the start of a public-only hop.
bool public_only_checks_enabled() {
    const char* allow = std::getenv("QUARN_HTTP_ALLOW_PRIVATE_ADDRESSES");
    return !(allow && std::string(allow) == "1");
}

std::optional<std::string> normalise_url(const std::string& url) {
    UrlHandle h;
    if (curl_url_set(h.u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    return normalised(h);
}

// One request from open to its end, across its redirects. The map in Impl holds it, and after a
// cancel the to_remove list keeps it alive until the engine has released its handle, so the raw
// pointers given to libcurl stay valid.
struct Transfer {
    std::uint64_t id = 0;
    std::string owner;
    Request request;
    ScopeCheck scope;
    std::string url;  // of the current hop
    int redirects = 0;
    Client::Impl* client = nullptr;

    // Engine thread only.
    CURL* easy = nullptr;
    // Libcurl keeps only a pointer to this list, so it is freed after the easy handle is cleaned
    // up, not before.
    curl_slist* header_list = nullptr;
    bool active = false;
    long status = 0;
    std::string reason;
    HeaderList headers;
    std::string location;
    bool hop_head_done = false;
    // Set by on_header when it stops a hop on purpose; it tells finished that the error code of
    // that hop is a redirect and not a failure.
    bool hop_redirects = false;
    bool refused_address = false;

    // Under the client's lock.
    bool started = false;
    bool cancelled = false;
    bool head_ready = false;
    bool body_done = false;
    bool paused = false;
    std::optional<std::string> failure;
    std::deque<Bytes> chunks;
    // The sum of the sizes in chunks. A piece that goes straight to a waiting reader is not
    // counted.
    std::size_t buffered = 0;
    std::function<void(Result<ResponseHead>)> on_head;
    std::function<void(Result<Bytes>)> on_chunk;
};

struct Client::Impl {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers;
    std::uint64_t next_id = 1;
    // Work handed to the engine under the lock. The shared pointers matter for to_remove, whose
    // transfers have already left the map.
    std::vector<std::shared_ptr<Transfer>> to_start, to_resume, to_remove;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread thread;
    // Callbacks are collected here while libcurl or the lock is in use and run later from the
    // loop, so they may call back into the client.
    std::vector<std::function<void()>> deliveries;  // engine thread only

    // The caller must hold the mutex. An id that belongs to another owner looks the same as one
    // that doesn't exist.
    std::shared_ptr<Transfer> find(const std::string& owner, std::uint64_t id) {
        auto it = transfers.find(id);
        if (it == transfers.end() || it->second->owner != owner) return nullptr;
        return it->second;
    }

    void wake() { curl_multi_wakeup(multi); }
    void run();
    void start_hop(const std::shared_ptr<Transfer>& t);
    void finished(Transfer* t, CURLcode code);
    void release_easy(Transfer* t);
    void fail(Transfer* t, const std::string& sentence);
};

namespace {

// Called by libcurl once per header line, status lines and the closing empty line included.
// Returning anything but the full length makes libcurl abort the transfer, which is how redirects
// and cancelled requests are stopped.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    if (line.substr(0, 5) == "HTTP/") {
        auto space = line.find(' ');
        // For "HTTP/1.1 404 Not Found" the first space is at 8, so the status is 404, and the text
        // after the second space is the reason. An answer without a reason leaves it empty.
        t->status = space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        auto second = space == std::string_view::npos ? std::string_view::npos : line.find(' ', space + 1);
        t->reason = second == std::string_view::npos ? "" : trim(line.substr(second + 1));
        // A new status line starts over, so headers of an interim 1xx answer don't end up in the
        // final head.
        t->headers.clear();
        t->location.clear();
        t->hop_head_done = false;
        return length;
    }
    if (t->hop_head_done) return length;  // trailers
    std::string text = trim(line);
    if (text.empty()) {
        if (t->status >= 100 && t->status < 200) return length;  // interim answer
        t->hop_head_done = true;
        // A 304 or a 3xx without a location is an ordinary answer and goes to the caller. With
        // Redirect::Manual a real redirect does too; with Redirect::Error the hop is still stopped
        // here, and finished turns it into a failure.
        bool redirect = t->status >= 300 && t->status < 400 && t->status != 304 && !t->location.empty();
        if (redirect && t->request.redirect != Redirect::Manual) {
            t->hop_redirects = true;
            return 0;  // this hop ends here; the next one starts from `finished`
        }
        ResponseHead head{static_cast<int>(t->status), t->reason, t->headers, t->url, t->redirects > 0};
        std::function<void(Result<ResponseHead>)> done;
        {
            std::lock_guard lock(t->client->mutex);
            if (t->cancelled) return 0;
            t->head_ready = true;
            // Moving the callback out under the lock means that the head, a failure or a cancel
            // answers it, whichever comes first, and the others find nothing to call.
            done = std::move(t->on_head);
            t->on_head = nullptr;
        }
        if (done) t->client->deliveries.push_back([done, head]() { done(head); });
        return length;
    }
    // A line that begins with a blank continues the header before it and is joined to its value
    // with a single space.
    if ((line[0] == ' ' || line[0] == '\t') && !t->headers.empty()) {
        t->headers.back().second += " " + text;
        return length;
    }
    auto colon = text.find(':');
    if (colon == std::string::npos) return length;
    std::string name = trim(std::string_view(text).substr(0, colon));
    std::string value = trim(std::string_view(text).substr(colon + 1));
    if (same_name(name, "location")) t->location = value;
    t->headers.emplace_back(std::move(name), std::move(value));
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length == 0) return 0;
    std::function<void(Result<Bytes>)> reader;
    Bytes chunk(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + length);
    {
        std::lock_guard lock(t->client->mutex);
        if (t->cancelled) return 0;
        // Libcurl keeps a refused piece and hands it over again after the transfer resumes, so
        // nothing is lost. The test looks at what is already buffered: at 1,048,575 bytes one more
        // piece is still taken, and the total may pass the mark by almost that piece.
        if (t->buffered >= kHighWater) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // A reader waits only when the buffer is empty, so it can be given the piece directly
        // without breaking the order of the body.
        if (t->on_chunk && t->chunks.empty()) {
            reader = std::move(t->on_chunk);
            t->on_chunk = nullptr;
        } else {
            t->buffered += length;
            t->chunks.push_back(std::move(chunk));
        }
    }
    if (reader) t->client->deliveries.push_back([reader, chunk = std::move(chunk)]() mutable { reader(std::move(chunk)); });
    return length;
}

}  // namespace

void Client::Impl::release_easy(Transfer* t) {
    if (t->easy) {
        // Only a handle that was added to the multi handle is removed from it, and this must come
        // before its cleanup.
        if (t->active) curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
    }
    if (t->header_list) curl_slist_free_all(t->header_list);
    t->easy = nullptr;
    t->header_list = nullptr;
    t->active = false;
}

// Answers whichever callback is waiting with the error. A cancelled transfer is left alone because
// cancel has already answered its callbacks.
void Client::Impl::fail(Transfer* t, const std::string& sentence) {
    std::function<void(Result<ResponseHead>)> head_done;
    std::function<void(Result<Bytes>)> reader;
    {
        std::lock_guard lock(mutex);
        if (t->cancelled) return;
        t->failure = sentence;
        head_done = std::move(t->on_head);
        t->on_head = nullptr;
        reader = std::move(t->on_chunk);
        t->on_chunk = nullptr;
        // The id goes once its caller has been told. If the head is out and nobody is reading, the
        // transfer stays, so that read_body can first hand out the buffered bytes and then the
        // failure. Erasing may free the transfer, so it isn't touched afterwards.
        if (!t->head_ready) transfers.erase(t->id);
        else if (reader) transfers.erase(t->id);
    }
    if (head_done) deliveries.push_back([head_done, sentence] { head_done(Error{sentence}); });
    if (reader) deliveries.push_back([reader, sentence] { reader(Error{sentence}); });
}

namespace {

// Runs after each connection is made and before the request is sent: a public-only
// request stops at an address that is not public.
int check_connected_address(void* clientp, char* primary_ip, char*, int, int) {
    auto* t = static_cast<Transfer*>(clientp);
    // When libcurl gives no address, the empty text is not an address and the connection is
    // refused.
    if (is_public_address(primary_ip ? primary_ip : "")) return CURL_PREREQFUNC_OK;
    t->refused_address = true;
    return CURL_PREREQFUNC_ABORT;
}

}  // namespace

// Begins one hop with a fresh easy handle and cleared answer fields. Results come back through
// on_header, on_body and finished; a failure to set up goes through fail.
void Client::Impl::start_hop(const std::shared_ptr<Transfer>& shared) {
    Transfer* t = shared.get();
    t->status = 0;
    t->reason.clear();
    t->headers.clear();
    t->location.clear();
    t->hop_head_done = false;
    t->hop_redirects = false;
    CURL* e = curl_easy_init();
    if (!e) return fail(t, send_failure("the request failed."));
    t->easy = e;
    const Request& r = t->request;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Libcurl must not follow redirects itself, or the next address would skip the scope check and
    // the header removal in finished.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // Without this, a proxy's answer to CONNECT would reach on_header and be taken for the
    // server's head.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    if (t->request.public_only && public_only_checks_enabled()) {
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, check_connected_address);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, t);
    }

    const std::string& m = r.method;
    const bool with_body = r.body.has_value();
    static const char* kEmpty = "";
    if (m == "GET" && !with_body) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (with_body || m == "POST" || m == "PUT" || m == "PATCH") {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(with_body ? r.body->size() : 0));
            // Libcurl doesn't copy these bytes, so the body must stay in the request until the
            // handle is released. The pointer must not be null either, because libcurl would then
            // ask a read callback for the body.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                             with_body && !r.body->empty() ? reinterpret_cast<const char*>(r.body->data()) : kEmpty);
        }
        // This replaces only the method word: PUT with a body is sent as a POST under another
        // name, and DELETE without one as a renamed GET. POST needs no replacement because setting
        // the fields already selects it.
        if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
    }

    curl_slist* list = nullptr;
    // Libcurl takes "name;" as a header with an empty value, whereas "name:" would mean leaving
    // the header out.
    for (const auto& [name, value] : r.headers)
        list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
    // These two empty entries suppress headers that libcurl may add by itself: the wait for a 100
    // answer and a form content type for bodies. A header from the caller takes precedence.
    if (!has_header(r.headers, "expect")) list = curl_slist_append(list, "Expect:");
    if (!has_header(r.headers, "content-type")) list = curl_slist_append(list, "Content-Type:");
    t->header_list = list;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
        release_easy(t);
        return fail(t, send_failure("the request failed."));
    }
    t->active = true;
}

// Decides what follows when a hop ends: the next hop, a failure or the end of the body. The handle
// is released first because it still points into the request's body and header list, which a
// redirect may change.
void Client::Impl::finished(Transfer* t, CURLcode code) {
    const bool redirects = t->hop_redirects;
    release_easy(t);
    {
        std::lock_guard lock(mutex);
        if (t->cancelled) return;
    }
    // Checked before the code, since a hop stopped by on_header ends with an error code although
    // nothing went wrong.
    if (redirects) {
        if (t->request.redirect == Redirect::Error) return fail(t, send_failure("the server redirected the request."));
        // The twentieth redirect is still followed; the twenty-first fails.
        if (++t->redirects > kMaxRedirects) return fail(t, send_failure("the server redirected the request too often."));
        auto next = resolve(t->url, t->location);
        // The scope function runs here on the engine thread, without the lock, while open calls it
        // on the caller's thread.
        if (!next || !t->scope(*next))
            return fail(t, send_failure("the server redirected the request to an address that isn't allowed."));
        Request& r = t->request;
        // A 302 turns POST into GET but leaves PUT alone, a 303 turns both into GET, and 307 and
        // 308 keep method and body. The headers that describe the dropped body go with it.
        if (((t->status == 301 || t->status == 302) && r.method == "POST") ||
            (t->status == 303 && r.method != "GET" && r.method != "HEAD")) {
            r.method = "GET";
            r.body.reset();
            remove_headers(r.headers, {"content-type", "content-length", "content-encoding", "content-language",
                                       "content-location"});
        }
        // Compared before the address is replaced. The headers are removed from the request
        // itself, so they stay away even if a later hop returns to the first origin.
        if (origin_of(*next) != origin_of(t->url))
            remove_headers(r.headers, {"authorization", "proxy-authorization", "cookie"});
        t->url = *next;
        std::shared_ptr<Transfer> shared;
        {
            std::lock_guard lock(mutex);
            auto it = transfers.find(t->id);
            // A request cancelled since the check above has left the map, and its next hop must
            // not start.
            if (it == transfers.end()) return;
            shared = it->second;
        }
        return start_hop(shared);
    }
    bool head_ready;
    {
        std::lock_guard lock(mutex);
        head_ready = t->head_ready;
    }
    // Comes before the general case, where the aborted connection would be reported only as a
    // failed request.
    if (code != CURLE_OK && t->refused_address) {
        return fail(t, send_failure("the address is not a public one."));
    }
    if (code != CURLE_OK) {
        // After the head has been delivered the error belongs to the body, so its sentence leaves
        // out the words of kSendFailure.
        return fail(t, head_ready ? "error reading the response body: " + reason_of(code) : send_failure(reason_of(code)));
    }
    if (!head_ready) return fail(t, send_failure("the server's answer was incomplete."));
    std::function<void(Result<Bytes>)> reader;
    {
        std::lock_guard lock(mutex);
        t->body_done = true;
        // With a reader waiting, the end is reported now and the id goes. Otherwise body_done
        // stays set, and read_body reports the end after the buffer has been read.
        if (t->chunks.empty() && t->on_chunk) {
            reader = std::move(t->on_chunk);
            t->on_chunk = nullptr;
            transfers.erase(t->id);
        }
    }
    if (reader) deliveries.push_back([reader] { reader(Bytes{}); });
}

// The engine loop: take the queued work, let libcurl proceed, handle finished hops, run the
// callbacks, then wait.
void Client::Impl::run() {
    for (;;) {
        std::vector<std::shared_ptr<Transfer>> start, resume, remove;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            start.swap(to_start);
            resume.swap(to_resume);
            remove.swap(to_remove);
        }
        // Removals come before starts, and a start checks for a cancel again, so a request
        // cancelled before its first hop opens no connection.
        for (auto& t : remove) release_easy(t.get());
        for (auto& t : start) {
            bool cancelled;
            {
                std::lock_guard lock(mutex);
                cancelled = t->cancelled;
            }
            if (!cancelled) start_hop(t);
        }
        for (auto& t : resume)
            if (t->active) curl_easy_pause(t->easy, CURLPAUSE_CONT);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            // The result is passed by value because finished removes the handle, after which the
            // message may no longer be read.
            if (t) finished(t, msg->data.result);
        }
        std::vector<std::function<void()>> now;
        now.swap(deliveries);
        // The list was swapped out first, and no lock is held, so a callback may call send,
        // read_body or cancel. A slow callback holds up every transfer of this client.
        for (auto& d : now) d();
        if (!deliveries.empty()) continue;
        // A wakeup sent before the wait begins makes it return at once, so work queued after the
        // swap above is not left lying for the full second.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

Client& Client::shared() {
    static Client client;
    return client;
}

Client::Client() : impl_(new Impl) {
    static std::once_flag curl_ready;
    // Libcurl's global setup must run once and before other libcurl use here, even with several
    // clients.
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->multi = curl_multi_init();
    // Started last, because run uses the multi handle straight away.
    impl_->thread = std::thread([this] { impl_->run(); });
}

Client::~Client() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake();
    // After the join no other thread drives the handles, so they can be released here. They must
    // go before the multi handle they were added to.
    impl_->thread.join();
    for (auto& [id, t] : impl_->transfers) impl_->release_easy(t.get());
    for (auto& t : impl_->to_remove) impl_->release_easy(t.get());
    curl_multi_cleanup(impl_->multi);
    delete impl_;
}

// Puts the request in the map without queueing it. It stays there until its body has been read to
// the end, a failure has been reported, or it is cancelled, so a request that is never sent needs
// cancel or forget_owner.
Result<std::uint64_t> Client::open(const std::string& owner, Request request, ScopeCheck scope) {
    auto url = normalise_url(request.url);
    if (!url) return error(send_failure("the address isn't an http or https address."));
    // A missing scope function refuses the request. The check sees the normalised address, which
    // is also the one fetched.
    if (!scope || !scope(*url)) return error("This window may not fetch " + std::string("that address."));
    std::string method = request.method.empty() ? "GET" : request.method;
    if (!is_token(method)) return error(send_failure("the request method isn't valid."));
    // Standard methods are put in capitals whatever their spelling, so "get" with a body is
    // refused below as well; other methods keep their case.
    for (const char* standard : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"})
        if (same_name(method, standard)) method = standard;
    if ((method == "GET" || method == "HEAD") && request.body)
        return error(send_failure("a GET or HEAD request can't have a body."));
    for (const auto& [name, value] : request.headers)
        if (!is_token(name) || !is_header_value(value)) return error(send_failure("a request header isn't valid."));

    auto t = std::make_shared<Transfer>();
    t->owner = owner;
    request.method = method;
    t->request = std::move(request);
    t->scope = std::move(scope);
    t->url = *url;
    t->client = impl_;
    std::lock_guard lock(impl_->mutex);
    t->id = impl_->next_id++;
    impl_->transfers[t->id] = t;
    return t->id;
}

void Client::send(const std::string& owner, std::uint64_t id, std::function<void(Result<ResponseHead>)> done) {
    {
        std::lock_guard lock(impl_->mutex);
        auto t = impl_->find(owner, id);
        if (t && !t->started) {
            t->started = true;
            t->on_head = std::move(done);
            impl_->to_start.push_back(t);
            // A moved-from function has no defined state, so it is cleared; what is left in it
            // afterwards means that the request is unknown or was already sent.
            done = nullptr;
        }
    }
    if (done) return done(Error{kNoSuchRequest});
    impl_->wake();
}

// Answers at once from the buffer, the stored failure or the end, in that order, or else leaves
// the callback for the engine. Reading before the head has come, or while another read waits, is
// answered with an error.
void Client::read_body(const std::string& owner, std::uint64_t id, std::function<void(Result<Bytes>)> done) {
    std::optional<Result<Bytes>> now;
    bool resume = false;
    {
        std::lock_guard lock(impl_->mutex);
        auto t = impl_->find(owner, id);
        if (!t || !t->head_ready || t->on_chunk) {
            now = Error{kNoSuchRequest};
        } else if (!t->chunks.empty()) {
            // Everything buffered goes in one answer (at most about kHighWater), so a large
            // body crosses to the page in few reads.
            Bytes chunk = std::move(t->chunks.front());
            t->chunks.pop_front();
            // buffered still counts the first piece, so one allocation holds them all: pieces of
            // 16,384, 16,384 and 100 bytes reserve 32,868.
            chunk.reserve(t->buffered);
            for (const Bytes& next : t->chunks) chunk.insert(chunk.end(), next.begin(), next.end());
            t->chunks.clear();
            t->buffered = 0;
            if (t->paused) {
                t->paused = false;
                // Only the engine thread may touch the easy handle, so the resume is queued and
                // the wakeup follows after the lock is released.
                impl_->to_resume.push_back(t);
                resume = true;
            }
            now = std::move(chunk);
        } else if (t->failure) {
            now = Error{*t->failure};
            impl_->transfers.erase(id);
        } else if (t->body_done) {
            now = Bytes{};
            impl_->transfers.erase(id);
        } else {
            t->on_chunk = std::move(done);
        }
    }
    if (resume) impl_->wake();
    if (now) done(std::move(*now));
}

// Takes the id out of the map and both callbacks with it, then answers them on the calling thread.
// An unknown id, or one of another owner, is ignored.
void Client::cancel(const std::string& owner, std::uint64_t id) {
    std::function<void(Result<ResponseHead>)> head_done;
    std::function<void(Result<Bytes>)> reader;
    {
        std::lock_guard lock(impl_->mutex);
        auto t = impl_->find(owner, id);
        if (!t) return;
        impl_->transfers.erase(id);
        t->cancelled = true;
        head_done = std::move(t->on_head);
        reader = std::move(t->on_chunk);
        t->on_head = nullptr;
        t->on_chunk = nullptr;
        // A request that was never sent has no libcurl handle, so only a started one needs the
        // engine to release it.
        if (t->started) impl_->to_remove.push_back(t);
    }
    impl_->wake();
    if (head_done) head_done(Error{send_failure("the request was cancelled.")});
    if (reader) reader(Error{kCancelled});
}

void Client::forget_owner(const std::string& owner) {
    std::vector<std::uint64_t> ids;
    {
        std::lock_guard lock(impl_->mutex);
        for (const auto& [id, t] : impl_->transfers)
            if (t->owner == owner) ids.push_back(id);
    }
    // Cancelling waits until the lock is released, because cancel takes the same mutex and erases
    // from the map walked above. An id that ended in the meantime is ignored.
    for (auto id : ids) cancel(owner, id);
}

std::size_t Client::live_requests() {
    std::lock_guard lock(impl_->mutex);
    return impl_->transfers.size();
}

std::size_t Client::buffered_bytes(const std::string& owner, std::uint64_t id) {
    std::lock_guard lock(impl_->mutex);
    auto t = impl_->find(owner, id);
    return t ? t->buffered : 0;
}

}  // namespace quarn::http_fetch
