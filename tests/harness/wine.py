"""Runs the Windows program under wine for tests, through the stand-in WebView2 runtime: the
wine session of the Windows build (an X display, a persistent wineserver and the prefix of the
build tree, as tests/windows/session.sh starts them for ctest), and each start in a fresh
profile (the program's data folder emptied, a new folder for the stand-in's journal and
commands, a recording handler for the addresses the program opens)."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

from harness import product, wait_for
from harness.product import ROOT

BUILD = Path(os.environ.get("ORVANTA_WINDOWS_BUILD_DIR", ROOT / "build-windows"))
PRODUCT = product.read(BUILD)
PROGRAM_DIR = BUILD / "standin-program"  # the program beside the stand-in runtime
PROGRAM = PROGRAM_DIR / f"{PRODUCT.program}.exe"
RECORDER = BUILD / "bin" / "record_command_line.exe"
DESKTOP_HOLDER = BUILD / "bin" / "desktop_holder.exe"
WINE_RUN = BUILD / "wine-run"
SESSION_DIR = BUILD / "wine-session"
PREFIX = BUILD / "wine-prefix"
SESSION_SCRIPT = ROOT / "tests" / "windows" / "session.sh"
IDENTIFIER = PRODUCT.identifier
ORIGIN = PRODUCT.dashboard_origin         # the dashboard the windows preset compiles in
APP_ORIGIN = "https://orvanta.localhost"  # the program's own origin under WebView2
LOADER = APP_ORIGIN + "/index.html"
# The schemes whose opening the profile records instead of handing them to the host.
RECORDED_SCHEMES = ["http", "https", "mailto", "tel"]


def windows_path(path):
    """The path as the programs under wine see it: the host's root is drive Z:."""
    return "Z:" + str(path).replace("/", "\\")


def prefix_path(path):
    """A path inside the prefix's drive C: as the programs under wine name it."""
    return "C:\\" + str(Path(path).relative_to(PREFIX / "drive_c")).replace("/", "\\")


def wine(*args, check=True):
    """Runs a Windows program (a path or one of wine's own, e.g. reg) to its end; its output."""
    r = subprocess.run([str(WINE_RUN), *map(str, args)], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    if check and r.returncode != 0:
        raise RuntimeError(f"{args[0]} failed ({r.returncode}): {r.stderr.strip()}")
    return r.stdout.replace("\r\n", "\n")


class WineSession:
    """The Windows tests' session: the one ctest's fixture started, or one of our own, whose X
    screen holds the whole window (1320x840 and its frame)."""

    def __init__(self):
        self.own = not (SESSION_DIR / "display").exists()
        if self.own:
            subprocess.run([str(SESSION_SCRIPT), "start", str(SESSION_DIR), self._wineserver(), str(PREFIX),
                            str(WINE_RUN), str(DESKTOP_HOLDER)], check=True, stdout=subprocess.DEVNULL)
        self.display = ":" + (SESSION_DIR / "display").read_text().strip()

    @staticmethod
    def _wineserver():
        for candidate in ("/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver"):
            if os.path.exists(candidate):
                return candidate
        raise RuntimeError("wineserver is missing (scripts/deps)")

    def close(self):
        if self.own:
            subprocess.run([str(SESSION_SCRIPT), "stop", str(SESSION_DIR), self._wineserver(), str(PREFIX)],
                           check=False, stdout=subprocess.DEVNULL)


def _user_dir():
    users = [u for u in (PREFIX / "drive_c" / "users").iterdir() if u.name != "Public"]
    return users[0]


def data_dir():
    """The program's data folder in the prefix (Roaming AppData of wine's user)."""
    return _user_dir() / "AppData" / "Roaming" / IDENTIFIER


def log_dir():
    """The folder of the program's log in the prefix (Local AppData of wine's user)."""
    return _user_dir() / "AppData" / "Local" / IDENTIFIER


def registry_values(key):
    """The values under a registry key as {name: data}; {} where the key does not exist."""
    r = subprocess.run([str(WINE_RUN), "reg", "query", key], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=60)
    values = {}
    for line in r.stdout.replace("\r\n", "\n").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def shown_folders():
    """The folders wine's explorer shows in windows of this prefix's session, by the process id of
    each explorer: wine shows a file the program reveals as a window of its folder, in an
    explorer of its own (the desktop's explorer is not one of them)."""
    shown = {}
    wanted = f"WINEPREFIX={PREFIX}".encode()
    for process in Path("/proc").iterdir():
        if not process.name.isdigit():
            continue
        try:
            if wanted not in (process / "environ").read_bytes().split(b"\0"):
                continue
            command = [part.decode() for part in (process / "cmdline").read_bytes().split(b"\0") if part]
        except OSError:  # ended meanwhile, or not ours to read
            continue
        if command and command[0].lower().endswith("\\explorer.exe") and "/desktop" not in command:
            shown[int(process.name)] = " ".join(command[1:])
    return shown


def close_folders(pids):
    """Ends the explorers the program started to show folders, by their process ids."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


class Profile:
    """A fresh start's files: the program's data folder emptied, and a folder of its own for the
    stand-in's journal and commands and for the opener's records."""

    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="orvanta-wine-"))
        self.data = data_dir()
        shutil.rmtree(self.data, ignore_errors=True)
        # The log of this start alone.
        self.log_file = log_dir() / "orvanta.log"
        for name in ("orvanta.log", "orvanta.log.1"):
            (log_dir() / name).unlink(missing_ok=True)
        self.opened_dir = self.dir / "opened"
        self.opened_dir.mkdir()

    def record_openers(self):
        """Opening an address of RECORDED_SCHEMES starts the recorder, which writes its command
        line to a file of this profile, instead of the host's browser or mail program. Wine
        reads URL handlers from the machine's classes only, so they are replaced there, and
        forget_openers puts back what the prefix had."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        command = f'"{windows_path(RECORDER)}" "%1"'.replace("\\", "\\\\").replace('"', '\\"')
        for scheme in RECORDED_SCHEMES:
            key = f"HKEY_LOCAL_MACHINE\\Software\\Classes\\{scheme}"
            saved = self.dir / f"saved-{scheme}.reg"
            wine("reg", "export", key.replace("HKEY_LOCAL_MACHINE", "HKLM"), windows_path(saved), "/y", check=False)
            lines += [f"[-{key}]", "", f"[{key}]", '"URL Protocol"=""', "",
                      f"[{key}\\shell\\open\\command]", f'@="{command}"', ""]
        reg_file = self.dir / "openers.reg"
        reg_file.write_text("\r\n".join(lines), encoding="utf-16")
        wine("regedit", "/s", windows_path(reg_file))

    def forget_openers(self):
        for scheme in RECORDED_SCHEMES:
            wine("reg", "delete", f"HKLM\\Software\\Classes\\{scheme}", "/f", check=False)
            saved = self.dir / f"saved-{scheme}.reg"
            if saved.exists():
                wine("regedit", "/s", windows_path(saved))

    def await_opened(self, count, timeout=20):
        """The addresses the program opened, once there are `count`. The recorder writes each to
        the same file; each is moved aside as it comes."""
        def arrived():
            latest = self.opened_dir / "next.txt"
            if latest.exists():
                latest.rename(self.opened_dir / f"{len(self.opened()) + 1}.txt")
            return len(self.opened()) >= count
        wait_for(arrived, timeout=timeout, what=f"{count} addresses opened")
        return self.opened()

    def opened(self):
        """The addresses the program opened so far, in order: the recorder's command lines, less
        the recorder itself."""
        records = sorted((p for p in self.opened_dir.glob("*.txt") if p.stem.isdigit()), key=lambda p: int(p.stem))
        lines = [p.read_text(encoding="utf-16-le").split("\n")[0] for p in records]
        return [line.split('" ', 1)[1].strip('"') for line in lines]

    def log(self):
        """The program's log so far, one entry a line ("<time> <level> <component>: <text>")."""
        try:
            return self.log_file.read_text(encoding="utf-8").replace("\r\n", "\n")
        except FileNotFoundError:
            return ""

    def downloads(self):
        """The Downloads folder of wine's user, made a real and empty folder of the prefix: wine
        links it to the host's home, where no test may write."""
        folder = self.data.parents[2] / "Downloads"
        if folder.is_symlink() or folder.is_file():
            folder.unlink()
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        return folder

    def files(self):
        """The program's files in its data folder, relative, the browsing data's folder apart."""
        if not self.data.exists():
            return []
        return sorted(str(p.relative_to(self.data)) for p in self.data.rglob("*")
                      if p.is_file() and "WebView2" not in p.parts)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Program:
    """One start of the Windows program with the stand-in runtime: drives it through the
    stand-in's commands and reads the stand-in's journal."""

    def __init__(self, profile, args=(), fail=None):
        self.profile = profile
        self.journal_file = profile.dir / "standin-journal.jsonl"
        self.commands_file = profile.dir / "standin-commands.jsonl"
        self.journal_file.unlink(missing_ok=True)
        self.commands_file.unlink(missing_ok=True)
        env = dict(os.environ, ORVANTA_STANDIN_DIR=windows_path(profile.dir),
                   ORVANTA_RECORD_TO=windows_path(profile.dir / "opened" / "next.txt"))
        # One start serves a whole table of scenarios: wine-run's watch for a stuck program
        # gets that long.
        env["ORVANTA_WINE_RUN_LIMIT"] = "240"
        env.pop("ORVANTA_STANDIN_FAIL", None)
        if fail:
            env["ORVANTA_STANDIN_FAIL"] = fail
        self.env = env
        self.proc = subprocess.Popen([str(WINE_RUN), str(PROGRAM), *args], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.output = None

    def start_again(self, *args):
        """Starts the program once more while this one runs, as the system would for a link of
        its scheme or a second click on its shortcut; the second start's exit code once it
        handed its arguments over and ended."""
        second = subprocess.run([str(WINE_RUN), str(PROGRAM), *args], env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=60)
        return second.returncode

    # --- the journal ---------------------------------------------------------------------------

    def journal(self):
        try:
            text = self.journal_file.read_text(encoding="utf-8")
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in text.splitlines() if line.endswith("}")]

    def calls(self, name):
        return [entry for entry in self.journal() if entry["call"] == name]

    def await_call(self, name, where=lambda entry: True, count=1, timeout=30):
        """The first `count` entries named `name` that satisfy `where`, once there are that many."""
        def found():
            hits = [e for e in self.calls(name) if where(e)]
            return hits[:count] if len(hits) >= count else None
        return wait_for(found, timeout=timeout, what=f"{count} x {name} in the stand-in's journal")

    def ready(self):
        """Waits until the program navigated its web view for the first time: every handler is
        attached by then."""
        return self.await_call("navigation")[0]

    # --- driving -------------------------------------------------------------------------------

    def send(self, **command):
        """Hands one command to the stand-in, without waiting for it (one the program may not
        outlive)."""
        with open(self.commands_file, "a", encoding="utf-8") as f:
            f.write(json.dumps(command) + "\n")

    def command(self, **command):
        """Hands one command to the stand-in and waits until it and whatever it raised have run."""
        before = len(self.calls("command-done"))
        self.send(**command)
        self.await_call("command-done", count=before + 1)

    def report(self, view=None):
        """The main window (or the window of web view `view`) as the stand-in sees it: visible,
        iconic, maximized, frame, live objects, web views open."""
        before = len(self.calls("report"))
        self.command(do="report", **({} if view is None else {"view": view}))
        return self.await_call("report", count=before + 1)[-1]

    def page_message(self, source, text, frame=False, view=None):
        """A page message to the main window's web view, or to the web view numbered `view`; the
        program's reply (the JSON it posted back to that web view), or None for none."""
        def replies():
            return [e for e in self.calls("WebView.PostWebMessageAsJson") if e.get("view") == view]
        before = len(replies())
        extra = {} if view is None else {"view": view}
        self.command(do="message", source=source, text=text, frame=frame, **extra)
        after = replies()
        return after[before]["json"] if len(after) > before else None

    def open_popup(self, uri, features=None):
        """A page of the main window asks for a new window; the number of the web view the
        program handed back, once the stand-in has navigated it."""
        before = len(self.calls("new-window"))
        self.command(do="new-window", uri=uri, user=True, features=features or {})
        outcome = self.await_call("new-window", count=before + 1)[-1]
        view = outcome["new_view"]
        assert view is not None, outcome
        self.await_call("navigation", where=lambda e: e.get("view") == view)
        return view

    def finish(self, timeout=60):
        """Waits for the end; the exit code. The output is in self.output (stdout, stderr)."""
        out, err = self.proc.communicate(timeout=timeout)
        self.output = (out.replace("\r\n", "\n"), err.replace("\r\n", "\n"))
        return self.proc.returncode

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()
