// The default icon of every window.
#include <gtk/gtk.h>

#include "config/window_icon.h"
#include "shell/shell_gtk.h"

namespace quarn::shell {

void set_default_window_icon() {
    const auto& px = window_icon::pixels();
    // The pixbuf borrows these pixels without copying or freeing them, so pixels() must return
    // storage that outlives the icon. Each row is kSize * 4 bytes.
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(px.data(), GDK_COLORSPACE_RGB, TRUE, 8, window_icon::kSize,
                                               window_icon::kSize, window_icon::kSize * 4, nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
}

}  // namespace quarn::shell
