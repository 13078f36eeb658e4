# Where the windows land: every window and dialog opens on the screen with its title bar
# reachable, over the window it belongs to, above it but not above other programs, and clear of
# the command panel's buttons; the palette opened from the yarn list comes up visible on top.
start_program
expect_on_screen "main window" "$main"
shot main

# The yarn list, and the palette from yarn A's colour cell.
keys alt+w y
yarns=$(window '^Yarn List$')
expect_on_screen "yarn list" "$yarns"
expect_clear_of_panel "yarn list" "$yarns"
click YarnListForm/YarnListStringGrid/0,5
palette=$(window '^Palette$')
expect_on_screen "palette" "$palette"
expect_above "palette over the yarn list" "$palette" "$yarns"
shot palette
click PaletteForm/sbLibrary
sleep 0.5
expect_on_screen "palette with its library panel" "$palette"
shot palette-library
library=$(window '^Color Library')
expect_apart "colour library beside the palette" "$library" "$palette"
# The library window first (Escape on it), then O K on the palette.
activate "$library"
keys Escape
gone "$library"
if shown PaletteForm/BitBtnOK; then
  activate "$palette"
  click PaletteForm/BitBtnOK
fi
gone "$palette"

# The guide bar window and the question before New, over the main window.
keys alt+w i
guidebar=$(window '^GuideBar Setting$')
expect_on_screen "guide bar window" "$guidebar"
expect_clear_of_panel "guide bar window" "$guidebar"
expect_above "guide bar window over the main window" "$guidebar" "$main"
activate "$main"
keys ctrl+n
question=$(window '^Kentra$')
expect_on_screen "question before New" "$question"
expect_over "question before New" "$question" "$main"
shot question
activate "$question"
keys Escape
gone "$question"

# The Yarn Maker (835 pixels tall) and the design view.
keys alt+w m
maker=$(window '^Yarn Design$')
expect_on_screen "Yarn Maker" "$maker"
shot yarn-maker
keys alt+w m
gone "$maker"
# The 3D view from its command button: on the screen and clear of the panel's buttons; the
# button puts it away again.
activate "$main"
click Main/sbFabric3D
view3d=$(window '^3D View$')
expect_on_screen "3D view" "$view3d"
expect_clear_of_panel "3D view" "$view3d"
shot 3d-view
click Main/sbFabric3D
gone "$view3d"
# The tool windows put away (In/Out and Yarn toggle them), then the design window's Large View.
keys alt+w i
gone "$guidebar"
keys alt+w y
gone "$yarns"
click DesignForm/sbEnlarge
view=$(window '^Design View$')
expect_on_screen "design view" "$view"
shot design-view

finish
