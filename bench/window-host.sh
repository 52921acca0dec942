#!/usr/bin/env bash
# Measures the window host under a virtual X server, from its event trace and /proc:
#   - the real duration of the intro's 100-step fade and the gallery's 25-step fade, and the
#     frames shown during them;
#   - the CPU the process uses while the menu waits for a key, over 10 s, and while the
#     device prompt waits with its blinking cursor;
#   - the time from a key's arrival in the host to the next frame shown.
# The keys come from a script in the environment (see WindowAutomation.h); "j" picks
# "No sound", so no audio thread runs and the idle figure is the host's own.
#
# usage: bench/window-host.sh            (after scripts/build; ZARPH=... names another binary)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
zarph="${ZARPH:-$root/build/zarph}"
work="$(mktemp -d /tmp/zarph-bench-XXXXXX)"
trap '[ -n "${ZARPH_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

for tool in xvfb-run awk; do
  command -v "$tool" >/dev/null || { echo "window-host.sh: $tool is needed" >&2; exit 1; }
done

# shellcheck source=bench/host-common.sh
. "$root/bench/host-common.sh"
make_small_issue "$work/data"

# ---- the run ----------------------------------------------------------------------------
# The device choice with its blinking cursor until 6 s; the intro; the menu idle until 22 s;
# 20 keys 300 ms apart; the VGA box, its first picture and back; Quit.
keys="@6000 j @22500"
for ((i = 0; i < 10; i++)); do
  if ((i > 0)); then keys+=" +300"; fi
  keys+=" <Right> +300 <Left>"
done
keys+=" @29000 <Right> +300 <Right> +300 <Right> @30000 <Enter> @32000 x @33500 <Right> +300 <Right> +300 <Enter> +8000"

trace="$work/trace.txt"
SDL_AUDIODRIVER=dummy ZARPH_WINDOW_KEYS="$keys" \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  sh -c 'echo $$ >"$1"; shift; exec "$@"' sh "$work/pid" "$zarph" --window --data "$work/data" --trace "$trace" \
  >"$work/out" 2>"$work/err" &
runner=$!
while [ ! -s "$work/pid" ]; do sleep 0.05; done
pid="$(cat "$work/pid")"
ticks() {
  ticks_of "$pid" || { echo "window-host.sh: the run ended early:" >&2; cat "$work/err" >&2; exit 1; }
}
sleep 1
prompt0="$(ticks)"
sleep 4.5
prompt1="$(ticks)"
sleep 6.5
menu0="$(ticks)"
sleep 10
menu1="$(ticks)"
wait "$runner" || { echo "window-host.sh: the run failed:" >&2; cat "$work/err" >&2; exit 1; }

echo "== CPU while the program waits for a key"
cpu "menu, 10 s" 10 $((menu1 - menu0))
cpu "device prompt, blinking cursor, 4.5 s" 4.5 $((prompt1 - prompt0))

awk -f "$root/bench/host-figures.awk" "$trace"
