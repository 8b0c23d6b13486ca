"""The Linux package, built in this run from this build with CPack: its files, its control
fields and desktop entry (desktop-file-validate's verdict too), lintian's verdict, and the
program run from the unpacked package (which only reaches the dashboard page when it finds its
web extension beside it)."""

import re
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

from harness import BUILD, ORIGIN, ROOT, main_window_id, wait_for

ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
VERSION = re.search(r"project\(orvanta_studio VERSION ([0-9.]+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
ICONS = [f"usr/share/icons/hicolor/{n}x{n}/apps/art.velkaro.studio.png"
         for n in (16, 24, 32, 48, 64, 128, 256, 512)]
FILES = {
    "usr/bin/orvanta-studio",  # -> ../lib/orvanta-studio/orvanta-studio
    "usr/lib/orvanta-studio/orvanta-studio",
    "usr/lib/orvanta-studio/web-extensions/libcaller-stamp.so",
    "usr/lib/orvanta-studio/modules/http-fetch",
    "usr/share/applications/art.velkaro.studio.desktop",
    "usr/share/metainfo/art.velkaro.studio.metainfo.xml",
    "usr/share/man/man1/orvanta-studio.1.gz",
    "usr/share/doc/orvanta-studio/copyright",
    "usr/share/doc/orvanta-studio/changelog.gz",
    *ICONS,
}


@pytest.fixture(scope="module")
def deb(tmp_path_factory):
    out = tmp_path_factory.mktemp("package")
    subprocess.run(["cpack", "-G", "DEB", "-B", str(out)], cwd=BUILD, check=True, capture_output=True)
    return out / f"orvanta-studio_{VERSION}_{ARCH}.deb"


def test_files_and_control_fields(deb):
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True, check=True)
    entries = {}
    for line in listing.stdout.splitlines():
        mode, owner, _size, _date, _time, rest = line.split(maxsplit=5)
        path, _, target = rest.partition(" -> ")
        entries[path.removeprefix("./")] = (mode, owner, target)
    files = {p for p, (mode, _, _) in entries.items() if not mode.startswith("d")}
    assert files == FILES
    assert all(owner == "root/root" for _, owner, _ in entries.values())
    assert entries["usr/bin/orvanta-studio"][2] == "../lib/orvanta-studio/orvanta-studio"
    assert entries["usr/lib/orvanta-studio/orvanta-studio"][0] == "-rwxr-xr-x"

    def field(name):
        return subprocess.run(["dpkg-deb", "-f", str(deb), name], capture_output=True, text=True).stdout.strip()

    assert (field("Package"), field("Version"), field("Architecture")) == ("orvanta-studio", VERSION, ARCH)
    assert "libwebkit2gtk-4.1-0" in field("Depends")
    assert field("Recommends") == "pkexec | policykit-1"


def test_lintian_finds_no_error(deb):
    if shutil.which("lintian") is None:
        pytest.fail("lintian is missing: scripts/deps installs it")
    r = subprocess.run(["lintian", "--fail-on", "error", str(deb)], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout


def test_the_desktop_entry_validates_without_a_remark(deb, tmp_path):
    if shutil.which("desktop-file-validate") is None:
        pytest.fail("desktop-file-validate is missing: scripts/deps installs desktop-file-utils")
    subprocess.run(["dpkg-deb", "-x", str(deb), str(tmp_path)], check=True)
    entry = tmp_path / "usr/share/applications/art.velkaro.studio.desktop"
    r = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    # Errors fail it; warnings and hints (two main categories, say) only print: none of either.
    assert (r.returncode, r.stdout + r.stderr) == (0, "")


def test_the_appstream_file_names_the_product_its_entry_and_its_program(deb, tmp_path):
    subprocess.run(["dpkg-deb", "-x", str(deb), str(tmp_path)], check=True)
    component = ET.parse(tmp_path / "usr/share/metainfo/art.velkaro.studio.metainfo.xml").getroot()
    expected = {
        "id": "art.velkaro.studio",
        "name": "Orvanta Studio",
        "launchable": "art.velkaro.studio.desktop",
        "provides/binary": "orvanta-studio",
        "developer_name": "Velkaro",
        "url": ORIGIN,
    }
    assert {path: component.findtext(path) for path in expected} == expected
    assert component.find("releases/release").get("version") == VERSION


def test_the_unpacked_program_runs_and_matches_its_desktop_entry(deb, tmp_path, new_app):
    root = tmp_path / "root"
    subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
    entry = (root / "usr/share/applications/art.velkaro.studio.desktop").read_text()
    for line in ("Name=Orvanta Studio", "Exec=orvanta-studio %u", "Icon=art.velkaro.studio",
                 "StartupWMClass=art.velkaro.studio", "MimeType=x-scheme-handler/orvantastudio;"):
        assert line in entry.splitlines()

    app = new_app()
    proc = app.start(program=root / "usr/bin/orvanta-studio")
    # The program will not start without its web extension, and page commands need the
    # extension's stamp: a remembered page means it was found through the link.
    wait_for(lambda: proc.poll() is not None or app.last_page(), timeout=60,
             what="the dashboard page to remember itself")
    assert proc.poll() is None, app.log_tail()
    assert app.last_page() == ORIGIN + "/"
    # The window's class is what the entry's StartupWMClass names.
    assert wait_for(lambda: main_window_id(app.display), timeout=10, what="the main window")
