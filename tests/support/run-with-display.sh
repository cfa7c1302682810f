#!/usr/bin/env bash
# Runs a command on a private virtual X display. Xvfb picks a free display
# number itself (-displayfd), so that tests started in parallel never share
# or fight over one. The server ends with the command.
set -euo pipefail

dir="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/server.log" &
server=$!

for _ in $(seq 1 200); do
  if [ -s "$dir/display" ]; then break; fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "run-with-display: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "run-with-display: Xvfb did not report a display" >&2
  exit 1
fi

DISPLAY=":$(head -n1 "$dir/display")" "$@"
