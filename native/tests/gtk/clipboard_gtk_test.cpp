// The GTK clipboard read back by another X client (xclip), under Xvfb.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include <gtk/gtk.h>

#include "documents/clipboard.h"
#include "shell/dispatcher.h"
#include "shell/managed_state.h"
#include "tests/test_support.h"

using namespace quarn;
using namespace quarn::dispatcher;
namespace fs = std::filesystem;

namespace {

// Set by main before any test runs. SetUp reads it so that a machine without a display skips the
// tests instead of failing them.
bool g_display = false;

// Runs the work on a thread while the main loop serves the clipboard.
template <typename F>
auto while_serving(F work) {
    // The calling thread has to stay free: when xclip asks for a selection this process owns, GTK
    // answers from the main loop, and waiting here without iterating it would leave both sides
    // stuck.
    auto done = std::async(std::launch::async, work);
    // FALSE makes each iteration return at once when nothing is pending, so the future is checked
    // again about every millisecond even if no event arrives.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        g_main_context_iteration(nullptr, FALSE), std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done.get();
}

// Gives the command's standard output. The exit status is dropped, so a failed popen or a failing
// command shows up only as empty or short text.
std::string run(const std::string& command) {
    return while_serving([command] {
        std::string out;
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) return out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        ::pclose(p);
        return out;
    });
}

// The type goes into the shell command inside single quotes, so it must not contain one. With
// errors discarded, a type the owner doesn't offer reads as an empty string.
std::string read_clipboard(const std::string& type) {
    return run("xclip -selection clipboard -t '" + type + "' -o 2>/dev/null");
}

std::string encoded(const char* format, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
    // Built with the explicit size because encoded pictures contain zero bytes.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// Declaration order matters: item is derived from home, and d receives the address of state, which
// is therefore built before it and destroyed after it.
struct ClipboardGtkTest : ::testing::Test {
    test::TempHome home;
    ManagedState state;
    Dispatcher d{nullptr, &state};
    fs::path item = home.library() / "items" / "item-7";

    void SetUp() override {
        if (!g_display) GTEST_SKIP() << "no display";
        ASSERT_NE(clipboard::installed_host(), nullptr);
    }

    // Capturing by reference is sound because while_serving returns only once the call has
    // finished. Without a file_name the argument is sent as JSON null.
    Answer copy(const std::string& path, const std::string& kind, json file_name = nullptr) {
        return while_serving([&] {
            Call c;
            c.name = "copy_library_file_to_clipboard";
            c.arguments = {{"path", path}, {"kind", kind}, {"fileName", file_name}};
            return d.call(std::move(c));
        });
    }
    // The text becomes a printf format inside single quotes, so it must hold no quote, percent
    // sign or backslash.
    void own_clipboard_elsewhere(const std::string& text) {
        // xclip stays in the background as the owner until another client takes over.
        ASSERT_EQ(std::system(("printf '" + text + "' | xclip -selection clipboard -i").c_str()), 0);
        // Reading the text back proves that xclip owns the selection before the test goes on.
        ASSERT_EQ(read_clipboard("UTF8_STRING"), text);
    }
};

// The sides differ, 7 by 5, so a swapped width and height would be caught.
TEST_F(ClipboardGtkTest, AJpegArrivesAsAPngOfTheSameSize) {
    test::write_file(item / "files/photo.jpg", encoded("jpeg", 7, 5));
    auto a = copy("items/item-7/files/photo.jpg", "image");
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_NE(read_clipboard("TARGETS").find("image/png"), std::string::npos);
    std::string png = read_clipboard("image/png");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr));
    // Closing reports a truncated picture, which the write alone may accept.
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // The loader owns this pixbuf, so it is read before the loader is released and gets no unref
    // of its own.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 7);
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 5);
    g_object_unref(loader);
}

TEST_F(ClipboardGtkTest, APictureFromThePageIsPutOnUnchanged) {
    auto a = while_serving([&] {
        Call c;
        c.name = "copy_picture_to_clipboard";
        c.raw = true;
        // These seven bytes are no picture, so a step that decoded and re-encoded them could not
        // give them back.
        c.bytes = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
        return d.call(std::move(c));
    });
    ASSERT_EQ(a.form, Answer::Form::Json) << a.rejection;
    EXPECT_EQ(read_clipboard("image/png"), "not png");
}

TEST_F(ClipboardGtkTest, AFileWithoutANameIsOfferedByItsOwnUri) {
    test::write_file(item / "files/original.pdf", "%PDF-1.4");
    ASSERT_EQ(copy("items/item-7/files/original.pdf", "file").form, Answer::Form::Json);
    const std::string uri = clipboard::file_uri(item / "files/original.pdf");
    // The URI list ends its line with CRLF, while the GNOME form is the word copy, a line feed and
    // the URI with nothing after it.
    EXPECT_EQ(read_clipboard("text/uri-list"), uri + "\r\n");
    EXPECT_EQ(read_clipboard("x-special/gnome-copied-files"), "copy\n" + uri);
}

TEST_F(ClipboardGtkTest, AFileWithANameIsOfferedAsItsPrivateCopy) {
    test::write_file(item / "files/original.pdf", "%PDF-1.4");
    ASSERT_EQ(copy("items/item-7/files/original.pdf", "file", "Annual report.pdf").form, Answer::Form::Json);
    // The copy sits in a folder named after the item and takes the requested name in place of
    // original.pdf.
    const fs::path copied = home.path() / ".cache/app.quarn.desktop/copied-files/item-7/Annual report.pdf";
    EXPECT_EQ(read_clipboard("text/uri-list"), clipboard::file_uri(copied) + "\r\n");
    EXPECT_EQ(test::read_file(copied), "%PDF-1.4");
}

TEST_F(ClipboardGtkTest, AFailedCopyLeavesTheClipboardAsItWas) {
    own_clipboard_elsewhere("keep me");
    test::write_file(item / "files/drawing.bmp", encoded("bmp", 3, 3));
    auto a = copy("items/item-7/files/drawing.bmp", "image");
    ASSERT_EQ(a.form, Answer::Form::Rejection);
    EXPECT_EQ(a.rejection, "Could not read the saved image.");
    // gone.pdf is never written, so this copy fails on a missing source, whereas the one before
    // fails on a file that exists.
    auto b = copy("items/item-7/files/gone.pdf", "file", "Gone.pdf");
    EXPECT_EQ(b.rejection, "Could not prepare the file for copying.");
    // One read after both failures covers both: had either taken the selection, xclip's text would
    // be gone.
    EXPECT_EQ(read_clipboard("UTF8_STRING"), "keep me");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Unlike gtk_init, this returns false when no display opens instead of ending the process.
    g_display = gtk_init_check(&argc, &argv);
    return RUN_ALL_TESTS();
}
