"""Pss of a process, whole and mapping by mapping, from /proc/PID/smaps.

Mappings are named as harness.mapping_kb names them. Pss is the process's share of each page, so
a library mapped by several processes counts once across them: what closing the process would
give back.
"""

import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the harness package
from harness import mapping_kb  # noqa: E402


def pss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def breakdown_kb(pid):
    """{mapping name: Pss in kB}; empty if the process has gone."""
    return mapping_kb(pid, "Pss")


def process_tree(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,comm="], capture_output=True, text=True).stdout
    children, names = {}, {}
    for line in out.splitlines():
        p, pp, comm = line.split(None, 2)
        children.setdefault(int(pp), []).append(int(p))
        names[int(p)] = comm.strip()
    found, stack = [], [pid]
    while stack:
        for c in children.get(stack.pop(), []):
            found.append((c, names.get(c, "?")))
            stack.append(c)
    return found


def web_processes(pid):
    return [p for p, comm in process_tree(pid) if comm.startswith("WebKitWebProces")]


def network_processes(pid):
    return [p for p, comm in process_tree(pid) if comm.startswith("WebKitNetworkPr")]


def sum_breakdowns(pids):
    total = {}
    for p in pids:
        for name, kb in breakdown_kb(p).items():
            total[name] = total.get(name, 0) + kb
    return total


def differences(ours, floor, top=12, at_least_kb=64):
    """The mappings where the two differ most, as (name, ours kB, floor kB), largest first."""
    names = set(ours) | set(floor)
    rows = [(n, ours.get(n, 0), floor.get(n, 0)) for n in names]
    rows = [r for r in rows if abs(r[1] - r[2]) >= at_least_kb]
    rows.sort(key=lambda r: -abs(r[1] - r[2]))
    return rows[:top]
