/*
 * Follows a page's request through the shell, one stage at a time. The protocol layer turns an
 * HTTP-like request into a call or refuses it, shell_operations checks the calling window's grant
 * and the arguments before acting on the shell, and the protocol layer turns the answer into a
 * response. A recording shell stands in for real windows, so a refusal can be told by an empty
 * list of calls. Events use the real routing table, and the last tests cover the setup steps,
 * their order and the launch arguments.
 */
#include <gtest/gtest.h>

#include "shell/event_routes.h"
#include "shell/ipc_protocol.h"
#include "shell/shell_operations.h"
#include "shell/startup.h"

using namespace quarn;

namespace {

// A window shell that records what it was asked, with the routing of the real one.
class FakeShell : public ShellServices {
public:
    // One line of text for each operation, in the order asked, so a single comparison checks the
    // operation, its window and its values.
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> delivered;  // label, event
    // A fixed set: creating or closing a window is recorded but doesn't change it. Tests use
    // labels outside it, such as "timer-notch", for windows that don't exist.
    std::set<std::string> windows = {"main", "settings", "quick-capture"};
    EventRoutes routes;

    // The empty Status means success, so no window operation fails in this shell.
    Status record(std::string what) {
        calls.push_back(std::move(what));
        return {};
    }
    Status create_window(const WindowSpec& s) override { return record("create " + s.label); }
    bool has_window(const std::string& l) override { return windows.count(l) > 0; }
    std::vector<std::string> window_labels() override { return {windows.begin(), windows.end()}; }
    // The same state for every label. The query test compares against these very values.
    Result<WindowState> window_state(const std::string&) override {
        WindowState s;
        s.inner_size = {1500, 950};
        s.visible = true;
        s.theme = "dark";
        return s;
    }
    Status show_window(const std::string& l) override { return record("show " + l); }
    Status hide_window(const std::string& l) override { return record("hide " + l); }
    Status close_window(const std::string& l) override { return record("close " + l); }
    Status unminimize_window(const std::string& l) override { return record("unminimize " + l); }
    Status focus_window(const std::string& l) override { return record("focus " + l); }
    Status set_window_size(const std::string& l, WindowSize s) override {
        return record("size " + l + " " + std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    // Only the width is recorded here, and only the height for the maximum below. "none" stands
    // for a limit that is taken away.
    Status set_window_min_size(const std::string& l, std::optional<WindowSize> s) override {
        return record("min " + l + (s ? " " + std::to_string(s->width) : " none"));
    }
    Status set_window_max_size(const std::string& l, std::optional<WindowSize> s) override {
        return record("max " + l + (s ? " " + std::to_string(s->height) : " none"));
    }
    Status set_window_resizable(const std::string& l, bool r) override {
        return record("resizable " + l + (r ? " yes" : " no"));
    }
    Status set_window_position(const std::string& l, int, int) override { return record("move " + l); }
    Status center_window(const std::string& l) override { return record("center " + l); }
    // No theme means that the window follows the system.
    Status set_window_theme(const std::string& l, std::optional<std::string> t) override {
        return record("theme " + l + " " + t.value_or("system"));
    }
    Status start_dragging(const std::string& l) override { return record("drag " + l); }
    // Writes areas first and then holes, each as position and size cut to whole numbers, so a test
    // can see exactly which rectangles got through.
    Status set_drag_region(const std::string& l, const DragRegion& r) override {
        std::string text = "drag region " + l;
        for (const auto& a : r.areas) text += " area " + std::to_string(int(a.x)) + "," + std::to_string(int(a.y)) + " " + std::to_string(int(a.width)) + "x" + std::to_string(int(a.height));
        for (const auto& h : r.holes) text += " hole " + std::to_string(int(h.x)) + "," + std::to_string(int(h.y)) + " " + std::to_string(int(h.width)) + "x" + std::to_string(int(h.height));
        return record(text);
    }
    void show_main_window() override { calls.push_back("show main window"); }
    void listen(const std::string& l, const std::string& e) override { routes.listen(l, e); }
    void unlisten(const std::string& l, const std::string& e) override { routes.unlisten(l, e); }
    // A window has to be listening and also exist, because the routing table takes any label. The
    // payload is left out, so these tests say nothing about it.
    void emit(const std::string& e, const json&) override {
        for (const auto& l : routes.listeners(e))
            if (has_window(l)) delivered.push_back({l, e});
    }
    void emit_to(const std::string& l, const std::string& e, const json&) override {
        if (has_window(l) && routes.listens(l, e)) delivered.push_back({l, e});
    }
    // Runs the work at once on the calling thread, so its effects are there as soon as the call
    // returns.
    void run_on_main(std::function<void()> work) override { work(); }
    void quit(int) override { calls.push_back("quit"); }
};

// The label is that of the window the call comes from. Grants are looked up by it, and the window
// operations act on that same window.
dispatcher::Answer run(FakeShell& shell, const std::string& name, const std::string& label, json args = json::object()) {
    dispatcher::Call call;
    call.name = name;
    call.window_label = label;
    call.arguments = std::move(args);
    return shell_operations::call(shell, call);
}

}  // namespace

// A grant belongs to a pair of window and operation: main may set its size while settings may not,
// and close is refused even to main. In the first drag region the second hole has width 0 and is
// dropped, so only the hole at 410,16 is recorded. Leaving out both lists is allowed and gives an
// empty region.
TEST(ShellOperations, WindowOperationsRunOnlyWithAGrant) {
    FakeShell shell;
    const struct {
        const char* label;
        const char* operation;
        json args;
        const char* recorded;  // null: refused
    } cases[] = {
        {"main", "shell:window.set_size", {{"width", 1500}, {"height", 890}}, "size main 1500x890"},
        {"main", "shell:window.set_min_size", {{"width", 1300}, {"height", 890}}, "min main 1300"},
        {"main", "shell:window.set_max_size", json::object(), "max main none"},
        {"main", "shell:window.set_resizable", {{"resizable", false}}, "resizable main no"},
        {"main", "shell:window.center", json::object(), "center main"},
        {"main", "shell:window.show", json::object(), "show main"},
        {"main", "shell:window.unminimize", json::object(), "unminimize main"},
        {"main", "shell:window.set_focus", json::object(), "focus main"},
        {"main", "shell:window.set_theme", {{"theme", "dark"}}, "theme main dark"},
        {"settings", "shell:window.set_theme", {{"theme", nullptr}}, "theme settings system"},
        {"main", "shell:window.start_dragging", json::object(), "drag main"},
        {"quick-capture", "shell:window.start_dragging", json::object(), "drag quick-capture"},
        {"quick-capture",
         "shell:window.set_drag_region",
         {{"areas", {{{"x", 0}, {"y", 0}, {"width", 460}, {"height", 64}}}},
          {"holes", {{{"x", 410}, {"y", 16}, {"width", 32}, {"height", 32}}, {{"x", 5}, {"y", 5}, {"width", 0}, {"height", 9}}}}},
         "drag region quick-capture area 0,0 460x64 hole 410,16 32x32"},
        {"quick-capture", "shell:window.set_drag_region", json::object(), "drag region quick-capture"},
        {"main", "shell:window.set_drag_region", json::object(), nullptr},
        {"settings", "shell:window.set_size", {{"width", 10}, {"height", 10}}, nullptr},
        {"quick-capture", "shell:window.show", json::object(), nullptr},
        {"main", "shell:window.close", json::object(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.operation);
        // The shell is shared by all cases, so each one starts from an empty list.
        shell.calls.clear();
        auto a = run(shell, c.operation, c.label, c.args);
        if (c.recorded) {
            EXPECT_EQ(a.form, dispatcher::Answer::Form::Json) << a.rejection;
            // Exactly one call is expected, so an operation with a side effect on the window would
            // fail here.
            EXPECT_EQ(shell.calls, std::vector<std::string>{c.recorded});
        } else {
            EXPECT_EQ(a.form, dispatcher::Answer::Form::Rejection);
            EXPECT_TRUE(shell.calls.empty());
        }
    }
}

// Each call comes from a window that holds the grant, so the refusal can only be due to the
// arguments.
TEST(ShellOperations, BadArgumentsAreRefusedWithASentence) {
    FakeShell shell;
    // In turn: both fields missing, a negative width, and a width given as text. Numbers in
    // strings are not converted.
    for (json args : {json::object(), json{{"width", -1}, {"height", 5}}, json{{"width", "1"}, {"height", 2}}}) {
        auto a = run(shell, "shell:window.set_size", "main", args);
        EXPECT_EQ(a.form, dispatcher::Answer::Form::Rejection);
    }
    EXPECT_EQ(run(shell, "shell:window.set_theme", "main", {{"theme", "blue"}}).form, dispatcher::Answer::Form::Rejection);
    // In turn: a number where a list belongs, a width given as text, a coordinate that no int can
    // hold, and 65 holes, which is too many although each rectangle is valid by itself.
    for (json args : {json{{"areas", 1}}, json{{"areas", {{{"x", 0}, {"y", 0}, {"width", "9"}, {"height", 9}}}}},
                      json{{"holes", {{{"x", 1e300}, {"y", 0}, {"width", 9}, {"height", 9}}}}},
                      json{{"areas", json::array({json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}})}, {"holes", json(std::vector<json>(65, json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}))}}}) {
        EXPECT_EQ(run(shell, "shell:window.set_drag_region", "quick-capture", args).form, dispatcher::Answer::Form::Rejection) << args.dump();
    }
    // One check after all the calls is enough: had any of them reached the shell before being
    // refused, its line would be here.
    EXPECT_TRUE(shell.calls.empty());
}

// The version and the name are answered even to windows that this shell doesn't have, so they
// don't depend on the window. The label comes from the call itself.
TEST(ShellOperations, QueriesAndApplicationInformation) {
    FakeShell shell;
    EXPECT_EQ(run(shell, "shell:app.version", "timer-notch").value, "1.0.8");
    EXPECT_EQ(run(shell, "shell:app.name", "capture-hud").value, "Quarn");
    EXPECT_EQ(run(shell, "shell:window.inner_size", "settings").value, (json{{"width", 1500}, {"height", 950}}));
    EXPECT_EQ(run(shell, "shell:window.is_visible", "main").value, true);
    EXPECT_EQ(run(shell, "shell:window.theme", "main").value, "dark");
    EXPECT_EQ(run(shell, "shell:window.label", "quick-capture").value, "quick-capture");
}

// Of the four events sent, two arrive. The first goes to settings but not to voice-recorder, which
// listens without existing; the second goes to main, its named target. The sender need not be
// listening itself.
TEST(ShellOperations, EventsReachOnlyListeningWindowsThatExist) {
    FakeShell shell;
    run(shell, "shell:event.listen", "main", {{"event", "tray://action"}});
    run(shell, "shell:event.listen", "settings", {{"event", "library://changed"}});
    run(shell, "shell:event.listen", "voice-recorder", {{"event", "library://changed"}});  // no such window
    run(shell, "shell:event.emit", "quick-capture", {{"event", "library://changed"}, {"payload", 1}});
    run(shell, "shell:event.emit_to", "settings", {{"target", "main"}, {"event", "tray://action"}, {"payload", "x"}});
    run(shell, "shell:event.emit_to", "main", {{"target", "settings"}, {"event", "tray://action"}});  // not listening
    run(shell, "shell:event.emit_to", "main", {{"target", "timer-notch"}, {"event", "tray://action"}});  // no window
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(shell.delivered, (std::vector<P>{{"settings", "library://changed"}, {"main", "tray://action"}}));

    shell.delivered.clear();
    run(shell, "shell:event.unlisten", "main", {{"event", "tray://action"}});
    run(shell, "shell:event.emit", "main", {{"event", "tray://action"}});
    EXPECT_TRUE(shell.delivered.empty());
    // Listening without naming an event is refused.
    EXPECT_EQ(run(shell, "shell:event.listen", "main").form, dispatcher::Answer::Form::Rejection);
}

// Forgetting a window drops its own entries and leaves those of settings alone. Otherwise a page
// that loads again would still be sent events its new scripts never asked for.
TEST(EventRoutes, APageThatLoadsAgainHasNoListeners) {
    EventRoutes routes;
    routes.listen("main", "a");
    routes.listen("settings", "a");
    routes.forget("main");
    EXPECT_EQ(routes.listeners("a"), std::vector<std::string>{"settings"});
    // The event's name is written as a JSON string, so the quote in a"b is escaped and can't end
    // the literal early. The payload is already JSON and goes in as it is.
    EXPECT_EQ(event_delivery_script("a\"b", "{\"x\":1}"),
              "document.dispatchEvent(new CustomEvent(\"quarn-shell-event\", {detail: {event: \"a\\\"b\", "
              "payload: {\"x\":1}}}));");
}

TEST(IpcProtocol, TheOriginIsCheckedBeforeAnythingElse) {
    const struct {
        const char* origin;  // null: no header
        const char* method;
        const char* body;
        int status;          // 0: read as a call
    } cases[] = {
        {"quarn-app://localhost", "POST", "{\"a\":1}", 0},
        {"null", "POST", "{}", 403},
        {nullptr, "POST", "{}", 403},
        {"http://127.0.0.1:1420", "POST", "{}", 403},
        {"quarn-app://localhost.evil", "POST", "{}", 403},
        {"null", "POST", "not json", 403},
        {"quarn-app://localhost", "GET", "", 405},
        {"quarn-app://localhost", "POST", "not json", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.origin ? c.origin : "(none)") + " " + c.method + " " + c.body);
        ipc_protocol::Request r;
        r.method = c.method;
        // The command's name is the path without its leading slash.
        r.path = "/library_folder_path";
        r.body = c.body;
        r.window_label = "main";
        // Written in lower case here and as "Origin" in the next test, so the lookup has to ignore
        // case.
        if (c.origin) r.headers.emplace("origin", c.origin);
        auto read = ipc_protocol::read(r);
        if (c.status == 0) {
            ASSERT_TRUE(std::holds_alternative<dispatcher::Call>(read));
            EXPECT_EQ(std::get<dispatcher::Call>(read).name, "library_folder_path");
            EXPECT_EQ(std::get<dispatcher::Call>(read).window_label, "main");
        } else {
            ASSERT_TRUE(std::holds_alternative<ipc_protocol::Response>(read));
            const auto& answer = std::get<ipc_protocol::Response>(read);
            EXPECT_EQ(answer.status, c.status);
            if (c.status == 403) EXPECT_EQ(answer.body, "\"This page may not call Quarn.\"");
            // Refusals carry this header as well. It names the app's own origin and never repeats
            // the caller's, so a browser lets no other page read the answer.
            EXPECT_EQ(answer.headers.find("Access-Control-Allow-Origin")->second, "quarn-app://localhost");
        }
    }
}

TEST(IpcProtocol, RawBodiesAndAnswers) {
    ipc_protocol::Request r;
    r.method = "POST";
    r.path = "/write_library_bytes";
    // The length has to be given: the literal starts with a null byte, and without a length the
    // string would be empty.
    r.body = std::string("\0\1\2\xff", 4);
    r.headers.emplace("Origin", "quarn-app://localhost");
    r.headers.emplace("Content-Type", "application/octet-stream");
    r.headers.emplace("x-quarn-path", "a%20b.bin");
    auto call = std::get<dispatcher::Call>(ipc_protocol::read(r));
    // The octet-stream type makes this a raw call, so the body is handed on as bytes and not
    // parsed as JSON.
    EXPECT_TRUE(call.raw);
    EXPECT_EQ(call.bytes, (Bytes{0, 1, 2, 255}));
    // Header names match in any case, and the value keeps its percent escape: "%20" is not decoded
    // at this stage.
    EXPECT_EQ(call.headers.find("X-Quarn-Path")->second, "a%20b.bin");

    auto bytes = ipc_protocol::write(dispatcher::Answer::of_bytes({9, 8}));
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.content_type, "application/octet-stream");
    EXPECT_EQ(bytes.body, std::string("\x09\x08", 2));
    auto rejected = ipc_protocol::write(dispatcher::Answer::reject("No such file."));
    EXPECT_EQ(rejected.status, 400);
    // The sentence is sent as a JSON string, which is why it stands in quotes.
    EXPECT_EQ(rejected.body, "\"No such file.\"");
    auto missing = dispatcher::Answer::reject("Command x not found.");
    // This flag, and not the wording of the sentence, turns 400 into 404.
    missing.not_found = true;
    EXPECT_EQ(ipc_protocol::write(missing).status, 404);
}

TEST(Startup, TheSetupHookStopsAtTheFirstFailure) {
    std::vector<std::string> ran;
    // Builds a step that notes its name when it runs. The name and the result are copied into the
    // inner lambda because it runs after this one has returned, while ran is shared by reference
    // so that all steps write to one list.
    auto step = [&](std::string name, bool ok) {
        return startup::SetupStep{name, [&ran, name, ok]() -> Status {
                                      ran.push_back(name);
                                      return ok ? Status{} : Status(error(name + " couldn't be made."));
                                  }};
    };
    auto s = startup::run_setup({step("capture-hud", true), step("quick-capture", false), step("voice-recorder", true),
                                 step("tray", true)});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(startup::setup_failure_message(s.error()), "Failed to setup app: quick-capture couldn't be made.");
    // The failing step itself has run, but the two after it have not.
    EXPECT_EQ(ran, (std::vector<std::string>{"capture-hud", "quick-capture"}));
}

TEST(Startup, StepsAndPlugInsInTheirOrder) {
    FakeShell shell;
    ManagedState state;
    std::vector<std::string> names;
    // The steps are only listed here and not run, so nothing is created.
    for (const auto& s : startup::setup_hook_steps(shell, state, [] {})) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"capture-hud", "quick-capture", "voice-recorder", "timer-notch", "tray",
                                               "browser-manifests", "deep-links"}));
    EXPECT_EQ(startup::plugin_order(),
              (std::vector<std::string>{"single-instance", "opener", "http", "notification", "updater", "process",
                                        "deep-link", "floating-panels"}));
}

TEST(Startup, LaunchArgumentsAndDeepLinks) {
    auto l = startup::read_launch({"--automation", "quarn://open/x?y=1", "quarnx://no", "other"});
    EXPECT_TRUE(l.automation);
    EXPECT_EQ(l.deep_links, std::vector<std::string>{"quarn://open/x?y=1"});
    // The payload has to be a JSON array of links. Anything else gives no value at all, so a
    // caller can tell a bad payload from an empty list.
    EXPECT_EQ(startup::parse_deep_link_payload("[\"quarn://a\",\"quarn://b\"]")->size(), 2u);
    EXPECT_FALSE(startup::parse_deep_link_payload("not json").has_value());
    EXPECT_FALSE(startup::parse_deep_link_payload("{\"a\":1}").has_value());

    FakeShell shell;
    startup::open_quarn_link(shell, {"quarn://a", "quarn://b"});
    startup::open_quarn_link(shell, {});
    // The window is shown once for each call and not once for each link: two links give one line,
    // and the empty list gives the other.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"show main window", "show main window"}));
}
