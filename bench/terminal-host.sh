#!/usr/bin/env bash
# Measures the terminal host in a tmux pane of 80 x 25 (true colour) on the sample issue
# (build/issue), from its event trace and /proc, over several runs, through the schedule of
# bench/host-common.sh, with the keys typed into the pane by tmux send-keys:
#   - the CPU the process uses while it waits for a key on each screen (tmux's not counted);
#   - the intro's and the gallery's fades: their real durations and the frames written;
#   - the time from a key's arrival in the host to the next frame written, 100 keys a run;
#   - the peak resident memory.
# Prints the median and the range of each figure over the runs.
#
# usage: bench/terminal-host.sh [RUNS]   (3 runs unless told; after scripts/build; ZARPH=...
#        names another binary, ZARPH_DATA another issue)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zarph="${ZARPH:-$root/build/zarph}"
data="${ZARPH_DATA:-$root/build/issue}"
# shellcheck source=bench/host-common.sh
. "$root/bench/host-common.sh"

for tool in tmux awk; do
  command -v "$tool" >/dev/null || { echo "terminal-host.sh: $tool is needed (scripts/install-deps test)" >&2; exit 1; }
done
[ -f "$data/ZARPH.TTL" ] || { echo "terminal-host.sh: no issue in $data (scripts/build makes the sample)" >&2; exit 1; }
runs="${1:-3}"
work="$(mktemp -d /tmp/zarph-bench-XXXXXX)"
socket="$work/tmux"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; [ -n "${ZARPH_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

pane() { tmux -S "$socket" -f /dev/null "$@"; }
send_tmux() {
  local key="$1"
  [ "$key" = Esc ] && key=Escape
  pane send-keys -t bench "$key"
}

for ((run = 1; run <= runs; run++)); do
  dir="$work/$run"
  mkdir -p "$dir"
  pane new-session -d -x 80 -y 25 -s bench \
    "env TERM=tmux-256color COLORTERM=truecolor SDL_AUDIODRIVER=dummy sh -c 'echo \$\$ >$dir/pid; exec $zarph --terminal --data $data --trace $dir/trace.txt' 2>$dir/err; echo \$? >$dir/status"
  while [ ! -s "$dir/pid" ]; do sleep 0.01; done
  program="$(cat "$dir/pid")"
  run_schedule send_tmux "$program" >"$dir/figures"
  kill -TERM "$program"
  for ((i = 0; i < 100; i++)); do [ -s "$dir/status" ] && break; sleep 0.05; done
  pane kill-server 2>/dev/null || true
  figures_of "$dir/trace.txt" >>"$dir/figures"
done
echo "== terminal host, $runs runs on $(basename "$data")"
summarise "$work"/*/figures
