#!/usr/bin/env bash
# Measures what `zarph-issue extract` costs a screen picture, beside Debian's ansilove
# (`ansilove -b 9`, 9-pixel cells as a VGA draws them) on the same 14 ANSI screens of
# tests/corpus/ansi, whole commands timed from this shell, over several runs that interleave
# the two (each run starts with the one the run before ended with):
#   - extract of an issue holding just those screens (ZARPH.ADF records 0-13; no articles, no
#     pictures, a module the player refuses, so no WAV: the intro and the palette are what
#     it writes besides), and of the same issue without its screens, whose difference is the
#     screens' own part;
#   - ansilove, once for each screen file, as it is used;
#   - the bytes of each screen's picture from both.
# Prints the median and the worst of each over the runs, per screen.
#
# usage: bench/extract-screens.sh [RUNS]   (11 runs unless told; after scripts/build;
#        ZARPH_ISSUE=... names another zarph-issue; ansilove from Debian's package ansilove)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${ZARPH_ISSUE:-$root/build/zarph-issue}"
sample="$root/build/issue"
corpus="$root/tests/corpus/ansi"
runs="${1:-11}"

command -v ansilove >/dev/null || { echo "extract-screens.sh: ansilove is needed (scripts/install-deps test)" >&2; exit 1; }
[ -x "$tool" ] || { echo "extract-screens.sh: no $tool (scripts/build makes it)" >&2; exit 1; }
[ -f "$sample/ZARPH.TTL" ] || { echo "extract-screens.sh: no issue in $sample (scripts/build makes the sample)" >&2; exit 1; }
work="$(mktemp -d /tmp/zarph-bench-XXXXXX)"
trap '[ -n "${ZARPH_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

# The issue: the sample's sources with the corpus as its screens, built, then cut down.
screens=("$corpus"/*)
count=${#screens[@]}
"$tool" extract "$sample" "$work/sources" >/dev/null
grep -v '^ZARPH.ADF ' "$work/sources/catalogue.txt" >"$work/catalogue.txt"
for ((i = 0; i < count; i++)); do
  cp "${screens[i]}" "$work/sources/ansi/corpus$i.ans"
  echo "ZARPH.ADF $i | Screen $i | | ansi/corpus$i.ans" >>"$work/catalogue.txt"
done
mv "$work/catalogue.txt" "$work/sources/catalogue.txt"
"$tool" build "$work/sources" "$work/built" 2>/dev/null
mkdir "$work/screens" "$work/none"
for file in ZARPH.001 ZARPH.002 ZARPH.ADF; do cp "$work/built/$file" "$work/screens/"; done
: >"$work/screens/ZARPH.TDF"
: >"$work/screens/ZARPH.VDF"
printf 'no module' >"$work/screens/ZARPH.003"
cp "$work/screens"/* "$work/none/"
: >"$work/none/ZARPH.ADF"

now_us() { echo "${EPOCHREALTIME/./}"; }
# Appends "NAME<TAB>microseconds" of one whole command to FILE.
timed() {
  local file="$1" name="$2" t0 t1
  shift 2
  t0="$(now_us)"
  "$@" >/dev/null 2>&1
  t1="$(now_us)"
  printf '%s\t%s\n' "$name" "$((t1 - t0))" >>"$file"
}
extract_both() {
  timed "$work/times" extract "$tool" extract "$work/screens" "$work/out-zarph" --force
  timed "$work/times" extract-none "$tool" extract "$work/none" "$work/out-none" --force
}
ansilove_all() {
  local t0 t1 f
  mkdir -p "$work/out-ansilove"
  t0="$(now_us)"
  for f in "${screens[@]}"; do ansilove -b 9 -o "$work/out-ansilove/$(basename "$f").png" "$f" >/dev/null 2>&1; done
  t1="$(now_us)"
  printf 'ansilove\t%s\n' "$((t1 - t0))" >>"$work/times"
}

extract_both  # once before the runs: the files and the programs in the page cache
ansilove_all
: >"$work/times"
for ((run = 1; run <= runs; run++)); do
  if ((run % 2)); then extract_both; ansilove_all; else ansilove_all; extract_both; fi
done

echo "== zarph-issue extract beside ansilove -b 9, $runs runs, $count screens (ms a screen: median, worst)"
awk -F'\t' -v n="$count" '
  { t[$1, ++k[$1]] = $2 / 1000 / n }
  function sorted(name,   i, j, v, m) {
    m = k[name]
    for (i = 1; i <= m; i++) s[i] = t[name, i]
    for (i = 2; i <= m; i++) { v = s[i]; for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v }
    return m
  }
  function report(label, name,   m) {
    m = sorted(name)
    med[name] = m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
    printf "%-58s %7.2f %7.2f\n", label, med[name], s[m]
  }
  END {
    report("extract, the issue of the screens, whole command / " n, "extract")
    report("extract, the same issue without them, / " n, "extract-none")
    report("ansilove, one command a screen", "ansilove")
    for (i = 1; i <= k["extract"]; i++) d[i] = t["extract", i] - t["extract-none", i]
    m = k["extract"]; for (i = 1; i <= m; i++) s[i] = d[i]
    for (i = 2; i <= m; i++) { v = s[i]; for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v }
    printf "%-58s %7.2f %7.2f\n", "extract, the screens own part (the difference, run by run)", \
      m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2, s[m]
    printf "ansilove / extract, medians of the whole commands: %.2f\n", med["ansilove"] / med["extract"]
  }' "$work/times"

echo "== the pictures' bytes (zarph-issue, ansilove)"
larger=0 ours_total=0 theirs_total=0
for ((i = 0; i < count; i++)); do
  ours="$(stat -c %s "$work/out-zarph/ansi/$(printf 'adf%03d' "$i").png")"
  theirs="$(stat -c %s "$work/out-ansilove/$(basename "${screens[i]}").png")"
  ours_total=$((ours_total + ours)) theirs_total=$((theirs_total + theirs))
  mark=""
  if ((ours > theirs)); then mark=" larger"; larger=$((larger + 1)); fi
  printf '%-40s %7d %7d%s\n' "$(basename "${screens[i]}")" "$ours" "$theirs" "$mark"
done
printf '%-40s %7d %7d\n' "all $count" "$ours_total" "$theirs_total"
echo "pictures larger than ansilove's: $larger of $count"
