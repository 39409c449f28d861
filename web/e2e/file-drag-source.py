#!/usr/bin/env python3
# A file manager's drag as GTK gives it: a small window at the screen's top left whose drag
# offers the files named on the command line as text/uri-list. It prints "ready" once shown,
# "begin" when a drag starts and "end" when it ends.
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
from urllib.parse import quote

paths = sys.argv[1:]
uris = [("file://" + quote(p)) for p in paths]
win = Gtk.Window(title="Drag source")
win.set_default_size(120, 120)
win.move(0, 0)
win.set_keep_above(True)
box = Gtk.EventBox()
box.add(Gtk.Label(label="files"))
win.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
targets = Gtk.TargetList.new([])
targets.add_uri_targets(0)
box.drag_source_set_target_list(targets)
def get(widget, context, data, info, time):
    data.set_uris(uris)
box.connect("drag-data-get", get)
box.connect("drag-begin", lambda *a: print("begin", flush=True))
box.connect("drag-end", lambda *a: print("end", flush=True))
win.connect("destroy", Gtk.main_quit)
win.connect("map-event", lambda *a: print("ready", flush=True))
win.show_all()
Gtk.main()
