// Test-only transport: serves the command dispatcher over HTTP on 127.0.0.1 so that
// web tests and outside checks reach the real native commands. Never installed or
// started by the application.
//
// Prints "http://127.0.0.1:<port>" as its first line, then answers POST /<command>.
// Exits on SIGTERM or SIGINT, or when standard input closes.
#include <csignal>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <future>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>

#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "shell/plugin_operations.h"
#include "transcription/transcriber.h"

using namespace quarn;

namespace {

// JSON answers are "application/json". httplib compresses them only for a caller that accepts
// it; the web side's test transport asks for plain answers, as the IPC scheme gives.
constexpr const char* kJsonType = "application/json";

void answer_http(const dispatcher::Answer& a, httplib::Response& res) {
    using Form = dispatcher::Answer::Form;
    switch (a.form) {
    case Form::Json:
        res.status = 200;
        res.set_content(a.json_text.empty() ? a.value.dump(-1, ' ', false, json::error_handler_t::replace) : a.json_text,
                        kJsonType);
        break;
    case Form::Bytes:
        res.status = 200;
        res.set_content(std::string(a.bytes.begin(), a.bytes.end()), "application/octet-stream");
        break;
    case Form::Rejection:
        res.status = a.not_found ? 404 : 400;
        res.set_content(json(a.rejection).dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
        break;
    }
}

// httplib 0.11 percent-decodes every request header value; encode again what it decoded
// ("%" and bytes outside visible ASCII) so that the commands read the header as it was sent.
std::string as_sent(const std::string& value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (c == '%' || c < 0x20 || c > 0x7E) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

int main() {
    transcription::set_thread_waiting_policy();
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // whisper.cpp and ggml write nothing to standard error.
    transcription::silence_whisper_logs();
    ManagedState state;
    dispatcher::Dispatcher commands(nullptr, &state);
    httplib::Server server;
    server.set_payload_max_length(1ull << 31);
    server.set_tcp_nodelay(true);  // small answers go out at once, not after the peer's delayed ACK
    // A connection serves any number of calls (httplib closes one after 5 by default), so
    // figures measured through the host are not those of opening connections.
    server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    // Node's fetch drops an idle connection after 4 s; closing one here after httplib's 5 s
    // would race with a call just sent on it when a busy machine delays either side.
    server.set_keep_alive_timeout(30);
    // Each kept-alive connection holds a pool thread while idle: more threads than a caller's
    // parallel calls, or the calls beyond the pool wait for an idle connection to time out.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };

    server.Post(R"(/([^/]*))", [&](const httplib::Request& req, httplib::Response& res) {
        dispatcher::Call call;
        call.name = req.matches[1];
        for (const auto& [name, value] : req.headers) call.headers.emplace(name, as_sent(value));
        if (auto it = call.headers.find("x-quarn-window"); it != call.headers.end()) call.window_label = it->second;
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/octet-stream", 0) == 0) {
            call.raw = true;
            call.bytes.assign(req.body.begin(), req.body.end());
        } else if (req.body.empty()) {
            call.arguments = json::object();
        } else {
            if (!dispatcher::read_json_body(call, req.body)) {
                answer_http(dispatcher::Answer::reject("The request body isn't valid JSON."), res);
                return;
            }
            if (auto deep = dispatcher::refuse_nesting(call)) {
                answer_http(dispatcher::Answer::reject(*deep), res);
                return;
            }
        }
        // The HTTP plug-in's operations, so that the pages' fetch reaches the real client.
        if (call.name.rfind("shell:http.", 0) == 0) {
            auto answered = std::make_shared<std::promise<dispatcher::Answer>>();
            auto future = answered->get_future();
            plugin_operations::call(nullptr, call, [answered](dispatcher::Answer a) { answered->set_value(std::move(a)); });
            answer_http(future.get(), res);
            return;
        }
        // Dispatched and waited for here: JSON already written as text goes out as it is.
        auto answered = std::make_shared<std::promise<dispatcher::Answer>>();
        auto future = answered->get_future();
        commands.dispatch(std::move(call), [answered](dispatcher::Answer a) { answered->set_value(std::move(a)); });
        answer_http(future.get(), res);
    });

    int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::cerr << "quarn-test-host: couldn't listen on 127.0.0.1\n";
        return 1;
    }
    std::cout << "http://127.0.0.1:" << port << std::endl;

    std::thread([stop_signals] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        std::_Exit(0);  // idle keep-alive connections would hold a graceful stop for seconds
    }).detach();
    std::thread([] {
        char buf[256];
        while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
        std::_Exit(0);
    }).detach();

    server.listen_after_bind();
    std::_Exit(0);
}
