#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian (no errors allowed; the warnings that remain
# are explained in packaging/debian/cpack.cmake), unpacks it into a temporary root and runs the
# unpacked kentra-cli on a sample design. Prints the package's path last.
# Usage: tools/check-deb.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
fail() {
  echo "check-deb: $*" >&2
  exit 1
}
[ -f "$build/CPackConfig.cmake" ] || tools/build.sh --target kentra kentra-cli >/dev/null
# Only what the package holds, then CPack (the same as `cmake --build build --target package`
# without building the tests and benchmarks first).
cmake --build "$build" -j "$(nproc)" --target kentra kentra-cli kentra_data kentra_docs kentra_deb_files
rm -f "$build"/kentra_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || {
  cat "$build/cpack.log" >&2
  fail "cpack failed"
}
deb=$(ls "$build"/kentra_*.deb)
[ "$(echo "$deb" | wc -l)" = 1 ] || fail "expected one package, found: $deb"

echo "== lintian $(basename "$deb")"
lintian --fail-on error --info "$deb" || fail "lintian reports errors"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/kentra usr/bin/kentra-cli usr/share/kentra/English.tdw usr/share/doc/kentra/copyright \
  usr/share/applications/com.brisel.Kentra.desktop usr/share/metainfo/com.brisel.Kentra.metainfo.xml \
  usr/share/mime/packages/com.brisel.Kentra.xml usr/share/thumbnailers/kentra.thumbnailer; do
  [ -e "$work/root/$f" ] || fail "not in the package: $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* ]] || fail "the dependencies were not found from the libraries: $depends"

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
cli="$work/root/usr/bin/kentra-cli"
"$cli" --version | grep -qx "kentra-cli [0-9.]*" || fail "kentra-cli --version"
"$cli" thumbnail examples/six_bar.trc "$work/thumb.png" --size 64 || fail "the unpacked kentra-cli failed"
[ "$(head -c 8 "$work/thumb.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the thumbnail is not a PNG"
echo "check-deb: ok"
echo "$deb"
