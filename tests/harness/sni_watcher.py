"""A stand-in for a desktop's tray, for tests.

Run as a program (`/usr/bin/python3 sni_watcher.py`, with DBUS_SESSION_BUS_ADDRESS set), it
owns org.kde.StatusNotifierWatcher on the session bus, as a panel's tray does, and keeps the
list of registered items (dropping an item when its owner leaves the bus). It prints "ready"
once the name is owned.

Imported, `SniClient` looks at the bus the way a panel would: the registered items, an item's
properties and icon file, its menu through com.canonical.dbusmenu, and clicks on the menu entries
and on the icon.

https://www.freedesktop.org/wiki/Specifications/StatusNotifierItem/
"""

import os
import subprocess
import sys
import time
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


# --- the watcher process ---------------------------------------------------------------------

class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = []          # "bus-name/object/path", the form panels use
        self.name_watches = {}
        info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        bus.register_object(WATCHER_PATH, info, self.on_call, self.on_get_property, None)

    def on_call(self, bus, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # Ayatana indicators send their object path; others their bus name.
            item = sender + service if service.startswith("/") else service + "/StatusNotifierItem"
            if item not in self.items:
                self.items.append(item)
                owner = item.split("/", 1)[0]
                if owner not in self.name_watches:
                    self.name_watches[owner] = Gio.bus_watch_name_on_connection(
                        bus, owner, Gio.BusNameWatcherFlags.NONE, None, self.on_owner_gone)
                bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                                GLib.Variant("(s)", (item,)))
        invocation.return_value(None)

    def on_owner_gone(self, bus, name):
        for item in [i for i in self.items if i.startswith(name + "/")]:
            self.items.remove(item)
            bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemUnregistered",
                            GLib.Variant("(s)", (item,)))

    def on_get_property(self, bus, sender, path, iface, name):
        return {
            "RegisteredStatusNotifierItems": GLib.Variant("as", self.items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0),
        }[name]


def serve():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)  # noqa: F841 - kept alive by the loop's references

    def acquired(*_):
        print("ready", flush=True)

    def lost(*_):
        print("name lost", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(bus, WATCHER_NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   acquired, lost)
    loop.run()


# --- the test's side -------------------------------------------------------------------------

class WatcherProcess:
    """The watcher as a child process on the bus at `address`."""

    def __init__(self, address):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        self.proc = subprocess.Popen(["/usr/bin/python3", __file__], env=env,
                                     stdout=subprocess.PIPE, text=True)
        if self.proc.stdout.readline().strip() != "ready":
            self.proc.kill()
            raise RuntimeError("the fake StatusNotifierWatcher did not start")

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class SniClient:
    """Looks at tray items on the bus at `address`, as a panel does."""

    def __init__(self, address):
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def close(self):
        self.bus.close_sync(None)

    def _call(self, name, path, iface, method, args=None, reply="()", timeout_ms=5000):
        result = self.bus.call_sync(name, path, iface, method, args,
                                    GLib.VariantType.new(reply), Gio.DBusCallFlags.NONE,
                                    timeout_ms, None)
        return result.unpack()

    def items(self):
        try:
            value = self._call(WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", (WATCHER_NAME, "RegisteredStatusNotifierItems")),
                               "(v)")
        except GLib.Error:
            return []
        return list(value[0])

    def properties(self, item):
        name, path = item.split("/", 1)
        return self._call(name, "/" + path, "org.freedesktop.DBus.Properties", "GetAll",
                          GLib.Variant("(s)", (ITEM_IFACE,)), "(a{sv})")[0]

    def icon_file(self, item):
        """The PNG the item's icon name resolves to in its icon theme path."""
        props = self.properties(item)
        return Path(props["IconThemePath"]) / (props["IconName"] + ".png")

    def menu(self, item):
        """The top-level entries: dicts of the entry's dbusmenu properties plus its "id"."""
        name = item.split("/", 1)[0]
        menu_path = self.properties(item)["Menu"]
        _, layout = self._call(name, menu_path, MENU_IFACE, "GetLayout",
                               GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        entries = []
        for child in layout[2]:
            entry_id, props, _ = child
            entries.append({"id": entry_id, **props})
        return entries

    def click(self, item, label, ends_app=False):
        """Chooses the menu entry with `label`, as a panel does when it is clicked. An entry
        that ends the app (`ends_app`) may take the answer to the click with it."""
        name = item.split("/", 1)[0]
        menu_path = self.properties(item)["Menu"]
        entry = next(e for e in self.menu(item) if e.get("label") == label)
        try:
            self._call(name, menu_path, MENU_IFACE, "Event",
                       GLib.Variant("(isvu)", (entry["id"], "clicked", GLib.Variant("i", 0),
                                               int(time.time()))))
        except GLib.Error as e:
            if not (ends_app and "NoReply" in e.message):
                raise

    def activate(self, item, method="Activate"):
        """A click on the icon itself: "Activate" (primary) or "SecondaryActivate" (middle)."""
        name, path = item.split("/", 1)
        self._call(name, "/" + path, ITEM_IFACE, method, GLib.Variant("(ii)", (0, 0)))


if __name__ == "__main__":
    serve()
