#!/usr/bin/env bash
# Installs a built tree into a fresh prefix and checks it as a desktop session sees it: the files,
# the validators of the desktop entry and the AppStream data, the design file type, the
# thumbnailer and the installed programs finding their data.
# Usage: tools/check-install.sh BUILD_DIR DESIGN.trc
set -euo pipefail
build=$(cd "$1" && pwd)
design=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
id=com.brisel.Kentra
fail() {
  echo "check-install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

for f in bin/kentra bin/kentra-cli share/kentra/English.tdw share/kentra/color/Standard.cvc \
  share/kentra/Upload share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/mime/packages/$id.xml share/mime/mime.cache share/thumbnailers/kentra.thumbnailer \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/16x16/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png share/icons/hicolor/scalable/mimetypes/application-x-kentra-design.svg \
  share/icons/hicolor/48x48/mimetypes/application-x-kentra-design.png \
  share/doc/kentra/user-guide.md share/doc/kentra/cli.md; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

# Help opens the guide from there: every picture it names must be installed beside it.
for ref in $(grep -o 'images/[A-Za-z0-9_.-]*\.png' "$prefix/share/doc/kentra/user-guide.md" | sort -u); do
  [ -f "$prefix/share/doc/kentra/$ref" ] || fail "the user guide's picture is not installed: $ref"
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate failed"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 || {
  cat "$work/appstream.log" >&2
  fail "appstreamcli validate failed"
}

# A clean session: only the prefix's data, an empty home, no display.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_DIRS="$prefix/share"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME"
cp "$design" "$work/design.trc"
cp "$design" "$work/DESIGN.TRC"

# xdg-mime asks the desktop's own lookup (here the one GNOME uses); without a desktop it would
# fall back to file(1), which knows no desktop file types.
for f in "$work/design.trc" "$work/DESIGN.TRC"; do
  type=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$f")
  [ "$type" = application/x-kentra-design ] || fail "xdg-mime query filetype $(basename "$f") gave '$type'"
done
gio info -a standard::icon "$work/design.trc" | grep -q application-x-kentra-design ||
  fail "the design file type has no icon of its own"
default=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default application/x-kentra-design)
[ "$default" = "$id.desktop" ] || fail "designs open with '$default', not $id.desktop"

# The thumbnailer's own command line, as a file manager fills it in.
exec_line=$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/kentra.thumbnailer")
cmd=${exec_line//%i/$work/design.trc}
cmd=${cmd//%o/$work/thumb.png}
cmd=${cmd//%s/128}
PATH="$prefix/bin:$PATH" timeout 10 $cmd || fail "thumbnailer failed: $cmd"
[ "$(head -c 8 "$work/thumb.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the thumbnail is not a PNG"
size=$(od -An -tu1 -j16 -N8 "$work/thumb.png" | awk '{ w = $3 * 256 + $4; h = $7 * 256 + $8; print (w > h ? w : h) }')
[ "$size" = 128 ] || fail "the thumbnail's longer side is $size, not 128"

# The installed programs find the installed data from their own folder and seed the user's
# program folder from it.
"$prefix/bin/kentra-cli" chart "$work/design.trc" -o "$work/chart.png" || fail "the installed kentra-cli failed"
[ -f "$XDG_DATA_HOME/kentra/English.tdw" ] || fail "the user's program folder was not seeded from the installed data"
echo "check-install: ok"
