#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program from another
# working folder: it must find its content relative to itself, not through the source or build
# tree. A copy of the program with no content near it must say where it looked.
set -euo pipefail
cmake=$1
build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefix="$dir/prefix"
"$cmake" --install "$build" --prefix "$prefix" > "$dir/install.log"
fail() { echo "install: $*" >&2; exit 1; }
for f in bin/stackrunner share/stackrunner/scenes.json share/applications/stackrunner.desktop \
         share/icons/hicolor/48x48/apps/stackrunner.png share/icons/hicolor/192x192/apps/stackrunner.png \
         share/icons/hicolor/256x256/apps/stackrunner.png share/man/man6/stackrunner.6; do
  [ -s "$prefix/$f" ] || fail "$f was not installed"
done
grep -q '^\.TH STACKRUNNER 6' "$prefix/share/man/man6/stackrunner.6" || fail "the manual page has no section 6 title"
grep -q '^\.B \\-\\-fullscreen' "$prefix/share/man/man6/stackrunner.6" || fail "the manual page lacks the options of --help"
grep -q '^Exec=stackrunner$' "$prefix/share/applications/stackrunner.desktop" || fail "the menu entry does not start stackrunner"
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$prefix/share/applications/stackrunner.desktop"; fi

mkdir "$dir/elsewhere"
cd "$dir/elsewhere"
"$prefix/bin/stackrunner" --headless --frames 3 --data-dir "$dir/data" --report "$dir/report.json" \
  || fail "the installed program did not run"
tr -d ' \n' < "$dir/report.json" | grep -q '"frames":3' || fail "no report of 3 frames: $(cat "$dir/report.json")"
"$prefix/bin/stackrunner" validate > /dev/null || fail "the installed content does not validate"

# Without content beside it, under it or in the install prefix, the message names every place.
if [ ! -e /usr/local/share/stackrunner/scenes.json ]; then
  mkdir -p "$dir/lone/bin"
  cp "$prefix/bin/stackrunner" "$dir/lone/bin/"
  set +e
  out=$("$dir/lone/bin/stackrunner" --headless --frames 1 --data-dir "$dir/data" 2>&1)
  rc=$?
  set -e
  [ "$rc" = 2 ] || fail "a program without content exited with $rc, not 2: $out"
  for place in "$dir/lone/bin/content" "$dir/lone/share/stackrunner" "--content DIR"; do
    case "$out" in *"$place"*) ;; *) fail "the message does not name '$place': $out" ;; esac
  done
fi
echo "installed and ran from $prefix"
