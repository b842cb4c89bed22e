#!/usr/bin/python3
"""A stand-in tray for tests: the StatusNotifierWatcher of a desktop's panel, on the
session bus, that draws nothing but lets a test use the menus of the items that
register with it, as a panel's user would.

Start it before the program (Qt looks for a watcher when its tray icon is made). It
prints "ready" once it owns the watcher's name, "registered SERVICE PATH" for every
item, and answers each line on its standard input:

    click LABEL      activates the menu entry LABEL of the newest item: "clicked" or
                     "error: ..."
    tooltip          the newest item's tooltip title: "tooltip TEXT"
    activate         a left press on the newest item's icon: "activated"

It ends when its standard input closes. Needs python3-gi.
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION)
items = []  # (service, object path), in order of registration


def say(line):
    print(line, flush=True)


def on_call(conn, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        (arg,) = params.unpack()
        # Items name either their object path (on the caller's connection) or a bus name.
        service, obj = (sender, arg) if arg.startswith("/") else (arg, "/StatusNotifierItem")
        items.append((service, obj))
        conn.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                         "StatusNotifierItemRegistered", GLib.Variant("(s)", (service + obj,)))
        say(f"registered {service} {obj}")
    invocation.return_value(None)


def on_get(conn, sender, path, interface, prop):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", [s + o for s, o in items]),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[prop]


def item_property(name):
    service, obj = items[-1]
    reply = bus.call_sync(service, obj, "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", name)),
                          None, Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


def find_entry(layout, label):
    entry_id, props, children = layout
    if props.get("label", "").replace("_", "") == label:
        return entry_id
    for child in children:
        found = find_entry(child, label)
        if found is not None:
            return found
    return None


def click(label):
    if not items:
        return "error: no item registered"
    service, _ = items[-1]
    menu = item_property("Menu")
    if menu in ("", "/", "/NO_DBUSMENU"):
        return f"error: the item exports no menu ({menu})"
    _, layout = bus.call_sync(service, menu, "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE,
                              5000, None).unpack()
    entry = find_entry(layout, label)
    if entry is None:
        return f"error: no entry {label!r}"
    # What a panel sends when the user picks the entry.
    bus.call_sync(service, menu, "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (entry, "clicked", GLib.Variant("i", 0), 0)),
                  None, Gio.DBusCallFlags.NONE, 5000, None)
    return "clicked"


def on_line(channel, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    command, _, argument = line.strip().partition(" ")
    try:
        if command == "click":
            say(click(argument))
        elif command == "activate":
            if not items:
                say("error: no item registered")
            else:
                service, obj = items[-1]
                bus.call_sync(service, obj, "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)),
                              None, Gio.DBusCallFlags.NONE, 5000, None)
                say("activated")
        elif command == "tooltip":
            say("tooltip " + item_property("ToolTip")[2])
        else:
            say(f"error: unknown command {command!r}")
    except GLib.Error as e:
        say(f"error: {e.message}")
    return True


node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
bus.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: say("ready"), lambda *a: (say("error: the name is taken"), loop.quit()))
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
loop.run()
