"""The desktop around the app, for the tray and attention tests: a notification server
(python3-dbusmock's notification_daemon template), a panel's tray (harness.sni_watcher), a dock
listening for launcher counts, and the two things a window manager does to a window here:
ask it to close, and give or take the keyboard focus (plain Xlib through ctypes; Xvfb runs
without a window manager)."""

import ctypes
import ctypes.util
import os
import re
import subprocess

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gio, GLib, GdkPixbuf  # noqa: E402

from harness import wait_for  # noqa: E402
from harness.linux import IDENTIFIER, main_window_id, window_id  # noqa: E402
from harness.sni_watcher import SniClient, WatcherProcess  # noqa: E402

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"


class NotificationServer:
    """dbusmock's notification daemon; records every call for the test to read."""

    def __init__(self, address, capabilities=None):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
        args = ["/usr/bin/python3", "-m", "dbusmock", "--session", "-t", "notification_daemon"]
        if capabilities is not None:
            args += ["-p", '{"capabilities": "%s"}' % " ".join(capabilities)]
        self.proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.bus = _connect(address)
        wait_for(lambda: self._has_owner(), timeout=10, what="the notification server")

    def _has_owner(self):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", (NOTIFICATIONS,)), GLib.VariantType("(b)"),
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def notifications(self):
        """Each Notify call as a dict: app_name, app_icon, summary, body, actions, hints."""
        calls = self.bus.call_sync(NOTIFICATIONS, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock",
                                   "GetCalls", None, GLib.VariantType("(a(tsav))"),
                                   Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        shown = []
        for _, method, args in calls:
            if method == "Notify":
                app_name, _, app_icon, summary, body, actions, hints, _ = args
                shown.append(dict(app_name=app_name, app_icon=app_icon, summary=summary,
                                  body=body, actions=actions, hints=hints))
        return shown

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        self.bus.close_sync(None)


class Dock:
    """Records com.canonical.Unity.LauncherEntry "Update" signals, as docks listen for them."""

    def __init__(self, address):
        self.bus = _connect(address)
        self.updates = []
        self._id = self.bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update",
                                             None, None, Gio.DBusSignalFlags.NONE,
                                             self._on_update)

    def _on_update(self, bus, sender, path, iface, signal, params):
        uri, props = params.unpack()
        self.updates.append((uri, props))

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass
        return self.updates

    def close(self):
        self.bus.signal_unsubscribe(self._id)
        self.bus.close_sync(None)


class Desktop:
    """Everything above on one bus; `tray` is None when started without one."""

    def __init__(self, address, with_tray=True, with_notifications=True):
        self.watcher = WatcherProcess(address) if with_tray else None
        self.tray = SniClient(address) if with_tray else None
        self.server = NotificationServer(address) if with_notifications else None
        self.dock = Dock(address)

    def item(self, timeout=20):
        """The app's tray item, once it has registered."""
        return wait_for(lambda: next(iter(self.tray.items()), None), timeout=timeout,
                        what="the tray item to register")

    def close(self):
        self.dock.close()
        if self.server:
            self.server.close()
        if self.tray:
            self.tray.close()
            self.watcher.close()


def _connect(address):
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def load_png(path):
    """(width, height, rows of RGBA bytes) of a PNG."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(str(path))
    data = pixbuf.get_pixels()
    stride = pixbuf.get_rowstride()
    width, height = pixbuf.get_width(), pixbuf.get_height()
    channels = pixbuf.get_n_channels()
    rows = [bytes(data[y * stride:y * stride + width * channels]) for y in range(height)]
    return width, height, rows


def pixel(png, x, y):
    _, _, rows = png
    return tuple(rows[y][4 * x:4 * x + 4])


# --- what a window manager would do -----------------------------------------------------------

_CLIENT_MESSAGE = 33  # the event type


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _open_display(display):
    """Xlib, with the signatures of the calls made here, and a connection to `display`."""
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    p, ul, i, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
    x.XOpenDisplay.restype = p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ul
    x.XInternAtom.argtypes = [p, ctypes.c_char_p, i]
    x.XDefaultRootWindow.restype = ul
    x.XDefaultRootWindow.argtypes = [p]
    x.XSendEvent.argtypes = [p, ul, i, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x.XSetInputFocus.argtypes = [p, ul, i, ul]
    x.XWarpPointer.argtypes = [p, ul, ul, i, i, ui, ui, i, i]
    x.XCreateSimpleWindow.restype = ul
    x.XCreateSimpleWindow.argtypes = [p, ul, i, i, ui, ui, ui, ul, ul]
    x.XSetSelectionOwner.argtypes = [p, ul, ul, ul]
    x.XPending.argtypes = [p]
    x.XNextEvent.argtypes = [p, ctypes.POINTER(_XEvent)]
    x.XDestroyWindow.argtypes = [p, ul]
    x.XFlush.argtypes = [p]
    x.XCloseDisplay.argtypes = [p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    return x, dpy


class WindowManager:
    """Closes and focuses top-level windows on one X display."""

    REVERT_TO_PARENT = 2

    def __init__(self, display):
        self.x, self.dpy = _open_display(display)
        self.display = display

    def main_window(self):
        return main_window_id(self.display)

    def close(self, window):
        """The close button: WM_DELETE_WINDOW through WM_PROTOCOLS, as a window manager sends it."""
        event = _XEvent()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.x.XInternAtom(self.dpy, b"WM_PROTOCOLS", False)
        event.client.format = 32
        event.client.data[0] = self.x.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", False)
        self.x.XSendEvent(self.dpy, window, False, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)

    def focus(self, window):
        self.x.XSetInputFocus(self.dpy, window, self.REVERT_TO_PARENT, 0)
        self.x.XFlush(self.dpy)

    def focus_desktop(self):
        """Moves the keyboard focus away from every application window. With the focus on the
        root window X gives the keys to whatever window is under the pointer, so the pointer
        goes to a corner of the screen first."""
        root = self.x.XDefaultRootWindow(self.dpy)
        self.x.XWarpPointer(self.dpy, 0, root, 0, 0, 0, 0, 1, 1)
        self.focus(root)

    def urgent(self, window):
        """Whether the window asks for attention (the urgency hint of WM_HINTS)."""
        r = subprocess.run(["xprop", "-display", self.display, "-id", hex(window), "WM_HINTS"],
                           capture_output=True, text=True)
        return "urgency hint" in r.stdout.lower() or "urgent" in r.stdout.lower()

    def shutdown(self):
        self.x.XCloseDisplay(self.dpy)


class XembedTray:
    """An XEmbed system tray manager, as older panels are: it takes the selection
    _NET_SYSTEM_TRAY_S0, announces itself with MANAGER on the root window and records the dock
    requests icons send it (plain Xlib through ctypes). It embeds nothing."""

    STRUCTURE_NOTIFY_MASK = 1 << 17
    REQUEST_DOCK = 0

    def __init__(self, display):
        x, self.dpy = _open_display(display)
        self.x = x
        self.opcode = x.XInternAtom(self.dpy, b"_NET_SYSTEM_TRAY_OPCODE", False)
        self.docked = []
        root = x.XDefaultRootWindow(self.dpy)
        selection = x.XInternAtom(self.dpy, b"_NET_SYSTEM_TRAY_S0", False)
        self.window = x.XCreateSimpleWindow(self.dpy, root, -1, -1, 1, 1, 0, 0, 0)
        x.XSetSelectionOwner(self.dpy, selection, self.window, 0)
        event = _XEvent()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = root
        event.client.message_type = x.XInternAtom(self.dpy, b"MANAGER", False)
        event.client.format = 32
        event.client.data[0] = 0
        event.client.data[1] = selection
        event.client.data[2] = self.window
        x.XSendEvent(self.dpy, root, False, self.STRUCTURE_NOTIFY_MASK, ctypes.byref(event))
        x.XFlush(self.dpy)

    def dock_requests(self):
        """The windows that asked to be docked so far."""
        event = _XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(event))
            c = event.client
            if (c.type == _CLIENT_MESSAGE and c.message_type == self.opcode
                    and c.data[1] == self.REQUEST_DOCK):
                self.docked.append(c.data[2])
        return list(self.docked)

    def close(self):
        """The panel ends: its window, and with it the selection, go."""
        self.x.XDestroyWindow(self.dpy, self.window)
        self.x.XCloseDisplay(self.dpy)


def status_icon_window(display):
    """The X id of the tray's XEmbed icon (the window of class "<identifier>-main"), or None."""
    return window_id(display, r'.*\("' + re.escape(IDENTIFIER + "-main") + '" ')
