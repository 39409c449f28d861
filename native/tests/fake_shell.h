/*
 * Replaces the real window shell in tests, so panel, tray and window code can run without a
 * desktop. The fakes write what they are asked into public containers: a call log in order, plus
 * resulting state such as frames and visibility. A test first sets the inputs, such as the display
 * layout or a failure text, then runs the code under test through the interfaces and reads the
 * containers back. The shell owns the panel and tray fakes and hands out raw pointers to them, so
 * those pointers last no longer than the shell.
 */
#pragma once
// A window shell for tests: records what it was asked, with fake panels and a fake tray.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "panels/panel_host.h"
#include "shell/shell_services.h"
#include "shell/tray_host.h"

namespace quarn::test {

class FakePanelHost : public PanelHost {
public:
    // Holds "verb label" lines in call order. A call refused through fail_create or fail_move
    // returns before it is logged, and plain queries leave no line.
    std::vector<std::string> calls;
    std::map<std::string, PanelFrame> frames;
    // A label has no entry in visible until show or hide is called for it, so an empty map means
    // no panel was shown or hidden. Reading with [] adds a false entry, so test for emptiness
    // before looking up a label.
    std::map<std::string, bool> visible, key;
    DisplayLayout layout;
    std::optional<std::string> layout_error;
    std::optional<std::string> fail_move;    // a window operation that fails, with its text
    std::optional<std::string> fail_create;  // the label of a panel that cannot be made

    Status create_panel(const PanelSpec& s) override {
        // An unset fail_create equals no label, so creation succeeds by default. The check
        // precedes all recording, so a refused panel leaves no log line, spec or frame.
        if (fail_create == s.label) return error("The window couldn't be made.");
        calls.push_back("create " + s.label);
        specs.push_back(s);
        // A new panel sits at the origin with its spec's size until something moves it.
        frames[s.label] = {0, 0, s.width, s.height};
        return {};
    }
    bool has_panel(const std::string& l) override { return frames.count(l) > 0; }
    Result<DisplayLayout> display_layout() override {
        if (layout_error) return error(*layout_error);
        return layout;
    }
    // Throws std::out_of_range for a label without a frame, so the panel has to be created first.
    Result<PanelFrame> frame(const std::string& l) override { return frames.at(l); }
    Status set_size(const std::string& l, double w, double h) override {
        calls.push_back("size " + l);
        // Only the size changes; x and y stay, so code that wants to keep a panel's centre must
        // move it as well.
        frames[l].width = w;
        frames[l].height = h;
        return {};
    }
    Status move(const std::string& l, double x, double y) override {
        if (fail_move) return error(*fail_move);
        calls.push_back("move " + l);
        frames[l].x = x;
        frames[l].y = y;
        return {};
    }
    Status show(const std::string& l, bool make_key) override {
        calls.push_back(std::string(make_key ? "show key " : "show ") + l);
        visible[l] = true;
        // This overwrites the entry, so showing without the keyboard clears an earlier make_key.
        // Other panels' entries are left alone.
        key[l] = make_key;
        return {};
    }
    Status make_key(const std::string& l) override {
        calls.push_back("key " + l);
        key[l] = true;
        return {};
    }
    Status hide(const std::string& l) override {
        calls.push_back("hide " + l);
        visible[l] = false;
        return {};
    }
    Status start_drag(const std::string& l) override {
        // The frame doesn't follow a drag; a test writes the drop position into frames itself.
        calls.push_back("drag " + l);
        return {};
    }
    Status set_drag_region(const std::string& l, const DragRegion&) override {
        calls.push_back("drag region " + l);
        return {};
    }
    std::vector<PanelSpec> specs;
};

class FakeTrayHost : public tray::TrayHost {
public:
    // Keeps its text where a test can read it; set_text changes the same object that menu points
    // to, so later updates are visible there.
    struct Entry : tray::MenuEntry {
        tray::Entry shown;
        Status set_text(const std::string& t) override {
            shown.text = t;
            return {};
        }
    };
    std::vector<std::shared_ptr<Entry>> menu;
    std::optional<tray::ItemSpec> item;
    std::function<void(const std::string&)> on_choice;
    std::optional<std::string> title;
    bool removed = false;

    Result<std::shared_ptr<tray::MenuEntry>> make_entry(const tray::Entry& e) override {
        auto entry = std::make_shared<Entry>();
        entry->shown = e;
        return std::shared_ptr<tray::MenuEntry>(entry);
    }
    Status make_item(const tray::ItemSpec& spec, std::function<void(const std::string&)> choice) override {
        item = spec;
        // The static cast is unchecked and valid only for entries that came from make_entry above.
        // Order follows the spec, so menu.back() is its last entry.
        for (const auto& e : spec.menu) menu.push_back(std::static_pointer_cast<Entry>(e));
        on_choice = std::move(choice);
        return {};
    }
    bool has_item(const std::string& id) override { return item && item->id == id && !removed; }
    Status set_title(const std::string&, const std::optional<std::string>& t) override {
        // An empty optional overwrites an earlier title, so an unset title means either cleared or
        // not set yet.
        title = t;
        return {};
    }
};

class FakeShell : public ShellServices {
public:
    // Calls on panels are logged in panels.calls instead, so the order between a window call and a
    // panel call is not recorded.
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> sent;  // label, event + " " + payload
    std::set<std::string> windows = {"main"};
    std::set<std::string> shown;  // windows shown and not hidden or closed since
    std::vector<WindowSpec> created;
    FakePanelHost panels;
    FakeTrayHost tray;
    bool with_panels = true, with_tray = true;

    Status record(std::string what) {
        calls.push_back(std::move(what));
        return {};
    }
    Status create_window(const WindowSpec& s) override {
        created.push_back(s);
        // The label is not added to shown, so a new window reports itself as invisible until
        // show_window.
        windows.insert(s.label);
        return record("create " + s.label);
    }
    bool has_window(const std::string& l) override { return windows.count(l) > 0; }
    std::vector<std::string> window_labels() override { return {windows.begin(), windows.end()}; }
    Result<WindowState> window_state(const std::string& l) override {
        WindowState s;
        s.visible = shown.count(l) > 0;
        return s;
    }
    Status show_window(const std::string& l) override {
        // An unknown label is still logged but not marked as shown, which keeps shown a subset of
        // windows.
        if (windows.count(l)) shown.insert(l);
        return record("show " + l);
    }
    Status hide_window(const std::string& l) override {
        shown.erase(l);
        return record("hide " + l);
    }
    Status close_window(const std::string& l) override {
        windows.erase(l);
        shown.erase(l);
        return record("close " + l);
    }
    Status unminimize_window(const std::string& l) override { return record("unminimize " + l); }
    Status focus_window(const std::string& l) override { return record("focus " + l); }
    Status set_window_size(const std::string& l, WindowSize) override { return record("size " + l); }
    Status set_window_min_size(const std::string& l, std::optional<WindowSize>) override { return record("min " + l); }
    Status set_window_max_size(const std::string& l, std::optional<WindowSize>) override { return record("max " + l); }
    Status set_window_resizable(const std::string& l, bool) override { return record("resizable " + l); }
    Status set_window_position(const std::string& l, int, int) override { return record("move " + l); }
    Status center_window(const std::string& l) override { return record("center " + l); }
    Status set_window_theme(const std::string& l, std::optional<std::string>) override { return record("theme " + l); }
    Status start_dragging(const std::string& l) override { return record("drag " + l); }
    Status set_drag_region(const std::string& l, const DragRegion&) override { return record("drag region " + l); }
    void show_main_window() override {
        if (windows.count("main")) calls.push_back("show main window");
    }
    void listen(const std::string&, const std::string&) override {}
    void unlisten(const std::string&, const std::string&) override {}
    // The label "*" marks an event sent to no particular window. Event tick with payload {"n":1}
    // is stored as the text tick {"n":1}.
    void emit(const std::string& e, const quarn::json& p) override { sent.push_back({"*", e + " " + p.dump()}); }
    void emit_to(const std::string& l, const std::string& e, const quarn::json& p) override {
        sent.push_back({l, e + " " + p.dump()});
    }
    // Runs the work at once on the calling thread, so its effects can be checked as soon as the
    // call returns.
    void run_on_main(std::function<void()> work) override { work(); }
    void quit(int status) override { calls.push_back("quit " + std::to_string(status)); }
    PanelHost* panel_host() override { return with_panels ? &panels : nullptr; }
    tray::TrayHost* tray_host() override { return with_tray ? &tray : nullptr; }
};

}  // namespace quarn::test
