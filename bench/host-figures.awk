# The figures of a real host's run, from its event trace ("<ms> <event> ..."), for the
# scripts that drive the window and the terminal host through the same schedule of keys:
# the device prompt until 6 s, the intro, the menu idle until 22.5 s, 20 keys 300 ms apart,
# the VGA box at 29 s, its first picture at 30 s, a key at 32 s, Quit.
#
# A fade starts at the program's mode set (intro) or palette read (gallery), makes one DAC
# step at each retrace and ends with its last step; each step is shown at the retrace after
# it, so the frames shown are counted until one frame after the end. A key's latency runs
# from the moment the host hands it to the program to the next frame shown.
#   awk -f bench/host-figures.awk TRACE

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
  }
