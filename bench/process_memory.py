"""Pss of a process, whole and mapping by mapping, from /proc/PID/smaps.

A mapping is named by its file's base name (a library's text, data and relocations add up under
one name), or by the kernel's label ([heap], [stack], ...); anonymous mappings without a label
are "[anon]". Pss is the process's share of each page, so a library mapped by several processes
counts once across them: what closing the process would give back.
"""

import subprocess
from pathlib import Path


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
    sizes = {}
    name = None
    try:
        text = Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return sizes
    for line in text.splitlines():
        head = line.split(None, 1)[0]
        if "-" in head and not head.endswith(":"):
            fields = line.split(None, 5)
            path = fields[5].strip() if len(fields) > 5 else ""
            if not path:
                name = "[anon]"
            elif path.startswith("["):
                name = "[stack]" if path.startswith("[stack") else path
            else:
                name = Path(path.split(" (deleted)")[0]).name
        elif head == "Pss:" and name is not None:
            sizes[name] = sizes.get(name, 0) + int(line.split()[1])
    return sizes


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
