"""A Wayland desktop for the app's tests: sway on its headless backend, run as an ordinary user
(sway refuses to run as root), a session bus that user and the test can both reach, and the app
started as that user in a fresh profile. The X11 harness's dashboard, profile and recording
opener are used as they are (harness.linux)."""

import json
import os
import pwd
import shutil
import subprocess
import tempfile
from pathlib import Path

from harness import linux, wait_for

IDENTIFIER = linux.IDENTIFIER
TEST_USER = "orvanta-wayland"
SCREEN = (1920, 1080)

# Floating windows take the size they ask for, as on the common desktops; sway tiles them
# otherwise. A window asking to come forward with a valid activation token gets the focus
# (sway's default only marks it urgent).
SWAY_CONFIG = f"""output HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]} position 0 0
for_window [title=".*"] floating enable
focus_on_window_activation focus
"""

# A bus both the test (root) and the app's user may use: the session bus only takes its own
# user's connections.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def why_unavailable():
    """None when these tests can run here, else the reason in one line."""
    if not shutil.which("sway"):
        return "sway is not installed"
    if os.geteuid() == 0 and not shutil.which("useradd"):
        return "running as root without useradd to make an ordinary user for sway"
    return None


class User:
    """Who runs the compositor and the app: the test's own user, or an ordinary one made for
    these tests when the test runs as root."""

    def __init__(self):
        if os.geteuid() != 0:
            entry = pwd.getpwuid(os.getuid())
        else:
            try:
                entry = pwd.getpwnam(TEST_USER)
            except KeyError:
                subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                                "--shell", "/usr/sbin/nologin", TEST_USER], check=True)
                entry = pwd.getpwnam(TEST_USER)
        self.name, self.uid, self.gid = entry.pw_name, entry.pw_uid, entry.pw_gid

    @property
    def other(self):
        return self.uid != os.getuid()

    def popen_args(self):
        """What subprocess.Popen needs to start a program as this user."""
        return dict(user=self.uid, group=self.gid, extra_groups=[]) if self.other else {}

    def own(self, path):
        """Gives `path` and everything below it to this user (files the test made for it)."""
        if not self.other:
            return
        for root, dirs, files in os.walk(path):
            os.chown(root, self.uid, self.gid)
            for name in dirs + files:
                os.chown(os.path.join(root, name), self.uid, self.gid, follow_symlinks=False)

    def mkdtemp(self, prefix):
        path = Path(tempfile.mkdtemp(prefix=prefix))
        self.own(path)
        path.chmod(0o700)
        return path


def shared_bus(folder):
    """A session bus the test and the app's user both reach."""
    config = Path(folder) / "bus.conf"
    config.write_text(BUS_CONFIG)
    return linux.SessionBus(config)


class Sway:
    """sway on its headless backend, software-rendered, with one output of SCREEN's size."""

    def __init__(self, user):
        self.user = user
        self.runtime = user.mkdtemp("orvanta-wl-run-")
        config = self.runtime / "sway.conf"
        config.write_text(SWAY_CONFIG)
        user.own(config)
        self.log_path = self.runtime / "sway.log"
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(self.runtime),
               "XDG_RUNTIME_DIR": str(self.runtime), "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        with open(self.log_path, "wb") as out:
            self.proc = subprocess.Popen(["sway", "--config", str(config)], env=env, stdout=out,
                                         stderr=subprocess.STDOUT, **user.popen_args())
        wait_for(lambda: self.proc.poll() is not None or
                           (list(self.runtime.glob("wayland-[0-9]")) and
                            list(self.runtime.glob("sway-ipc.*.sock"))),
                           timeout=20, what="sway's sockets")
        if self.proc.poll() is not None:
            raise RuntimeError("sway did not start: " + self.log_path.read_text(errors="replace")[-800:])
        self.socket = next(self.runtime.glob("wayland-[0-9]"))
        self.ipc = next(self.runtime.glob("sway-ipc.*.sock"))

    def client_env(self):
        """What a Wayland client of this compositor needs (the socket by its full path)."""
        return {"WAYLAND_DISPLAY": str(self.socket), "GDK_BACKEND": "wayland",
                "XDG_RUNTIME_DIR": str(self.runtime)}

    def msg(self, *args, kind=None):
        """swaymsg as the compositor's user; the parsed JSON answer."""
        command = ["swaymsg", "--socket", str(self.ipc), "--raw"]
        if kind:
            command += ["-t", kind]
        r = subprocess.run(command + list(args), capture_output=True, text=True, timeout=10,
                           **self.user.popen_args())
        return json.loads(r.stdout) if r.stdout.strip() else None

    def views(self):
        """Every mapped top-level window: dicts with app_id, name, pid, rect, focused,
        fullscreen_mode and the node's id."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.msg(kind="get_tree") or {})
        return found

    def command(self, criteria, command):
        """A sway command for the windows `criteria` selects, e.g. ('[app_id="x"]', 'kill')."""
        answer = self.msg(f"{criteria} {command}")
        if not answer or not all(r.get("success") for r in answer):
            raise RuntimeError(f"sway refused {criteria} {command}: {answer}")

    def screenshot(self, dest):
        """The whole output as a PNG at `dest` (grim, as the compositor's user)."""
        shot = self.runtime / "screen.png"
        subprocess.run(["grim", str(shot)], env={**os.environ, **self.client_env()}, check=True,
                       timeout=20, **self.user.popen_args())
        shutil.copyfile(shot, dest)
        return Path(dest)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


class WaylandApp(linux.App):
    """The app as the compositor's user, on the Wayland display; what the compositor says of its
    window replaces what X said."""

    def __init__(self, profile, session):
        super().__init__(profile, display=None, bus=session.bus.address)
        self.session = session
        self.sway = session.sway

    def env(self):
        env = self.profile.env(":none", self.bus)
        env.pop("DISPLAY", None)
        env.update(self.sway.client_env())
        env["XDG_RUNTIME_DIR"] = str(self.profile.runtime)
        return env

    def start(self, *args, env=None, program=None):
        # Files the test wrote into the profile since the last start belong to the app's user.
        self.sway.user.own(self.profile.root)
        with open(self.log_path, "ab") as out:
            proc = subprocess.Popen([str(program or self.session.app_program), *args], env={**self.env(), **(env or {})},
                                    stdout=out, stderr=subprocess.STDOUT,
                                    **self.sway.user.popen_args())
        self.procs.append(proc)
        return proc

    def run_env(self):
        return self.env()

    def run_as_user(self, args, **kwargs):
        """Another program of the person's desktop session, as the compositor's user."""
        return subprocess.Popen(args, env=self.env(), **self.sway.user.popen_args(), **kwargs)

    def view(self):
        """The compositor's node for the main window, or None while none is mapped."""
        pids = {p.pid for p in self.procs}
        return next((v for v in self.sway.views()
                     if v.get("pid") in pids and v.get("name") == linux.PRODUCT.product_name), None)

    def window_state(self):
        return "viewable" if self.view() else "unmapped"

    def wait_gone(self, timeout=20):
        wait_for(lambda: self.view() is None, timeout=timeout, what="the window to go")


class WaylandSession:
    """sway + a shared bus + the demo dashboard, for one test module. The app and the programs
    the compositor's user runs are copied where that user can reach them: the build tree may sit
    in a folder only root may enter."""

    def __init__(self, dashboard_log=None):
        self.user = User()
        self.folder = Path(tempfile.mkdtemp(prefix="orvanta-wl-"))
        self.folder.chmod(0o755)
        self.programs = self.folder / "bin"
        self.programs.mkdir(mode=0o755)
        shutil.copy2(linux.APP, self.programs)
        shutil.copytree(linux.APP.parent / "web-extensions", self.programs / "web-extensions")
        shutil.copytree(linux.APP.parent / "modules", self.programs / "modules")
        shutil.copy2(Path(__file__).with_name("focus_holder.py"), self.programs)  # run by the tests
        self.profiles = self.folder / "profiles"
        self.profiles.mkdir(mode=0o711)
        self.sway = Sway(self.user)
        self.bus = shared_bus(self.folder)
        try:
            self.dashboard = linux.Dashboard(dashboard_log)
        except Exception:
            self.bus.close()
            self.sway.close()
            raise

    @property
    def app_program(self):
        return self.programs / linux.APP.name

    def new_app(self, name=None):
        """An app in a fresh profile; the profile lives where the compositor's user can reach
        it, `name` (a path, whose last part counts) only names it."""
        prefix = f"{Path(name).name}-" if name else "profile-"
        root = Path(tempfile.mkdtemp(prefix=prefix, dir=self.profiles))
        profile = linux.Profile(root)
        self.user.own(root)
        return WaylandApp(profile, self)

    def logs(self):
        return {"sway": self.sway.log_path, "session bus": self.bus.log_path}

    def complaints(self, apps):
        """GTK's and GLib's complaints mean something of ours is wrong on this display server."""
        return [line for app in apps for line in app.log_tail(10**6).splitlines()
                if "-CRITICAL **" in line or "-WARNING **" in line]

    def close(self):
        self.dashboard.close()
        self.bus.close()
        self.sway.close()
        shutil.rmtree(self.folder, ignore_errors=True)
