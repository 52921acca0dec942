#!/usr/bin/env bash
# The Debian package and the installed tree, as a user gets them:
#   - CPack's package holds exactly the files of expected-files.txt, depends on the runtime
#     libraries, and nothing in it names the build or source tree;
#   - unpacked, its zarph and zarph-issue run on its issue, the desktop entry starts the
#     installed program on the installed issue, the icons are PNGs of their sizes, and the
#     manual pages render without a warning and name every option of --help;
#   - `cmake --install --prefix DIR` installs the same files, the desktop entry naming DIR.
#
# usage: package-test.sh BUILD_DIR SOURCE_DIR VERSION [CMAKE CPACK]
set -euo pipefail
build=$1 source=$2 version=$3 cmake=${4:-cmake} cpack=${5:-cpack}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The regular files and links of a tree or a package listing, as ./usr/... paths, sorted.
expected=$(grep -v '^#' "$here/expected-files.txt" | sort)

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; exit 1; }
deb=$(echo "$work"/out/zarph_"$version"_*.deb)
[ -f "$deb" ] || { fail "no package zarph_${version}_ARCH.deb in $work/out"; exit 1; }

listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
if [ "$listed" != "$expected" ]; then
  fail "the package's files differ from expected-files.txt (< package, > expected):"
  diff <(echo "$listed") <(echo "$expected") >&2 || true
fi

[ "$(dpkg-deb -f "$deb" Package)" = zarph ] || fail "Package is not zarph"
[ "$(dpkg-deb -f "$deb" Section)" = text ] || fail "Section is not text"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libopenmpt libpng libtermkey libvorbisenc libc6; do
  [[ ", $depends" == *", $library"* ]] || fail "Depends names no $library package: $depends"
done

# lintian, when it is installed: no error, no warning, no informational tag. The hardening
# tags tell how the programs were compiled and linked, and ./package's build uses Debian's
# hardening flags; this package comes from the build tree the suite runs in, so they count only
# when that tree was configured with those flags too.
if command -v lintian >/dev/null; then
  suppressed=()
  flags=$(grep -E '^CMAKE_(CXX_FLAGS|EXE_LINKER_FLAGS):' "$build/CMakeCache.txt" || true)
  if [[ "$flags" != *_FORTIFY_SOURCE* || "$flags" != *-z,now* ]]; then
    suppressed=(--suppress-tags hardening-no-fortify-functions,hardening-no-bindnow,hardening-no-relro,hardening-no-pie)
    echo "lintian: the hardening tags are left to ./package: $build is not built with the hardening flags"
  fi
  if ! tags=$(lintian --fail-on error,warning,info --display-info "${suppressed[@]}" "$deb" 2>/dev/null); then
    fail "lintian finds fault with the package:"
    echo "$tags" >&2
  fi
fi

root="$work/root"
dpkg -x "$deb" "$root"
if grep -rlF "$source" "$root" >&2; then fail "the files above name the source or build tree $source"; fi

out=$("$root/usr/bin/zarph" --version) || fail "zarph --version failed"
[ "$out" = "zarph $version" ] || fail "zarph --version printed \"$out\""
out=$("$root/usr/bin/zarph-issue" --version) || fail "zarph-issue --version failed"
[ "$out" = "zarph-issue $version" ] || fail "zarph-issue --version printed \"$out\""
issue="$root/usr/share/zarph/issue2"
"$root/usr/bin/zarph-issue" check "$issue" >"$work/check.txt" 2>&1 ||
  { cat "$work/check.txt" >&2; fail "zarph-issue check found faults in the installed issue"; }
# No sound, the intro, then Left to the Quit menu and Enter: the quit sequence ends with 0.
SDL_AUDIODRIVER=dummy "$root/usr/bin/zarph" --headless --data "$issue" --keys "j +6000 <Left> <Enter> +10000" \
  >/dev/null 2>"$work/run.txt" || { cat "$work/run.txt" >&2; fail "the installed zarph did not tour its issue to the end"; }

first=$(gzip -dc "$root/usr/share/doc/zarph/changelog.gz" | head -n 1)
[[ "$first" == "zarph ($version) "* ]] || fail "the changelog's first entry is \"$first\", not version $version"

desktop="$root/usr/share/applications/zarph.desktop"
grep -qx 'Exec=/usr/bin/zarph --window --data /usr/share/zarph/issue2' "$desktop" ||
  fail "the desktop entry does not start /usr/bin/zarph on /usr/share/zarph/issue2: $(grep Exec "$desktop")"
grep -qx 'Icon=zarph' "$desktop" || fail "the desktop entry names no icon zarph"

for size in 48 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/zarph.png"
  # The PNG signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
  header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
  printf -v want '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size"
  [ "$header" = "$want" ] || fail "$icon is not a $size x $size PNG"
done

for page in man1/zarph.1 man1/zarph-issue.1; do
  program=$(basename "${page%.*}")
  gzip -dc "$root/usr/share/man/$page.gz" >"$work/page"
  warnings=$(groff -man -Tutf8 -ww -z "$work/page" 2>&1)
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  text=$(groff -man -Tutf8 -P-cbou "$work/page" 2>/dev/null)
  for option in $("$root/usr/bin/$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    [[ "$text" == *"$option"* ]] || fail "$page does not describe $option"
  done
  grep -q '@PROJECT_VERSION@' "$work/page" && fail "$page still holds the version placeholder"
  grep -qF "$version" "$work/page" || fail "$page does not give the version $version"
done

prefix="$work/prefix dir"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./|./usr/|' | sort)
if [ "$installed" != "$expected" ]; then
  fail "cmake --install put other files than expected-files.txt (< installed, > expected):"
  diff <(echo "$installed") <(echo "$expected") >&2 || true
fi
grep -qxF "Exec=\"$prefix/bin/zarph\" --window --data \"$prefix/share/zarph/issue2\"" \
  "$prefix/share/applications/zarph.desktop" ||
  fail "the installed desktop entry does not name $prefix: $(grep Exec "$prefix/share/applications/zarph.desktop")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "the package and the installed tree are as expected"
