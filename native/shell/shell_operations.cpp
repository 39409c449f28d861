/*
 * Answers a shell operation called by a page: it unpacks the JSON arguments, calls the shell or
 * reads application data, and turns the outcome into an Answer. Control enters at call(), which
 * checks the grant, refuses raw bodies, strips the prefix and then tries the event, application,
 * media and window names in turn. The argument helpers return nothing for malformed input, and
 * call() rejects the operation before the shell is asked to act. Window names that are not actions
 * fall through to window_query(), which reads one snapshot of the window's state.
 */
#include "shell/shell_operations.h"

#include <cmath>
#include <map>

#include "config/app_config.h"
#include "config/capabilities.h"
#include "shell/media_server.h"

namespace quarn::shell_operations {

namespace {

using dispatcher::Answer;

// Success carries JSON null, since these operations have no value to return; a failure passes the
// shell's own error to the page.
Answer of(Status s) { return s.ok() ? Answer::of(nullptr) : Answer::reject(s.error()); }

// A missing key and a value of another type both give nothing. An empty string is returned as it
// is, so callers that need a non-empty one test for that themselves.
std::optional<std::string> text(const json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// {width, height} as positive numbers; nothing when either is missing.
std::optional<WindowSize> size_of(const json& args) {
    auto w = args.find("width"), h = args.find("height");
    if (w == args.end() || h == args.end() || !w->is_number() || !h->is_number()) return std::nullopt;
    double dw = w->get<double>(), dh = h->get<double>();
    // The negated form also turns away NaN, for which every comparison is false. The upper bound
    // keeps the casts below within the range of int.
    if (!(dw > 0 && dh > 0 && dw < 100000 && dh < 100000)) return std::nullopt;
    // Adding a half before truncating rounds to the nearest whole number: 799.6 becomes 800 and
    // 800.4 stays 800.
    return WindowSize{static_cast<int>(dw + 0.5), static_cast<int>(dh + 0.5)};
}

// A list of {x, y, width, height} boxes with finite numbers, at most 64 of them.
std::optional<std::vector<DragBox>> boxes_of(const json& args, const char* key) {
    std::vector<DragBox> boxes;
    auto it = args.find(key);
    // A missing list counts as empty, so a page may send areas without holes. Nothing is returned
    // only for malformed input.
    if (it == args.end()) return boxes;
    if (!it->is_array() || it->size() > 64) return std::nullopt;
    for (const auto& b : *it) {
        if (!b.is_object()) return std::nullopt;
        double v[4];
        const char* names[4] = {"x", "y", "width", "height"};
        for (int i = 0; i < 4; ++i) {
            auto n = b.find(names[i]);
            if (n == b.end() || !n->is_number()) return std::nullopt;
            v[i] = n->get<double>();
            if (!(std::abs(v[i]) < 1e6)) return std::nullopt;
        }
        // A box without a positive width and height is dropped, not refused, because it can
        // contain no point: x 10 with width 0 would need px >= 10 and px < 10.
        if (v[2] > 0 && v[3] > 0) boxes.push_back({v[0], v[1], v[2], v[3]});
    }
    return boxes;
}

json size_json(WindowSize s) { return {{"width", s.width}, {"height", s.height}}; }

Answer bad(const std::string& op, const std::string& what) {
    return Answer::reject("The window shell can't run " + op + " without " + what + ".");
}

Answer window_query(ShellServices& shell, const std::string& label, const std::string& q) {
    // Answered before the state is read, so this query succeeds even when the label has no window.
    // The others, unknown names included, first fail with the shell's error in that case.
    if (q == "label") return Answer::of(label);
    auto state = shell.window_state(label);
    if (!state) return Answer::reject(state.error());
    const WindowState& s = *state;
    if (q == "title") return Answer::of(s.title);
    if (q == "inner_size") return Answer::of(size_json(s.inner_size));
    if (q == "outer_size") return Answer::of(size_json(s.outer_size));
    if (q == "outer_position" || q == "inner_position") return Answer::of(json{{"x", s.x}, {"y", s.y}});
    if (q == "scale_factor") return Answer::of(s.scale_factor);
    if (q == "theme") return Answer::of(s.theme);
    if (q == "is_visible") return Answer::of(s.visible);
    if (q == "is_focused") return Answer::of(s.focused);
    if (q == "is_minimized") return Answer::of(s.minimized);
    if (q == "is_maximized") return Answer::of(s.maximized);
    if (q == "is_resizable") return Answer::of(s.resizable);
    return dispatcher::not_available("shell:window." + q);
}

}  // namespace

Answer call(ShellServices& shell, const dispatcher::Call& call) {
    const std::string& op = call.name;
    const std::string& label = call.window_label;
    // The check takes the full name, prefix included, and the calling window's label; an empty
    // result means refusal. It comes first so that nothing is parsed or run for a window without
    // the grant.
    if (capabilities::check(op, label).empty()) return Answer::reject(capabilities::refusal(op));
    if (call.raw) return Answer::reject("The window shell's operations take JSON arguments.");
    // Arguments that are not an object are treated as {}, so the lookups below find the fields
    // missing instead of failing on the type.
    const json& args = call.arguments.is_object() ? call.arguments : json::object();
    // The contains test is required: operator[] on a const json must not be given an absent key. A
    // missing payload is sent as null.
    const json payload = args.contains("payload") ? args["payload"] : json(nullptr);

    // The name must start with kPrefix, as substr cuts by length without comparing.
    // "shell:window.center" becomes "window.center", a view into call.name.
    std::string_view name = std::string_view(op).substr(kPrefix.size());
    if (name == "event.listen" || name == "event.unlisten" || name == "event.emit") {
        auto event = text(args, "event");
        if (!event || event->empty()) return bad(op, "an event name");
        // Listening is tied to the caller's own label, so a page can't subscribe another window.
        if (name == "event.listen") shell.listen(label, *event);
        else if (name == "event.unlisten") shell.unlisten(label, *event);
        else shell.emit(*event, payload);
        return Answer::of(nullptr);
    }
    if (name == "event.emit_to") {
        auto event = text(args, "event");
        auto target = text(args, "target");
        if (!event || event->empty()) return bad(op, "an event name");
        if (!target) return bad(op, "a target window");
        shell.emit_to(*target, *event, payload);
        // Null here doesn't confirm delivery: an event for a label with no view or listener is
        // dropped.
        return Answer::of(nullptr);
    }

    const auto& identity = app_config::configuration().identity;
    if (name == "app.version") return Answer::of(identity.version);
    if (name == "app.name") return Answer::of(identity.product_name);
    if (name == "app.identifier") return Answer::of(identity.identifier);

    if (name == "media.base") {
        auto base = media_server::shared().base();
        return base ? Answer::of(*base) : Answer::reject(base.error());
    }

    if (name.substr(0, 7) == "window.") {
        std::string w(name.substr(7));
        if (w == "set_size") {
            auto size = size_of(args);
            if (!size) return bad(op, "a width and a height");
            return of(shell.set_window_size(label, *size));
        }
        if (w == "set_min_size" || w == "set_max_size") {
            std::optional<WindowSize> size;
            // With neither key the size stays empty and the limit is removed. One key alone, such
            // as {width: 400}, is rejected, so a typing slip can't clear a limit.
            if (args.contains("width") || args.contains("height")) {
                size = size_of(args);
                if (!size) return bad(op, "a width and a height");
            }
            return of(w == "set_min_size" ? shell.set_window_min_size(label, size)
                                          : shell.set_window_max_size(label, size));
        }
        if (w == "set_resizable") {
            auto it = args.find("resizable");
            if (it == args.end() || !it->is_boolean()) return bad(op, "a resizable flag");
            return of(shell.set_window_resizable(label, it->get<bool>()));
        }
        if (w == "set_theme") {
            auto it = args.find("theme");
            std::optional<std::string> theme;
            // A missing theme and an explicit null both leave it empty, which means following the
            // desktop.
            if (it != args.end() && !it->is_null()) {
                if (!it->is_string() || (*it != "light" && *it != "dark")) return bad(op, "\"light\", \"dark\" or null");
                theme = it->get<std::string>();
            }
            return of(shell.set_window_theme(label, theme));
        }
        if (w == "center") return of(shell.center_window(label));
        if (w == "show") return of(shell.show_window(label));
        if (w == "unminimize") return of(shell.unminimize_window(label));
        if (w == "set_focus") return of(shell.focus_window(label));
        if (w == "start_dragging") return of(shell.start_dragging(label));
        if (w == "set_drag_region") {
            auto areas = boxes_of(args, "areas");
            auto holes = boxes_of(args, "holes");
            // Both lists must parse before the region is handed over, so a malformed hole never
            // leaves its area draggable without it.
            if (!areas || !holes) return bad(op, "areas and holes as lists of boxes");
            return of(shell.set_drag_region(label, DragRegion{std::move(*areas), std::move(*holes)}));
        }
        return window_query(shell, label, w);
    }
    return dispatcher::not_available(op);
}

}  // namespace quarn::shell_operations
