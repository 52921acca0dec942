#!/usr/bin/env bash
# Measures the terminal host in a tmux pane of 80 x 25 (true colour), from its event trace
# and /proc, through the same schedule as bench/window-host.sh:
#   - the real duration of the intro's 100-step fade and the gallery's 25-step fade, and the
#     frames written to the terminal during them;
#   - the CPU the process uses while the menu waits for a key, over 10 s, and while the
#     device prompt waits with its blinking cursor;
#   - the time from a key's arrival in the host to the next frame written.
# The keys are typed into the pane with tmux send-keys; "j" picks "No sound", so no audio
# thread runs and the idle figure is the host's own. tmux's own CPU is not counted.
#
# usage: bench/terminal-host.sh          (after scripts/build; ZARPH=... names another binary)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zarph="${ZARPH:-$root/build/zarph}"
work="$(mktemp -d /tmp/zarph-bench-XXXXXX)"
socket="$work/tmux"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; [ -n "${ZARPH_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

for tool in tmux awk; do
  command -v "$tool" >/dev/null || { echo "terminal-host.sh: $tool is needed" >&2; exit 1; }
done

# shellcheck source=bench/host-common.sh
. "$root/bench/host-common.sh"
make_small_issue "$work/data"

pane() { tmux -S "$socket" -f /dev/null "$@"; }
start_ms="$(($(date +%s%N) / 1000000))"
at() {  # sleeps until MS after the start
  local wait=$(($1 - ($(date +%s%N) / 1000000 - start_ms)))
  if ((wait > 0)); then sleep "$((wait / 1000)).$(printf %03d $((wait % 1000)))"; fi
}
keys() { for key in "$@"; do pane send-keys -t bench "$key"; sleep 0.3; done; }

trace="$work/trace.txt"
pane new-session -d -x 80 -y 25 -s bench \
  "env TERM=tmux-256color COLORTERM=truecolor SDL_AUDIODRIVER=dummy sh -c 'echo \$\$ >$work/pid; exec $zarph --terminal --data $work/data --trace $trace' 2>$work/err; echo \$? >$work/status"
while [ ! -s "$work/pid" ]; do sleep 0.01; done
pid="$(cat "$work/pid")"
ticks() {
  ticks_of "$pid" || { echo "terminal-host.sh: the run ended early:" >&2; cat "$work/err" >&2; exit 1; }
}

at 1000; prompt0="$(ticks)"
at 5500; prompt1="$(ticks)"
at 6000; keys j
at 12000; menu0="$(ticks)"
at 22000; menu1="$(ticks)"
at 22500
for ((i = 0; i < 10; i++)); do keys Right Left; done
at 29000; keys Right Right Right
at 30000; keys Enter
at 32000; keys x
at 33500; keys Right Right Enter
for ((i = 0; i < 200; i++)); do [ -s "$work/status" ] && break; sleep 0.05; done
status="$(cat "$work/status" 2>/dev/null || echo none)"
[ "$status" = 0 ] || { echo "terminal-host.sh: the run ended with $status:" >&2; cat "$work/err" >&2; exit 1; }

echo "== CPU while the program waits for a key"
cpu "menu, 10 s" 10 $((menu1 - menu0))
cpu "device prompt, blinking cursor, 4.5 s" 4.5 $((prompt1 - prompt0))

awk -f "$root/bench/host-figures.awk" "$trace"
