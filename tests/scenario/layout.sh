# The simulation and capture windows: a reopened design's picture fills the picture box (tiled,
# no gray strip), hiding the capture window leaves no empty block, Reset Window Layout brings the
# first layout back, and without a camera a picture comes in by the Load Picture button.
start_program "$XDG_DATA_HOME/kentra/tricot/locknit.trc"
sleep 1
expect_same_size "stored picture" SimulationForm/Image SimulationForm/pnPicture
shot opened

keys alt+w c
sleep 1
expect_same_size "picture with the capture window hidden" SimulationForm/Image SimulationForm/pnPicture
if shown SimulationForm/pnInfo && ! shown SimulationForm/lbInfoName; then
  fail "an empty information panel is shown"
fi
shot capture-hidden

keys alt+w l
widget CaptureForm/sbLoadPicture >/dev/null
expect_same_size "picture after the layout reset" SimulationForm/Image SimulationForm/pnPicture
shot layout-reset

# Capture without a camera: the menu on the empty picture area, then Load Picture.
read -r x y w h _ < <(widget CaptureForm/ImageScrollBox)
xdotool mousemove --sync $((x + w / 2)) $((y + h / 2)) click 3
widget ImagePopupMenu/@client 5 >/dev/null
keys Escape
click CaptureForm/sbLoadPicture
chooser=$(window '^Load Image$')
typed "$ROOT/tests/data/lapping/chart_three_bars_x1.bmp"
keys Return
gone "$chooser"
sleep 0.5
read -r x y w h _ < <(widget CaptureForm/Image)
((w > 0 && h > 0)) || fail "no picture after Load Picture"
expect_enabled CaptureForm/comboObjectType
expect_enabled CaptureForm/sbGrid
click CaptureForm/sbGrid
expect_enabled CaptureForm/sbAutoFit
expect_enabled CaptureForm/sbPath
shot capture-picture
finish
