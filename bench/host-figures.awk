# The figures of one real host's run, from its event trace ("<ms> <event> ..."), for the
# scripts that drive the window and the terminal host through the schedule of
# bench/host-common.sh. One figure a line, "NAME<TAB>VALUE", for bench/host-summary.awk to
# gather over the runs.
#
# A fade starts at the program's mode set (intro) or the gallery's palette read, makes one
# DAC step at each retrace and ends with its last step; each step is shown at the retrace
# after it, so the frames shown are counted until one frame after the end. A key's latency
# runs from the moment the host hands it to the program to the next frame shown.
#   awk -v keyFrom=MS -v keyTo=MS -v galleryAfter=MS -f bench/host-figures.awk TRACE

  function fade(name, start, stop,   i, n, first, last, widest, off, d) {
    first = 0
    for (i = 1; i <= dacs; i++) if (dac[i] > start && !first) first = dac[i]
    n = 0; widest = 0; off = 0
    for (i = 1; i <= count; i++) {
      if (time[i] <= start || time[i] > stop + 15) continue
      if (n > 0 && last >= first) {  # between the frames of the steps, not from the mode set's
        d = time[i] - last
        if (d > widest) widest = d
        d = d - 1000 / 70.086; if (d < 0) d = -d
        if (d > off) off = d
      }
      last = time[i]; n++
    }
    printf "%s: mode set or palette read to last step, ms\t%d\n", name, stop - start
    printf "%s: first step to last, ms\t%d\n", name, stop - first
    printf "%s: frames shown\t%d\n", name, n
    printf "%s: widest gap between frames, ms\t%d\n", name, widest
    printf "%s: farthest a gap is from 14.27 ms, ms\t%.1f\n", name, off
  }
  { t = $1 + 0 }
  $2 == "present" { time[++count] = t; next }
  $2 == "dac" { dac[++dacs] = t; lastDac = t }
  $2 == "mode" && $3 == "13" && !introStart { introStart = t }
  $2 == "delay" && $3 == "1500" && !introStop { introStop = lastDac }
  $2 == "close" && $3 == "ZARPH.002" && t > galleryAfter && !galleryStart { galleryStart = t }
  $2 == "key" && galleryStart && !galleryStop { galleryStop = lastDac }
  $2 == "key" && t >= keyFrom && t < keyTo { key[++keys] = t }
  END {
    fade("intro fade-in, 100 steps", introStart, introStop)
    fade("gallery fade-in, 25 steps", galleryStart, galleryStop)
    j = 1
    for (k = 1; k <= keys; k++) {
      while (j <= count && time[j] < key[k]) j++
      printf "key to frame shown, ms\t%d\n", (j <= count ? time[j] - key[k] : 99999)
    }
  }
