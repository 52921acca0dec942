# What the host measurement scripts share; sourced, not run.
#   ticks_of PID              user + system time of a process so far, in clock ticks
#   cpu_figure NAME S TICKS   one "NAME<TAB>percent of a core" line from a difference of readings
#   run_schedule SEND PID     drives the sample issue through the screens measured, SEND KEY
#                             typing each key from outside the program; writes figure lines
#   figures_of TRACE          the trace's figures, for the schedule's times
#   summarise FILES...        median and range of each figure over the runs
#
# The schedule, from the program's start: the device prompt with its blinking cursor, "j"
# ("No sound", so no audio thread runs and the idle figures are the host's own), the
# intro, the menu idle, 100 keys 150 ms apart, then an article, an ANSI screen with its
# pulsing prompt, a picture after the gallery's fade, and the dialog of the ANSI speed with its
# blinking cursor, each idle for a
# while; the CPU of each wait is read from /proc.

KeyFrom=18000
KeyTo=34000
GalleryAfter=44000

ticks_of() {
  [ -r "/proc/$1/stat" ] || return 1
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

cpu_figure() {
  awk -v name="$1" -v s="$2" -v t="$3" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "CPU, %s, %% of a core (goal below 1)\t%.2f\n", name, 100 * t / hz / s }'
}

schedule_start_ms=0
at() {  # sleeps until MS after the schedule's start
  local wait=$(($1 - ($(date +%s%N) / 1000000 - schedule_start_ms)))
  if ((wait > 0)); then sleep "$((wait / 1000)).$(printf %03d $((wait % 1000)))"; fi
}

# idle NAME FROM TO: the CPU the program takes between two times of the schedule
idle() {
  local t0 t1
  at "$2"; t0="$(ticks_of "$pid")"
  at "$3"; t1="$(ticks_of "$pid")"
  cpu_figure "$1" "$(awk -v a="$2" -v b="$3" 'BEGIN { print (b - a) / 1000 }')" $((t1 - t0))
}

run_schedule() {
  local send="$1" i
  pid="$2"
  schedule_start_ms="$(($(date +%s%N) / 1000000))"
  idle "device prompt, blinking cursor" 1000 5500
  at 6000; "$send" j
  idle "menu" 13000 17500
  at "$KeyFrom"
  for ((i = 0; i < 50; i++)); do
    "$send" Right; sleep 0.15
    "$send" Left; sleep 0.15
  done
  at 34500; "$send" Right
  at 34800; "$send" Enter
  idle "article" 36000 39000
  at 39000; "$send" Esc
  at 39500; "$send" Right
  at 40000; "$send" Enter
  idle "ANSI screen, pulsing prompt" 42500 45500
  at 45500; "$send" x
  at 46000; "$send" Right
  at 46300; "$send" Down
  at 46600; "$send" Down
  at 47000; "$send" Enter
  idle "picture" 49000 52000
  at 52000; "$send" x
  at 52500; "$send" Right
  at 52800; "$send" Down
  at 53100; "$send" Enter
  idle "ANSI speed dialog, blinking cursor" 54500 57500
  at 57500; "$send" Esc
  at 58000
  awk '$1 == "VmHWM:" { printf "peak resident memory, MiB\t%.1f\n", $2 / 1024 }' "/proc/$pid/status"
}

figures_of() {
  awk -v keyFrom="$KeyFrom" -v keyTo="$KeyTo" -v galleryAfter="$GalleryAfter" -f "$root/bench/host-figures.awk" "$1"
}

summarise() {
  awk -F '\t' -f "$root/bench/host-summary.awk" "$@"
}
