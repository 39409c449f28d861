// The opener, notification and process plug-ins: scopes per window, the settings panels
// that stand in for System Settings addresses, and the desktop's D-Bus services (a private
// bus with stand-ins for the notification service and the file manager).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "services/desktop_notifications.h"
#include "services/desktop_opener.h"
#include "shell/plugin_operations.h"
#include "shell/process_restart.h"
#include "tests/plugin_call.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::plugin_call;

namespace {

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A program on PATH that writes its arguments, one a line, to a file.
fs::path recording_program(const fs::path& folder, const std::string& name, const fs::path& record) {
    fs::create_directories(folder);
    fs::path program = folder / name;
    // The shell opens the record before the loop writes to it, so the file can exist for a moment
    // without its lines. Each run overwrites the last, and the record's path must hold no single
    // quote, as it stands between two.
    test::write_file(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// Waits up to 100 times 50 ms, about 5 seconds, for a program started in the background. A file
// that never appears gives an empty string, which then fails the caller's comparison.
std::string wait_for_file(const fs::path& path) {
    for (int i = 0; i < 100 && !fs::exists(path); ++i) std::this_thread::sleep_for(50ms);
    // The file appears before its contents do, so this pause gives the program time to write its
    // lines.
    std::this_thread::sleep_for(50ms);
    return fs::exists(path) ? test::read_file(path) : "";
}

// The order counts: serve() registers the first interface as the notification service and the
// second as the file manager. Only Notify declares a result, which is why on_call answers the
// other methods with nothing.
const char* kDesktopInterfaces = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

// A private session bus with stand-ins for the notification service and the file manager,
// which record the calls they get.
class DesktopBus {
public:
    DesktopBus() {
        // A session bus that starts no services of the machine on demand.
        config_ = fs::temp_directory_path() / ("quarn-bus-" + std::to_string(::getpid()) + ".conf");
        test::write_file(config_, R"(<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
  <allow eavesdrop="true"/><allow own="*"/></policy></busconfig>)");
        int out[2];
        // On failure no daemon and no thread exist: ready() stays false and the destructor skips
        // both of their steps.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        daemon_ = ::fork();
        if (daemon_ == 0) {
            ::dup2(out[1], 1);
            ::execlp("dbus-daemon", "dbus-daemon", ("--config-file=" + config_.string()).c_str(), "--nofork",
                     "--print-address=1", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // The daemon keeps its output open while it runs, so reading stops at the newline instead
        // of waiting for the end. If the daemon can't start, the pipe ends and address_ stays
        // empty.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        ::close(out[0]);
        env_.emplace("DBUS_SESSION_BUS_ADDRESS", address_);
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] { serve(ready); });
        // Returns only after serve() has tried to claim both names, so the test's first call does
        // not race with the setup.
        ready.get_future().wait();
    }
    ~DesktopBus() {
        // loop_ is null when the constructor returned early and started no thread. Otherwise the
        // thread is joined first, so its connection is closed while the daemon is still running.
        if (loop_) {
            g_main_loop_quit(loop_);
            thread_.join();
        }
        // daemon_ is -1 when nothing was started, and kill with -1 would signal every process this
        // user may signal.
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove(config_, ec);
    }
    bool ready() const { return connection_ != nullptr; }
    // Returns a copy made under the lock, because on_call adds entries from the serving thread.
    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* bus = static_cast<DesktopBus*>(self);
        gchar* printed = g_variant_print(parameters, FALSE);
        {
            // The call is recorded before the reply goes out, so a caller that waited for its
            // answer finds the call in calls().
            std::lock_guard lock(bus->mutex_);
            bus->calls_.push_back(std::string(method) + " " + printed);
        }
        g_free(printed);
        // The fixed id 7 is what the notification test expects back and then passes to cancel.
        if (std::string(method) == "Notify") g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
        else g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void own(const char* name, const char* path, GDBusInterfaceInfo* iface) {
        static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a call sent to the name finds
        // the object in place.
        g_dbus_connection_register_object(connection_, path, iface, &vtable, this, nullptr, nullptr);
        GVariant* r = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r) g_variant_unref(r);
    }

    void serve(std::promise<void>& ready) {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls to the context that was the thread's default at registration. With
        // a context of its own, this thread can answer while the test's thread blocks waiting for
        // the reply.
        g_main_context_push_thread_default(context);
        loop_ = g_main_loop_new(context, FALSE);
        // Makes a connection of its own instead of taking GIO's shared session bus connection,
        // which the code under test may use. The message bus flag makes GIO register it with the
        // daemon, which it needs before it can own names.
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kDesktopInterfaces, nullptr);
        if (connection_) {
            own("org.freedesktop.Notifications", "/org/freedesktop/Notifications", node->interfaces[0]);
            own("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", node->interfaces[1]);
        }
        // Set with or without a connection, as the constructor would otherwise wait forever;
        // ready() tells the two outcomes apart.
        ready.set_value();
        g_main_loop_run(loop_);
        if (connection_) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
        g_dbus_node_info_unref(node);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Named after the process id, so test programs running side by side do not overwrite each
    // other's file.
    fs::path config_;
    pid_t daemon_ = -1;
    std::string address_;
    // Filled in only once the daemon has told its address. As a member it restores the old
    // variable after the destructor's body has stopped the bus.
    std::optional<ScopedEnv> env_;
    // Created by serve(); the destructor takes a non-null value to mean that there is a thread to
    // join.
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace

TEST(DesktopOpener, SystemSettingsAddressesMapToTheDesktopsPanels) {
    struct Case {
        const char* address;
        // No value means that the address has no matching panel on this desktop.
        std::optional<std::vector<std::string>> panel;
    };
    // Older and newer forms of an address lead to the same panel. The camera and microphone
    // addresses differ only after the question mark, so the pane's name alone does not decide.
    const Case cases[] = {
        {"x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.quarn.desktop",
         std::vector<std::string>{"notifications"}},
        {"x-apple.systempreferences:com.apple.preference.notifications", std::vector<std::string>{"notifications"}},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
         std::vector<std::string>{"microphone"}},
        {"x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_Microphone",
         std::vector<std::string>{"microphone"}},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Camera", std::nullopt},
        {"x-apple.systempreferences:com.apple.preference.keyboard", std::nullopt},
        {"https://example.com/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(desktop_opener::settings_panel(c.address), c.panel);
    }
}

TEST(DesktopOpener, ASettingsAddressStartsTheSettingsProgramOrIsRefusedWithoutOne) {
    test::TempHome home;
    const fs::path record = home.path() / "panel.txt";
    const fs::path bin = home.path() / "bin";
    const std::string address = "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";
    {
        // This folder is never created, so no settings program can be found. The block ends the
        // override before the next PATH is set.
        ScopedEnv path("PATH", (home.path() / "empty").string());
        auto refused = plugin_call("voice-recorder", "shell:opener.open_url", {{"url", address}});
        EXPECT_EQ(refused.form, dispatcher::Answer::Form::Rejection);
    }
    recording_program(bin, "gnome-control-center", record);
    // The recording program's folder comes first, so it is found before a real settings program on
    // the machine.
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    auto opened = plugin_call("voice-recorder", "shell:opener.open_url", {{"url", address}});
    EXPECT_EQ(opened.form, dispatcher::Answer::Form::Json) << opened.rejection;
    // The panel's name is the program's only argument.
    EXPECT_EQ(wait_for_file(record), "microphone\n");

    // Removes the first start's record, so a file found at the end could only come from one of the
    // refused calls.
    fs::remove(record);
    auto unknown = plugin_call("settings", "shell:opener.open_url",
                               {{"url", "x-apple.systempreferences:com.apple.preference.keyboard"}});
    EXPECT_EQ(unknown.form, dispatcher::Answer::Form::Rejection);
    // The main window has no System Settings scope.
    auto from_main = plugin_call("main", "shell:opener.open_url", {{"url", address}});
    EXPECT_EQ(from_main.form, dispatcher::Answer::Form::Rejection);
    // A program would start in the background, so checking at once could miss one that starts
    // late.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(record));
}

TEST(DesktopOpener, TheSettingsWindowAsksWhetherASettingsAddressCanBeOpened) {
    test::TempHome home;
    const fs::path bin = home.path() / "bin";
    const std::string notifications = "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.quarn.desktop";
    auto ask = [](const std::string& url) { return plugin_call("settings", "shell:opener.can_open_url", {{"url", url}}); };
    {
        ScopedEnv path("PATH", (home.path() / "empty").string());
        auto answer = ask(notifications);
        ASSERT_EQ(answer.form, dispatcher::Answer::Form::Json) << answer.rejection;
        // With no settings program the answer is a plain false, where open_url is rejected for the
        // same reason.
        EXPECT_EQ(answer.value, false);
    }
    recording_program(bin, "gnome-control-center", home.path() / "panel.txt");
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    // The same address now gives true because the program is on PATH, so the answer is worked out
    // for each call and not remembered.
    EXPECT_EQ(ask(notifications).value, true);
    EXPECT_EQ(ask("x-apple.systempreferences:com.apple.preference.keyboard").value, false);
    // Outside the window's scope the answer is no, and nothing is opened.
    EXPECT_EQ(ask("file:///etc/passwd").value, false);
    // Asking must not start the program, even when the answer was yes.
    EXPECT_FALSE(fs::exists(home.path() / "panel.txt"));
}

TEST(DesktopOpener, RefusedOpeningsPerWindow) {
    test::TempHome home;
    fs::create_directories(home.library() / "items/a");
    test::write_file(home.library() / "items/a/item.json", "{}");
    test::write_file(home.path() / "secret.txt", "outside");
    const std::string inside = (home.library() / "items/a/item.json").string();
    const std::string outside = (home.path() / "secret.txt").string();
    // Begins with the library folder as text but climbs to that folder's parent, so comparing
    // prefixes without resolving the dots would let it through.
    const std::string escape = (home.library() / "items/../../secret.txt").string();
    struct Case {
        const char* label;
        const char* operation;
        json args;
    };
    // The same request can be allowed in one window and refused in another. Among the rest, a
    // relative path, a chosen program in "with" and a space inside a URL are refused, and one
    // outside path refuses the whole list to reveal.
    const Case cases[] = {
        {"settings", "shell:opener.open_path", {{"path", inside}}},
        {"main", "shell:opener.open_path", {{"path", outside}}},
        {"main", "shell:opener.open_path", {{"path", escape}}},
        {"main", "shell:opener.open_path", {{"path", "Quarn/items/a/item.json"}}},
        {"main", "shell:opener.open_path", {{"path", inside}, {"with", "/usr/bin/xterm"}}},
        {"main", "shell:opener.reveal_item_in_dir", {{"paths", {inside, outside}}}},
        {"quick-capture", "shell:opener.reveal_item_in_dir", {{"paths", {inside}}}},
        {"quick-capture", "shell:opener.open_url", {{"url", "https://example.com/"}}},
        {"capture-hud", "shell:opener.open_url", {{"url", "https://example.com/"}}},
        {"main", "shell:opener.open_url", {{"url", "file:///etc/passwd"}}},
        {"main", "shell:opener.open_url", {{"url", "javascript:alert(1)"}}},
        {"main", "shell:opener.open_url", {{"url", "https://example.com/ --new-window"}}},
        {"timer-notch", "shell:notification.notify", {{"title", "t"}}},
        {"voice-recorder", "shell:notification.is_permission_granted", json::object()},
        {"capture-hud", "shell:process.restart", json::object()},
        {"main", "shell:process.restart", json::object()},  // no window shell runs here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.operation + " " + c.args.dump());
        auto answer = plugin_call(c.label, c.operation, c.args);
        EXPECT_EQ(answer.form, dispatcher::Answer::Form::Rejection);
    }
    // None of the rejected calls, including the two restarts, may leave a restart pending.
    EXPECT_FALSE(process_restart::requested());
}

TEST(DesktopPlugins, NotificationsGoToTheDesktopsNotificationService) {
    DesktopBus bus;
    ASSERT_TRUE(bus.ready());
    EXPECT_EQ(plugin_call("main", "shell:notification.is_permission_granted", json::object()).value, true);
    EXPECT_EQ(plugin_call("settings", "shell:notification.request_permission", json::object()).value, "granted");
    auto shown = plugin_call("main", "shell:notification.notify",
                             {{"title", "3 reminders from Quarn"}, {"body", "A, B, C"}});
    ASSERT_EQ(shown.form, dispatcher::Answer::Form::Json) << shown.rejection;
    // The service's own id is passed back to the caller, who needs it to cancel the notification.
    EXPECT_EQ(shown.value, 7);
    EXPECT_EQ(plugin_call("main", "shell:notification.cancel", {{"id", 7}}).form, dispatcher::Answer::Form::Json);
    auto calls = bus.calls();
    ASSERT_EQ(calls.size(), 2u);
    // Compares only the start of the call, leaving the actions, hints and timeout after the body
    // open.
    EXPECT_NE(calls[0].find("Notify ('Quarn', 0, 'app.quarn.desktop', '3 reminders from Quarn', 'A, B, C'"),
              std::string::npos)
        << calls[0];
    EXPECT_EQ(calls[1], "CloseNotification (7,)");
}

TEST(DesktopPlugins, NoNotificationServiceIsAFailure) {
    test::TempHome home;
    // The address names a socket that does not exist, so connecting to the bus fails.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string());
    auto answer = plugin_call("main", "shell:notification.notify", {{"title", "t"}, {"body", "b"}});
    EXPECT_EQ(answer.form, dispatcher::Answer::Form::Rejection);
}

TEST(DesktopPlugins, RevealShowsTheItemsInTheFileManager) {
    test::TempHome home;
    fs::create_directories(home.library() / "items/a");
    test::write_file(home.library() / "items/a/item.json", "{}");
    DesktopBus bus;
    ASSERT_TRUE(bus.ready());
    const std::string item = (home.library() / "items/a/item.json").string();
    // The settings window may reveal a library item, although it is refused when it asks to open
    // the same item with open_path.
    auto answer = plugin_call("settings", "shell:opener.reveal_item_in_dir", {{"paths", {item}}});
    ASSERT_EQ(answer.form, dispatcher::Answer::Form::Json) << answer.rejection;
    auto calls = bus.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The file manager gets the path with links resolved, so the expected value is made canonical
    // too; the temporary folder may itself lie behind a link.
    EXPECT_EQ(calls[0], "ShowItems (['file://" + fs::canonical(item).string() + "'], '')");
}

TEST(DesktopPlugins, RevealShowsTheLibraryFolderItselfButNoFolderAboveIt) {
    test::TempHome home;
    fs::create_directories(home.library() / "items");
    DesktopBus bus;
    ASSERT_TRUE(bus.ready());
    auto shown = plugin_call("main", "shell:opener.reveal_item_in_dir", {{"paths", {home.library().string()}}});
    ASSERT_EQ(shown.form, dispatcher::Answer::Form::Json) << shown.rejection;
    auto calls = bus.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "ShowItems (['file://" + fs::canonical(home.library()).string() + "'], '')");
    // The folder that contains the library is outside the scope, although the library folder
    // itself is allowed.
    auto above = plugin_call("main", "shell:opener.reveal_item_in_dir", {{"paths", {home.path().string()}}});
    EXPECT_EQ(above.form, dispatcher::Answer::Form::Rejection);
}

TEST(DesktopPlugins, RevealWithoutAFileManagerOpensTheFolder) {
    // No session bus, so no file manager to ask.
    test::TempHome home;
    fs::create_directories(home.library() / "items/a");
    test::write_file(home.library() / "items/a/item.json", "{}");
    // The folder's default application: a handler of our own for inode/directory.
    const fs::path record = home.path() / "opened.txt";
    const fs::path bin = home.path() / "bin";
    recording_program(bin, "folder-opener", record);
    const fs::path apps = home.path() / ".local/share/applications";
    fs::create_directories(apps);
    // The desktop entry declares a handler for inode/directory, and mimeapps.list below makes it
    // the default. The file name must be the same in both, or GIO would not find the handler.
    test::write_file(apps / "folder-opener.desktop",
                     "[Desktop Entry]\nType=Application\nName=Folder opener\nExec=" + (bin / "folder-opener").string() +
                         " %U\nMimeType=inode/directory;\n");
    test::write_file(home.path() / ".config/mimeapps.list", "[Default Applications]\ninode/directory=folder-opener.desktop\n");
    // GIO reads the XDG folders once per process: run the reveal in a child of its own.
    pid_t child = ::fork();
    if (child == 0) {
        ::setenv("GIO_USE_VFS", "local", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
        // The child reports the result through its exit status, 0 for success and 1 for failure,
        // and leaves with _exit so that the parent's exit handlers do not run a second time in it.
        auto s = desktop_opener::reveal({home.library() / "items/a/item.json"});
        ::_exit(s.ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status to read, so a crash fails here and is told
    // apart from a failed reveal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The handler takes local files: GIO hands it the folder's path.
    EXPECT_EQ(wait_for_file(record), fs::canonical(home.library() / "items/a").string() + "\n");
}
