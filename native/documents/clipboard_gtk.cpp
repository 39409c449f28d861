// The GTK clipboard: pictures as "image/png", files as "text/uri-list" and
// "x-special/gnome-copied-files", both also read back for a paste of copied files, and
// pictures held as image data read for a paste. Every
// clipboard call runs on the main loop; the data is offered for a clipboard manager to keep
// once Quarn quits.
#include <algorithm>
#include <functional>
#include <future>
#include <memory>

#include <gtk/gtk.h>

#include "documents/clipboard.h"

namespace quarn::clipboard {

namespace {

constexpr const char* kImageRefused = "Quarn could not write the image to the clipboard.";
constexpr const char* kFileRefused = "Quarn could not write the file to the clipboard.";
// Picture types a paste takes from the clipboard, in the order they are preferred.
constexpr const char* kPictureTypes[] = {"image/png", "image/jpeg", "image/webp", "image/gif",
                                         "image/avif", "image/bmp", "image/tiff"};

// One form of the clipboard's contents. Its position in Offers is also the number GTK hands back
// to give when that form is requested.
struct Offer {
    std::string type;
    std::string bytes;
};
using Offers = std::vector<Offer>;

// Runs the work on the thread of the default main context and returns once it is done. From
// another thread this blocks until the main loop gets to it, so the caller must not hold a lock
// the main thread needs.
void run_on_main(const std::function<void()>& work) {
    GMainContext* context = g_main_context_default();
    // A thread that owns the context runs the work itself; queueing it and waiting would block the
    // loop that has to run it.
    if (g_main_context_is_owner(context)) {
        work();
        return;
    }
    struct Job {
        std::function<void()> work;
        std::promise<void> done;
    } job{work, {}};
    auto finished = job.done.get_future();
    g_main_context_invoke(
        context,
        [](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            j->work();
            j->done.set_value();
            return G_SOURCE_REMOVE;
        },
        &job);
    // The job and whatever the work captures by reference live on the caller's stack, so they must
    // not go away before the work has finished.
    finished.wait();
}

// Called by GTK when a program asks for the contents, which can be long after the copy. The 8 is
// the number of bits per unit, meaning plain bytes.
void give(GtkClipboard*, GtkSelectionData* selection, guint index, gpointer data) {
    const auto& offers = *static_cast<Offers*>(data);
    if (index >= offers.size()) return;
    const auto& offer = offers[index];
    gtk_selection_data_set(selection, gdk_atom_intern(offer.type.c_str(), FALSE), 8,
                           reinterpret_cast<const guchar*>(offer.bytes.data()), static_cast<gint>(offer.bytes.size()));
}

// GTK calls this when the contents are replaced or cleared, which ends the life of the Offers made
// in replace_contents.
void release(GtkClipboard*, gpointer data) { delete static_cast<Offers*>(data); }

// Replaces the clipboard's contents with the offers, all prepared beforehand.
bool replace_contents(Offers offers) {
    bool stored = false;
    run_on_main([&] {
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        std::vector<GtkTargetEntry> targets;
        for (guint i = 0; i < offers.size(); ++i)
            targets.push_back({const_cast<gchar*>(offers[i].type.c_str()), 0, i});
        // On the heap because GTK asks for the data after this function has returned.
        auto* held = new Offers(std::move(offers));
        // The entries point into the moved strings, which stay where they are.
        for (guint i = 0; i < held->size(); ++i) targets[i].target = const_cast<gchar*>((*held)[i].type.c_str());
        stored = gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()), give,
                                             release, held);
        // When GTK refuses the contents it ignores the callbacks, so release will not run and the
        // offers are freed here.
        if (!stored) {
            delete held;
            return;
        }
        gtk_clipboard_set_can_store(clipboard, targets.data(), static_cast<gint>(targets.size()));
    });
    return stored;
}

class GtkClipboardHost final : public ClipboardHost {
public:
    // Touches no clipboard, so it runs on the calling thread rather than through run_on_main.
    Result<Bytes> encode_png(const Bytes& picture) override {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        bool too_large = false;
        g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, gint w, gint h, gpointer flag) {
                             // The signal comes once the dimensions are known, before the pixels
                             // are decoded. The 64-bit casts keep the product from overflowing an
                             // int. At 4 bytes a pixel, 16384 by 8192 is exactly 536870912 and
                             // passes; one more row does not.
                             if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 > kDecodedPixelCap) {
                                 *static_cast<bool*>(flag) = true;
                                 // Scaling to one pixel keeps the decoded image small; the flag
                                 // then makes the picture an error.
                                 gdk_pixbuf_loader_set_size(l, 1, 1);
                             }
                         }),
                         &too_large);
        GError* err = nullptr;
        // Closing finishes the decoding, so a picture that is cut short can still fail here after
        // a successful write.
        bool ok = gdk_pixbuf_loader_write(loader, picture.data(), picture.size(), &err) &&
                  gdk_pixbuf_loader_close(loader, err ? nullptr : &err);
        if (err) g_error_free(err);
        // The loader owns this pixbuf, so the loader is released only after the PNG has been
        // encoded.
        GdkPixbuf* pixbuf = ok && !too_large ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
        if (!pixbuf) {
            // A failed write skips the close in the condition above, and a loader has to be closed
            // before its last reference is dropped.
            if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
            g_object_unref(loader);
            return error("Could not read the saved image.");
        }
        gchar* buffer = nullptr;
        gsize size = 0;
        bool encoded = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
        g_object_unref(loader);
        if (!encoded) return error("Could not prepare the saved image for copying.");
        Bytes png(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
        g_free(buffer);
        return png;
    }

    // Offers the bytes as they are, without checking them, so the caller must pass a real PNG.
    Status write_png(Bytes png) override {
        Offers offers{{"image/png", std::string(png.begin(), png.end())}};
        if (!replace_contents(std::move(offers))) return error(kImageRefused);
        return {};
    }

    Result<std::string> read_uri_list() override {
        std::string text;
        run_on_main([&] {
            GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
            for (const char* type : {"text/uri-list", "x-special/gnome-copied-files"}) {
                // GTK runs the main loop while it waits for the answer, so other events may be
                // handled before this returns. A type that is missing or empty leads to the next
                // one, and no text at all is an empty result, not an error.
                GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(type, FALSE));
                if (!data) continue;
                gint length = 0;
                const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
                if (bytes && length > 0) text.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
                gtk_selection_data_free(data);
                if (!text.empty()) break;
            }
        });
        return text;
    }

    Result<std::optional<ClipboardPicture>> read_picture() override {
        std::optional<ClipboardPicture> picture;
        run_on_main([&] {
            GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
            GdkAtom* offered = nullptr;
            gint count = 0;
            // Leaves just the lambda; the picture stays unset, which the caller sees as none
            // offered.
            if (!gtk_clipboard_wait_for_targets(clipboard, &offered, &count)) return;
            std::vector<std::string> names;
            for (gint i = 0; i < count; ++i) {
                gchar* name = gdk_atom_name(offered[i]);
                names.emplace_back(name ? name : "");
                g_free(name);
            }
            g_free(offered);
            // Walks the preferred types, not the offered ones: a clipboard listing JPEG before PNG
            // still gives PNG. If the chosen type yields no bytes, the next is tried.
            for (const char* type : kPictureTypes) {
                if (std::find(names.begin(), names.end(), type) == names.end()) continue;
                GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(type, FALSE));
                if (!data) continue;
                gint length = 0;
                const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
                if (bytes && length > 0) picture = ClipboardPicture{type, Bytes(bytes, bytes + length)};
                gtk_selection_data_free(data);
                if (picture) break;
            }
        });
        return picture;
    }

    Status write_file(const std::filesystem::path& path) override {
        const std::string uri = file_uri(path);
        Offers offers{{"text/uri-list", uri + "\r\n"}, {"x-special/gnome-copied-files", "copy\n" + uri}};
        if (!replace_contents(std::move(offers))) return error(kFileRefused);
        return {};
    }
};

// Must stay above g_installed: objects in one source file are initialized in order, so the host is
// constructed before its address is handed out.
GtkClipboardHost g_gtk_host;

// Linked only into programs with a display: their clipboard is GTK's.
const bool g_installed = (install_host(&g_gtk_host), true);

}  // namespace

}  // namespace quarn::clipboard
