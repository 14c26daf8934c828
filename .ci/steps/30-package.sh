#!/usr/bin/env bash
# Packaging: builds a Release tree of its own, makes the Debian package with cpack, runs
# lintian on it (any error or warning fails), unpacks it into a temporary root and checks
# what a user gets: the unpacked velprep writes examples/hello.out byte for byte, every
# program has its manual page, which renders without warnings, the copyright file and
# the changelog are where Debian looks for them, every relative link of the installed
# guide leads to an installed file, and the guide and the manual pages send bug reports
# to the project's issue tracker. `cmake --install --prefix` is checked the same way.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/install-missing.sh

need=()
command -v dpkg-deb >/dev/null || need+=(dpkg)
command -v man >/dev/null || need+=(man-db)
command -v groff >/dev/null || need+=(groff-base)
command -v lintian >/dev/null || need+=(lintian)
install_missing "${need[@]}"

build=build-package-ci
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELPREP_BUILD_TESTS=OFF -DVELPREP_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { echo "package: cpack failed:"; cat "$build/cpack.log"; exit 1; }

version=$(sed -n 's/^project(velprep VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb="$build/velprep_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "package: $deb was not written; the build folder holds:"; ls "$build"; exit 1; }
echo "package: $(basename "$deb"), $(wc -c <"$deb") bytes"
for field in Package Version Architecture Maintainer Section Depends Description; do
  value=$(dpkg-deb -f "$deb" "$field")
  [ -n "$value" ] || { echo "package: control field $field is empty"; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Section)" = devel ] || { echo "package: section is not devel"; exit 1; }

# Info tags are allowed; HACKING.md lists the ones the package has and why.
lintian_status=0
lintian --fail-on error,warning --display-info "$deb" >"$build/lintian.log" 2>&1 || lintian_status=$?
sed 's/^/lintian: /' "$build/lintian.log"
[ "$lintian_status" -eq 0 ] || { echo "package: lintian reports errors or warnings (status $lintian_status)"; exit 1; }

# The version is set in project(VERSION); the guide and the manual pages show it too and
# must not fall behind.
stale=$(grep -ohE 'velprep [0-9]+\.[0-9]+\.[0-9]+' README.md docs/*.md man/*.1 | grep -vxF "velprep $version" || true)
[ -z "$stale" ] || { echo "package: the guide or a manual page shows another version than $version:"; echo "$stale"; exit 1; }

# Bug reports go to the project's issue tracker; the README and every manual page say so.
for file in README.md man/*.1; do
  grep -qF "velprep project's issue tracker" "$file" || { echo "package: $file does not say where bugs are reported"; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Runs the installed velprep on hello.bas in a scratch folder and compares its output
# file, console and exit status with what the project ships.
check_tree() {
  local what=$1 bindir=$2 mandir=$3 docdir=$4
  local work="$root/run-$what"
  mkdir -p "$work"
  local status=0
  "$bindir/velprep" examples/hello.bas "$work/hello.out" >"$work/console" || status=$?
  [ "$status" -eq 0 ] || { echo "$what: velprep ended with status $status"; cat "$work/console"; exit 1; }
  cmp examples/hello.out "$work/hello.out" || { echo "$what: hello.out differs from examples/hello.out"; exit 1; }
  printf 'Reading File...\nWriting Output File...\nTotal Errors:  0\n' | cmp - "$work/console" ||
    { echo "$what: unexpected console:"; cat "$work/console"; exit 1; }

  "$bindir/velprep" examples/hello.bas "$work/hello.e" -E >/dev/null
  "$bindir/velprep-unscramble" "$work/hello.e" "$work/hello.back"
  cmp examples/hello.out "$work/hello.back" || { echo "$what: velprep-unscramble did not give hello.out back"; exit 1; }

  # The map of hello.bas leads its first statement back to the source.
  "$bindir/velprep" examples/hello.bas "$work/hello.out" "--map=$work/hello.map" >/dev/null
  "$bindir/velprep-where" "$work/hello.map" 100 | grep -q '^examples/hello.bas:[0-9]*: ' ||
    { echo "$what: velprep-where did not lead line 100 back to hello.bas"; exit 1; }

  # Every installed program has its manual page, with the sections every page has.
  local program page
  for program in "$bindir"/*; do
    page=$(basename "$program")
    local file="$mandir/$page.1.gz"
    [ -f "$file" ] || { echo "$what: manual page $page.1.gz is missing"; exit 1; }
    gzip -dc "$file" | cmp - "man/$page.1" || { echo "$what: $page.1.gz is not man/$page.1"; exit 1; }
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$work/$page.txt") || true
    [ -z "$warnings" ] || { echo "$what: man $page.1 warns:"; echo "$warnings"; exit 1; }
    for section in NAME "EXIT STATUS" AUTHOR "REPORTING BUGS" COPYRIGHT; do
      grep -qx "$section" "$work/$page.txt" || { echo "$what: man $page.1 has no section $section"; exit 1; }
    done
  done
  for doc in README.md docs/language.md docs/diagnostics.md docs/editors.md docs/scrambled-format.md; do
    cmp "$doc" "$docdir/$doc" || { echo "$what: $doc is missing or differs in $docdir"; exit 1; }
  done
  # A relative link of the installed guide (to a file, an anchor left aside) must lead to
  # an installed file; a file that stays in the sources is named in plain text.
  local page target
  while IFS= read -r page; do
    while IFS= read -r target; do
      [ -e "$(dirname "$page")/$target" ] ||
        { echo "$what: ${page#"$docdir"/} links to $target, which is not installed"; exit 1; }
    done < <(grep -oE '\]\([^)#[:space:]]+' "$page" | sed 's/^](//' | grep -vE '^[a-z]+:' || true)
  done < <(find "$docdir" -name '*.md')
  cmp debian/copyright "$docdir/copyright" || { echo "$what: copyright is missing or differs in $docdir"; exit 1; }
  gzip -dc "$docdir/changelog.gz" >"$work/changelog" || { echo "$what: changelog.gz is missing in $docdir"; exit 1; }
  local top
  top=$(head -n 1 "$work/changelog")
  [ "$top" = "velprep ($version) unstable; urgency=medium" ] ||
    { echo "$what: the changelog does not start with version $version: $top"; exit 1; }
  grep -qx "## $version (.*)" CHANGELOG.md || { echo "$what: CHANGELOG.md has no heading for $version"; exit 1; }
  echo "$what: hello.out byte for byte, scrambled round trip, a manual page for each of $(ls "$bindir" | wc -l) programs, guide, copyright and changelog present"
}

dpkg-deb -x "$deb" "$root/deb"
check_tree package "$root/deb/usr/bin" "$root/deb/usr/share/man/man1" "$root/deb/usr/share/doc/velprep"

cmake --install "$build" --prefix "$root/prefix" >/dev/null
check_tree install "$root/prefix/bin" "$root/prefix/share/man/man1" "$root/prefix/share/doc/velprep"
