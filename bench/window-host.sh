#!/usr/bin/env bash
# Measures the window host under a virtual X server on the sample issue (build/issue), from
# its event trace and /proc, over several runs, with keys typed through the X server
# (xdotool, by the XTEST extension) as a keyboard would:
#   - the CPU the process uses while it waits for a key on each screen of the schedule in
#     bench/host-common.sh;
#   - the intro's 100-step fade and the gallery's 25-step fade: their real durations, the
#     frames shown and how evenly;
#   - the time from a key's arrival in the host to the next frame shown, over 100 keys a run;
#   - the peak resident memory.
# Prints the median and the range of each figure over the runs.
#
# usage: bench/window-host.sh [RUNS]     (3 runs unless told; after scripts/build; ZARPH=...
#        names another binary, ZARPH_DATA another issue; SDL_RENDER_DRIVER=software or opengl
#        measures the renderer path instead of the window's surface)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zarph="${ZARPH:-$root/build/zarph}"
data="${ZARPH_DATA:-$root/build/issue}"
# shellcheck source=bench/host-common.sh
. "$root/bench/host-common.sh"

send_x() {
  local key="$1"
  case "$key" in Enter) key=Return ;; Esc) key=Escape ;; esac
  xdotool key --delay 0 "$key"
}

if [ "${1:-}" = "--one-run" ]; then  # inside xvfb-run: one run, its figures to $2
  work="$(dirname "$2")"
  SDL_AUDIODRIVER=dummy "$zarph" --window --data "$data" --trace "$work/trace.txt" >"$work/out" 2>"$work/err" &
  program=$!
  xdotool search --sync --name "Zarph Magazine" >/dev/null
  xdotool mousemove 512 384  # the keyboard's focus follows the pointer without a window manager
  run_schedule send_x "$program" >"$2"
  kill -TERM "$program"
  wait "$program" || true
  figures_of "$work/trace.txt" >>"$2"
  exit 0
fi

for tool in xvfb-run xdotool awk; do
  command -v "$tool" >/dev/null || { echo "window-host.sh: $tool is needed (scripts/install-deps test)" >&2; exit 1; }
done
[ -f "$data/ZARPH.TTL" ] || { echo "window-host.sh: no issue in $data (scripts/build makes the sample)" >&2; exit 1; }
runs="${1:-3}"
work="$(mktemp -d /tmp/zarph-bench-XXXXXX)"
trap '[ -n "${ZARPH_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
for ((run = 1; run <= runs; run++)); do
  mkdir -p "$work/$run"
  xvfb-run -a -s "-screen 0 1024x768x24" "$0" --one-run "$work/$run/figures" ||
    { echo "window-host.sh: run $run failed:" >&2; cat "$work/$run/err" >&2; exit 1; }
done
echo "== window host, $runs runs on $(basename "$data"), renderer: ${SDL_RENDER_DRIVER:-none, the window surface}"
summarise "$work"/*/figures
