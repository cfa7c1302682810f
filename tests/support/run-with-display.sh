#!/usr/bin/env bash
# Runs a command on a private virtual X display that ends with it. The display
# number is drawn from 100-999 and drawn again when another server holds it,
# so that tests started in parallel never share a display. Low numbers are
# left alone: JUCE connects to ":0.0" when DISPLAY is unset, and a process that
# is not ours must never find (and then lose) one of these servers there.
set -euo pipefail

dir="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

display=""
for _ in $(seq 1 50); do
  candidate=$(( 100 + RANDOM % 900 ))
  : >"$dir/ready"
  # -displayfd: the server writes the number there once it accepts clients.
  Xvfb ":$candidate" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$dir/ready" 2>"$dir/server.log" &
  server=$!
  for _ in $(seq 1 400); do
    if [ -s "$dir/ready" ] || ! kill -0 "$server" 2>/dev/null; then break; fi
    sleep 0.025
  done
  if [ -s "$dir/ready" ]; then
    display="$candidate"
    break
  fi
  # Taken (or too slow): this server is gone or goes now; try another number.
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
done

if [ -z "$display" ]; then
  echo "run-with-display: no virtual display could be started:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi

DISPLAY=":$display" "$@"
