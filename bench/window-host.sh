#!/usr/bin/env bash
# Measures the window host under a virtual X server, from its event trace and /proc:
#   - the renderer's time for one frame (bench/RenderSpeed.cpp, built against the core);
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
core="${ZARPH_CORE:-$root/build/libzarphcore.a}"
work="$(mktemp -d /tmp/zarph-bench-XXXXXX)"
trap '[ -n "${ZARPH_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

for tool in xvfb-run g++ awk; do
  command -v "$tool" >/dev/null || { echo "window-host.sh: $tool is needed" >&2; exit 1; }
done

# ---- the renderer ----------------------------------------------------------------------
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/RenderSpeed.cpp" "$core" \
  $(pkg-config --libs libopenmpt sdl2 libpng termkey) -lz -pthread -o "$work/render-speed"
echo "== renderer (mean of 2000 frames)"
"$work/render-speed"

# ---- a small issue: a palette, and a first picture of all its entries --------------------
mkdir "$work/data"
for ((i = 0; i < 256; i++)); do
  printf "\\$(printf %03o $((i % 64)))\\$(printf %03o $(((i / 4) % 64)))\\$(printf %03o $((63 - i % 64)))"
done >"$work/data/ZARPH.002"
for ((y = 0; y < 200; y++)); do
  for ((v = 0; v < 5; v++)); do head -c 64 /dev/zero | tr '\0' "\\$(printf %03o $(((y + v * 50) % 256)))"; done
done >"$work/data/ZARPH.VDF"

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
hz="$(getconf CLK_TCK)"
ticks() {
  [ -r "/proc/$pid/stat" ] || { echo "window-host.sh: the run ended early:" >&2; cat "$work/err" >&2; exit 1; }
  awk '{ print $14 + $15 }' "/proc/$pid/stat"
}
cpu() {  # name, seconds, ticks
  awk -v name="$1" -v s="$2" -v t="$3" -v hz="$hz" \
    'BEGIN { printf "%s: %.2f %% of one core (%d ticks of 1/%d s in %.1f s)\n", name, 100 * t / hz / s, t, hz, s }'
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

# The trace: "<ms> <event> ...". A fade starts at the program's mode set (intro) or palette
# read (gallery), makes one DAC step at each retrace and ends with its last step; each step is
# shown at the retrace after it, so the frames shown are counted until one frame after the end.
awk '
  function fade(name, start, stop, steps,   i, n, first, last, widest) {
    first = 0
    for (i = 1; i <= dacs; i++) if (dac[i] > start && !first) first = dac[i]
    n = 0; widest = 0
    for (i = 1; i <= count; i++) {
      if (time[i] <= start || time[i] > stop + 15) continue
      if (n > 0 && time[i] - last > widest) widest = time[i] - last
      last = time[i]; n++
    }
    printf "%s: %d ms from its start (goal at most %.0f ms, %d frames), %d ms from its first step to its last (goal %.0f ms)\n",
           name, stop - start, (steps + 1) * 1000 / 70.086, steps + 1, stop - first, steps * 1000 / 70.086
    printf "    %d frames shown, at most %d ms apart\n", n, widest
  }
  { t = $1 + 0 }
  $2 == "present" { time[++count] = t; next }
  $2 == "dac" { dac[++dacs] = t; lastDac = t }
  $2 == "mode" && $3 == "13" && !introStart { introStart = t }
  $2 == "delay" && $3 == "1500" && !introStop { introStop = lastDac }
  $2 == "close" && $3 == "ZARPH.002" && t > 29000 && !galleryStart { galleryStart = t }
  $2 == "key" && $3 == "78" && !galleryStop { galleryStop = lastDac }
  $2 == "key" && t >= 22000 && t < 28800 { key[++keys] = t }
  END {
    print "== fades"
    fade("intro fade-in, 100 steps", introStart, introStop, 100)
    fade("gallery fade-in, 25 steps", galleryStart, galleryStop, 25)
    print "== key to frame shown"
    worst = 0; sum = 0
    for (k = 1; k <= keys; k++) {
      for (i = 1; i <= count && time[i] < key[k]; i++) {}
      d = time[i] - key[k]; sum += d; if (d > worst) worst = d
    }
    printf "%d keys: mean %.1f ms, worst %d ms (goal under 14.3 ms)\n", keys, sum / keys, worst
  }' "$trace"
