"""A stand-in for the desktop's file manager on the test bus: python3-dbusmock owning
org.freedesktop.FileManager1 with a ShowItems method that records its calls."""

import os
import subprocess

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness import wait_for  # noqa: E402

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"
MOCK = "org.freedesktop.DBus.Mock"


class FileManager:
    def __init__(self, address):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--session", NAME, PATH, NAME],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        wait_for(self._has_owner, timeout=10, what="the file manager stand-in")
        self._call("AddMethod", GLib.Variant("(sssss)", (NAME, "ShowItems", "ass", "", "")))

    def _has_owner(self):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", (NAME,)), GLib.VariantType("(b)"),
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def _call(self, method, args, reply_type=None):
        return self.bus.call_sync(NAME, PATH, MOCK, method, args,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def shown(self):
        """The item URIs of every ShowItems call, one list per call, in order."""
        calls = self._call("GetCalls", None, "(a(tsav))").unpack()[0]
        return [args[0] for _, method, args in calls if method == "ShowItems"]

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
