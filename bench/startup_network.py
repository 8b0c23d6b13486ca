#!/usr/bin/env python3
"""Start-up to the first dashboard paint over a slow network: Orvanta Studio beside the bare
WebKitGTK window (the peer harness's minishell, DMA-BUF renderer off as ours picks on this kind
of machine), in interleaved rounds, with the dashboard behind a TCP proxy that delays every byte.

The proxy holds each chunk for half the round trip in each direction and the first bytes of a
connection for one more round trip, which is what the TCP handshake costs before a client may
send anything. So a new connection pays TCP + TLS + request round trips, as on a real network.

Ours starts on its loader page, which shows its logo for 600 ms and fades for 300 ms before it
moves on; the connection set-up to the dashboard can happen under that animation. The report
gives, for each round trip, both medians, ours less the floor, and the time the animation hid
(the floor plus 900 ms minus ours) beside what a new connection's set-up costs.

Ports 8443-8445 are the build's own; run it in a network namespace of its own so it clashes
with nothing else on the machine:
    unshare -n sh -c 'ip link set lo up && /usr/bin/python3 bench/startup_network.py [--runs 5]'
"""

import argparse
import asyncio
import json
import os
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the harness package
import harness  # noqa: E402

LOADER_ANIMATION_MS = 900
# What a new connection to the dashboard costs before its first request: the TCP handshake and
# TLS 1.3's (the dashboard's Python server negotiates 1.3). Name resolution costs nothing here:
# the address is a literal.
SETUP_ROUND_TRIPS = 2
MINISHELL_SOURCE = Path(os.environ.get("PERF_DIR", "/work/shared/perf")) / "minishell.c"
# The dashboard answers on another address of the loopback; the proxy takes the build's own.
UPSTREAM = ("127.0.0.2", harness.DASHBOARD_PORT)
LISTEN = ("127.0.0.1", harness.DASHBOARD_PORT)


class DelayingProxy:
    """A TCP proxy on its own thread and event loop; `rtt` (seconds) may change between runs."""

    def __init__(self):
        self.rtt = 0.0
        self.connections = 0
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(ready,), daemon=True)
        self.thread.start()
        ready.wait(10)

    def _run(self, ready):
        asyncio.set_event_loop(self.loop)
        self.server = self.loop.run_until_complete(
            asyncio.start_server(self._serve, *LISTEN))
        ready.set()
        self.loop.run_forever()

    async def _pipe(self, reader, writer, extra_first):
        # Each chunk keeps its place in line and leaves half a round trip after it arrived.
        queue = asyncio.Queue()

        async def send():
            while True:
                due, data = await queue.get()
                delay = due - self.loop.time()
                if delay > 0:
                    await asyncio.sleep(delay)
                if data is None:
                    break
                writer.write(data)
                await writer.drain()
            writer.close()

        sender = self.loop.create_task(send())
        first = True
        try:
            while True:
                data = await reader.read(65536)
                extra = extra_first if first else 0.0
                first = False
                queue.put_nowait((self.loop.time() + self.rtt / 2 + extra, data or None))
                if not data:
                    break
        except ConnectionError:
            queue.put_nowait((self.loop.time(), None))
        try:
            await sender
        except ConnectionError:
            pass

    async def _serve(self, client_reader, client_writer):
        self.connections += 1
        try:
            up_reader, up_writer = await asyncio.open_connection(*UPSTREAM)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(self._pipe(client_reader, up_writer, self.rtt),
                             self._pipe(up_reader, client_writer, 0.0),
                             return_exceptions=True)

    def close(self):
        self.loop.call_soon_threadsafe(self.server.close)
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)


class Dashboard:
    def __init__(self, log):
        self.proc = subprocess.Popen(
            [sys.executable, str(harness.ROOT / "dashboard" / "server.py"), "--host", UPSTREAM[0],
             "--port", str(UPSTREAM[1]), "--cert", str(harness.CERT_DIR / "cert.pem"),
             "--key", str(harness.CERT_DIR / "key.pem")], stdout=log, stderr=subprocess.STDOUT)
        # The certificate names 127.0.0.1; this side channel reaches the server around the proxy.
        self.tls = ssl.create_default_context(cafile=str(harness.CERT_DIR / "cert.pem"))
        self.tls.check_hostname = False
        harness.wait_for(self._up, timeout=10, what="the dashboard to listen")

    def _up(self):
        try:
            self.requests()
            return True
        except OSError:
            return False

    def requests(self):
        url = f"https://{UPSTREAM[0]}:{UPSTREAM[1]}/__log"
        with urllib.request.urlopen(url, context=self.tls, timeout=10) as r:
            return json.loads(r.read())

    def painted(self):
        return [int(r.split("t=", 1)[1].split("&")[0]) / 1000 for r in self.requests()
                if r.startswith("/__painted?t=")]

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def build_minishell(work):
    binary = work / "minishell"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["gcc", "-O2", "-o", str(binary), str(MINISHELL_SOURCE), *flags], check=True)
    return binary


def run_once(display, bus, dashboard, proxy, name, cmd, env_extra):
    profile = harness.Profile(tempfile.mkdtemp(prefix=f"bench-net-{name}-"))
    env = profile.env(display.name, bus.address)
    env.update(env_extra)
    before = len(dashboard.painted())
    connections = proxy.connections
    t0 = time.time()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        stamps = harness.wait_for(lambda: dashboard.painted()[before:], timeout=60,
                                  interval=0.1, what=f"{name} to paint")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    time.sleep(0.5)
    return (stamps[0] - t0) * 1000, proxy.connections - connections


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--rtt", type=float, nargs="+", default=[50, 150], help="round trips, ms")
    ap.add_argument("--before", type=Path,
                    help="another build's orvanta-studio (with its web-extensions folder beside "
                         "it), run as one more peer for a before/after comparison")
    args = ap.parse_args()
    if not harness.port_free(harness.DASHBOARD_PORT):
        sys.exit("port 8443 is taken: run this inside a network namespace of its own (see --help)")
    work = Path(tempfile.mkdtemp(prefix="bench-net-"))
    peers = {
        "ours": ([str(harness.APP)], {}),
        "floor": ([str(build_minishell(work)), "--ignore-tls-errors", harness.ORIGIN + "/"],
                  {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"}),
    }
    if args.before:
        peers["ours-before"] = ([str(args.before)], {})
    display, bus = harness.Display(), harness.SessionBus()
    log = open(work / "dashboard.log", "w")
    dashboard = proxy = None
    results = {}
    try:
        dashboard = Dashboard(log)
        proxy = DelayingProxy()
        for name, (cmd, extra) in peers.items():  # warm-up: disk cache and session services
            run_once(display, bus, dashboard, proxy, name, cmd, extra)
        for _ in range(args.runs):
            for rtt in args.rtt:
                proxy.rtt = rtt / 1000
                for name, (cmd, extra) in peers.items():
                    results.setdefault((rtt, name), []).append(
                        run_once(display, bus, dashboard, proxy, name, cmd, extra))
    finally:
        if proxy:
            proxy.close()
        if dashboard:
            dashboard.close()
        bus.close()
        display.close()

    print("| round trip | peer | exec → first dashboard paint, ms (min / median / max) | connections |")
    print("|---|---|---|---|")
    for (rtt, name), rows in results.items():
        s = [r[0] for r in rows]
        print(f"| {rtt:.0f} ms | {name} | {min(s):.0f} / **{statistics.median(s):.0f}** / "
              f"{max(s):.0f} | {statistics.median(r[1] for r in rows):.0f} |")
    print()
    for rtt in args.rtt:
        ours = statistics.median(r[0] for r in results[(rtt, "ours")])
        floor = statistics.median(r[0] for r in results[(rtt, "floor")])
        hidden = floor + LOADER_ANIMATION_MS - ours
        setup = SETUP_ROUND_TRIPS * rtt
        print(f"{rtt:.0f} ms round trip: ours − floor = {ours - floor:+.0f} ms; "
              f"hidden under the loader's {LOADER_ANIMATION_MS} ms: {hidden:.0f} ms, "
              f"against the {setup:.0f} ms a new connection's set-up takes "
              f"({'all of it' if hidden >= setup else 'not all of it'})")


if __name__ == "__main__":
    main()
