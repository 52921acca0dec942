# Gathers the "NAME<TAB>VALUE" lines of several runs (bench/host-figures.awk and the CPU
# readings) into one line a figure: its median, its range and how many values it has.
#   awk -F '\t' -f bench/host-summary.awk FIGURES...

  function sort(a, n,   i, j, v) {
    for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
  }
  !($1 in count) { order[++names] = $1 }
  { values[$1, ++count[$1]] = $2 + 0 }
  END {
    for (f = 1; f <= names; f++) {
      name = order[f]; n = count[name]
      for (i = 1; i <= n; i++) v[i] = values[name, i]
      sort(v, n)
      median = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "%-62s median %8.2f   range %8.2f – %-8.2f (%d values)\n", name, median, v[1], v[n], n
    }
  }
