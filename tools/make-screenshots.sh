#!/usr/bin/env bash
# Regenerates every picture README.md and docs/*.md show: starts the real desktop program under
# xvfb-run once per picture (kentra --screenshot FILE WINDOW DESIGN), with fresh settings so the
# windows look as a new user first sees them, and writes docs/images/*.png.
#   tools/make-screenshots.sh [BUILD_DIR]   BUILD_DIR holds bin/kentra; without it ./build is
#                                           built first (tools/build.sh)
# Needs xvfb-run, Xvfb, openbox and ImageMagick's convert (tools/setup-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
else
  tools/build.sh --target kentra >/dev/null
  build=$root/build
fi
kentra=$build/bin/kentra
[ -x "$kentra" ] || { echo "no $kentra" >&2; exit 1; }
out=$root/docs/images
mkdir -p "$out"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8
# The designs folder holds the samples (the file manager shows them), and the capture window,
# which has no camera here, starts minimised so the design windows have the room.
mkdir -p "$XDG_DATA_HOME/kentra/tricot"
cp "$root"/examples/*.trc "$XDG_DATA_HOME/kentra/tricot/"
printf '[Capture]\nVisible=0\n' >"$XDG_DATA_HOME/kentra/Main.ini"

failed=0
# shot NAME WINDOW DESIGN [WIDTH [KEEP]]: the picture, scaled down to WIDTH pixels when it is
# wider (the guide is read in a help window and on web pages about 1000 pixels wide). KEEP=T,B
# keeps only the top T and the bottom B rows (a chart of few courses sits at the bottom of a tall
# window); KEEP=right:W only the right W columns (the lapping starts at the right edge).
shot() {
  local name=$1 window=$2 design=$3 width=${4:-960} keep=${5:-}
  local raw=$scratch/$name.png
  rm -f "$raw"
  if ! xvfb-run -a -s "-screen 0 1600x1000x24" "$kentra" --screenshot "$raw" "$window" "$design" \
      >"$scratch/$name.log" 2>&1 || [ ! -s "$raw" ]; then
    echo "FAILED  $name ($window): see below" >&2
    cat "$scratch/$name.log" >&2
    failed=1
    return
  fi
  if [ "${keep%%:*}" = right ]; then
    convert "$raw" -gravity east -crop "${keep#right:}x+0+0" +repage "$raw"
  elif [ -n "$keep" ]; then
    local top=${keep%,*} bottom=${keep#*,}
    convert "$raw" \( -clone 0 -crop "x${top}+0+0" +repage \) \( -clone 0 -gravity south -crop "x${bottom}+0+0" +repage \) \
      -delete 0 -append "$raw"
  fi
  # 256 colours keep the files small; the colour windows keep every colour exact.
  case $name in
    palette | colour-*) convert "$raw" -resize "${width}x>" -strip "$out/$name.png" ;;
    *) convert "$raw" -resize "${width}x>" -strip +dither -colors 256 -define png:compression-level=9 \
         "PNG8:$out/$name.png" ;;
  esac
  echo "wrote   docs/images/$name.png ($(identify -format '%wx%h' "$out/$name.png"))"
}

ex=$root/examples
shot main              simulation-zoom "$ex/six_bar.trc" 1000
shot chart             design         "$ex/locknit.trc" 960 210,140
shot chart-gb          design-gb      "$ex/satin_3bar.trc" 960 210,180
shot chart-repeat      design-repeat  "$ex/six_bar.trc"
shot design-view       design-view    "$ex/six_bar.trc" 960 right:520
shot editor-mode1      editor1        "$ex/locknit.trc" 600
shot editor-mode2      editor2        "$ex/locknit.trc" 600
shot editor-mode3      editor3        "$ex/el_repeat.trc" 600
shot input-mode3       input          "$ex/el_repeat.trc" 600
shot guidebar-threading guidebar      "$ex/six_bar.trc" 800
shot guidebar-runin    guidebar-course "$ex/locknit.trc" 800
shot treatment         treatment      "$ex/powernet.trc" 800
shot simulation        simulation     "$ex/locknit.trc"
shot simulation-zoom   simulation-zoom "$ex/satin_3bar.trc"
shot simulation-adv    simulation-adv "$ex/locknit.trc" 600
shot viewer            viewer         "$ex/powernet.trc"
shot yarn-list         yarnlist       "$ex/locknit.trc"
shot yarn-maker        yarnmaker      "$ex/yarn_picture.trc"
shot composition       composition    "$ex/locknit.trc" 800
shot property          property       "$ex/locknit.trc" 800
shot cost              cost           "$ex/locknit.trc" 800
shot palette           palette        "$ex/locknit.trc" 700
shot colour-library    colorlibrary   "$ex/locknit.trc" 800
shot colour-nearest    nearest        "$ex/locknit.trc" 600
shot file-manager      filemanager    "$ex/locknit.trc"
shot print             print          "$ex/locknit.trc" 700
shot capture           capture        "$ex/locknit.trc"
shot design-check      check          "$ex/satin_3bar.trc" 800
shot environment       environment    "$ex/locknit.trc" 600
shot help              help           "$ex/locknit.trc" 800

# The 3D view on a 1280 x 800 screen under a window manager, as a user of a small laptop sees it
# (drawn by Mesa's software renderer).
wm_shot() {
  local name=$1 window=$2 design=$3 width=${4:-960}
  local raw=$scratch/$name.png log=$scratch/$name.log
  rm -f "$raw"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>"$log" &
  local xvfb=$!
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  local display=":$(head -1 "$scratch/display")"
  : >"$scratch/display"
  DISPLAY=$display openbox --sm-disable >>"$log" 2>&1 &
  local wm=$!
  sleep 1
  if ! DISPLAY=$display QT_QPA_PLATFORM=xcb "$kentra" --screenshot "$raw" "$window" "$design" >>"$log" 2>&1 ||
      [ ! -s "$raw" ]; then
    echo "FAILED  $name ($window): see below" >&2
    cat "$log" >&2
    failed=1
  else
    convert "$raw" -resize "${width}x>" -strip +dither -colors 256 -define png:compression-level=9 \
      "PNG8:$out/$name.png"
    echo "wrote   docs/images/$name.png ($(identify -format '%wx%h' "$out/$name.png"))"
  fi
  kill "$wm" "$xvfb" 2>/dev/null || true
  wait "$wm" "$xvfb" 2>/dev/null || true
}
wm_shot 3d-locknit         fabric3d       "$ex/locknit.trc"
wm_shot 3d-sharkskin       fabric3d       "$ex/sharkskin.trc"
wm_shot 3d-satin           fabric3d       "$ex/satin_3bar.trc"
wm_shot 3d-powernet-face   fabric3d       "$ex/powernet.trc"
wm_shot 3d-powernet-back   fabric3d-back  "$ex/powernet.trc"
wm_shot 3d-yarn-picture    fabric3d       "$ex/yarn_picture.trc"
wm_shot 3d-close-up        fabric3d-close "$ex/locknit.trc"

# Every picture the documents name must exist.
missing=0
for ref in $(grep -oh 'images/[A-Za-z0-9_.-]*\.png' README.md docs/*.md | sort -u); do
  [ -f "docs/$ref" ] || { echo "MISSING docs/$ref (named in the documents)" >&2; missing=1; }
done
[ $failed = 0 ] && [ $missing = 0 ] && echo "all pictures written"
exit $((failed | missing))
