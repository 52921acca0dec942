# What the host measurement scripts share; sourced, not run.
#   make_small_issue DIR    a palette and a first picture of all its entries, and nothing else
#   cpu NAME SECONDS TICKS  one line of CPU use from a difference of ticks_of readings
#   ticks_of PID            user + system time of a process so far, in clock ticks

make_small_issue() {
  mkdir -p "$1"
  local i y v
  for ((i = 0; i < 256; i++)); do
    printf "\\$(printf %03o $((i % 64)))\\$(printf %03o $(((i / 4) % 64)))\\$(printf %03o $((63 - i % 64)))"
  done >"$1/ZARPH.002"
  for ((y = 0; y < 200; y++)); do
    for ((v = 0; v < 5; v++)); do head -c 64 /dev/zero | tr '\0' "\\$(printf %03o $(((y + v * 50) % 256)))"; done
  done >"$1/ZARPH.VDF"
}

ticks_of() {
  [ -r "/proc/$1/stat" ] || return 1
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

cpu() {
  awk -v name="$1" -v s="$2" -v t="$3" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%s: %.2f %% of one core (%d ticks of 1/%d s in %.1f s)\n", name, 100 * t / hz / s, t, hz, s }'
}
