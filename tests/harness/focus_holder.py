"""Another application's window that holds the focus, and the launcher in it: on "token" from
standard input it prints a fresh xdg-activation token, as a launcher does before it starts a
program; on "keys" it prints how many key presses its window has had; on "focused" it prints
whether its window has the keyboard focus. Ends with its standard input."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

window = Gtk.Window(title="focus-holder")
window.set_default_size(400, 300)
window.connect("destroy", Gtk.main_quit)


keys = 0


def on_key(*_):
    global keys
    keys += 1
    return False


def on_line(channel, condition):
    line = channel.readline()
    if not line:
        Gtk.main_quit()
        return False
    request = line.strip()
    if request == "token":
        context = Gdk.Display.get_default().get_app_launch_context()
        program = Gio.AppInfo.create_from_commandline("true", "launched", Gio.AppInfoCreateFlags.NONE)
        token = context.get_startup_notify_id(program, []) or ""
        print(token, flush=True)
    elif request == "keys":
        print(keys, flush=True)
    elif request == "focused":
        print("yes" if window.has_toplevel_focus() else "no", flush=True)
    return True


def on_mapped(*_):
    print("ready", flush=True)


window.connect("map-event", on_mapped)
window.connect("key-press-event", on_key)
window.show_all()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
Gtk.main()
