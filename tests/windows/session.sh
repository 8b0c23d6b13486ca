#!/usr/bin/env bash
# The Windows test session, run by ctest as the setup and cleanup of a fixture that every
# Windows test requires:
#   session.sh start SESSION_DIR WINESERVER WINEPREFIX [WINE_RUN DESKTOP_HOLDER]
#   session.sh stop  SESSION_DIR WINESERVER WINEPREFIX
# start brings up one X display (Xvfb) for the windows and the tray, larger than the program's whole
# window (1320x840 and its frame), one persistent wineserver so that each test program starts in a
# fraction of a second instead of paying for a server of its own, and the demo dashboard (HTTPS on
# 127.0.0.1, free ports) for the HTTP client's tests. The dashboard's certificate is made here for
# the name "localhost": wine checks a certificate's DNS names but not its IP addresses (the build's
# certificate for 127.0.0.1 passes only through the DNS entry of that text it carries for the
# program's own scenarios). With WINE_RUN and DESKTOP_HOLDER, start also runs the holder
# (desktop_holder.cpp) for the whole session, which keeps wine's desktop from shutting down between
# two programs. The build's wine-run reads the display from SESSION_DIR/display; the adapter tests
# read SESSION_DIR/dashboard-port and SESSION_DIR/dashboard-cert.pem. stop ends exactly what start
# began, by the process ids it wrote down.
set -euo pipefail
trap 'echo "session: $BASH_COMMAND failed (line $LINENO)" >&2' ERR
action=$1 dir=$2 wineserver=$3
export WINEPREFIX=$4
root="$(cd "$(dirname "$0")/../.." && pwd)"

stop_recorded() {
  local name pid
  for name in desktop-holder dashboard xvfb; do
    if [[ -f $dir/$name.pid ]]; then
      pid=$(cat "$dir/$name.pid")
      # Each was started in a process group of its own (setsid): the whole group ends.
      kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
      rm -f "$dir/$name.pid"
    fi
  done
  if [[ -f $dir/wineserver.started ]]; then
    "$wineserver" -k 2>/dev/null || true
    rm -f "$dir/wineserver.started"
  fi
  rm -f "$dir/display" "$dir/dashboard-port"
}

# Waits up to 30 s for a condition, checking every 50 ms.
await() {
  local what=$1; shift
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  echo "session: $what did not come up" >&2
  return 1
}

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

listening() {
  /usr/bin/python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$1" \
    2>/dev/null
}

case $action in
  start)
    mkdir -p "$dir"
    cert=$dir/dashboard-cert.pem key=$dir/dashboard-key.pem
    if [[ ! -s $cert || ! -s $key ]]; then
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
        -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost" -keyout "$key" -out "$cert" \
        >/dev/null 2>&1
    fi
    stop_recorded  # whatever an interrupted earlier run left behind

    command -v Xvfb >/dev/null || { echo "session: Xvfb is missing (scripts/deps)" >&2; exit 1; }
    # -noreset: an X server otherwise resets whenever its last client leaves and drops any
    # client connecting meanwhile (see Display in tests/harness/linux.py).
    setsid Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1920x1080x24 3>"$dir/display.new" \
      </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    await "Xvfb" test -s "$dir/display.new"
    tr -d '\n' <"$dir/display.new" >"$dir/display"
    rm -f "$dir/display.new"

    # A server that lingers from the build's test discovery refuses a second one: end it and
    # wait until it is gone.
    mkdir -p "$WINEPREFIX"
    started=false
    for _ in 1 2 3 4 5; do
      if "$wineserver" -p 2>/dev/null; then started=true; break; fi
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w 2>/dev/null || true
    done
    $started || { echo "session: no persistent wineserver could be started" >&2; exit 1; }
    touch "$dir/wineserver.started"

    if [[ $# -ge 6 ]]; then
      DISPLAY=":$(cat "$dir/display")" ORVANTA_WINE_RUN_LIMIT=0 setsid "$5" "$6" </dev/null >/dev/null 2>&1 &
      echo $! >"$dir/desktop-holder.pid"
    fi

    port=$(free_port)
    foreign=$(free_port)
    setsid /usr/bin/python3 "$root/dashboard/server.py" --port "$port" --foreign-port "$foreign" \
      --cert "$cert" --key "$key" </dev/null >"$dir/dashboard.log" 2>&1 &
    echo $! >"$dir/dashboard.pid"
    await "the dashboard on port $port" listening "$port"
    echo "$port" >"$dir/dashboard-port"
    echo "session: display :$(cat "$dir/display"), wineserver up, dashboard on https://localhost:$port"
    ;;
  stop)
    stop_recorded
    echo "session: stopped"
    ;;
  *)
    echo "usage: $0 start|stop SESSION_DIR WINESERVER WINEPREFIX" >&2
    exit 2
    ;;
esac
