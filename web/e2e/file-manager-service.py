#!/usr/bin/python3
# A stand-in for the desktop's file manager on the session bus named by DBUS_SESSION_BUS_ADDRESS:
# every ShowItems and ShowFolders call is written to the record file as one JSON line.
# Prints "ready" once it owns the name.
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""

record = open(sys.argv[1], "a", buffering=1)
node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)


def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
    uris, _startup = parameters.unpack()
    record.write(json.dumps({"method": method, "uris": uris}) + "\n")
    invocation.return_value(None)


def on_bus(connection, _name):
    connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)


def on_name(_connection, _name):
    print("ready", flush=True)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
GLib.MainLoop().run()
