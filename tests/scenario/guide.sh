# The first chapter of the user guide, step by step as it is written, to a saved design: every
# button and field the guide names is reached where the windows open, without moving a window.
start_program

# Step 1: a new design with two courses.
keys ctrl+n
question=$(maybe_window '^Kentra$' 3)
if [ -n "$question" ]; then
  activate "$question"
  keys n
  gone "$question"
fi
enter_in Main/edCourse 2

# Step 2: the back bar as text, Mode 2.
click Main/sbL1
click DesignForm/sbViewtext
editor=$(window '^Editor$|^Text')
expect_on_screen "text editor" "$editor"
expect_clear_of_panel "text editor" "$editor"
click EditorForm/pcEditor/tab1
enter_in EditorForm/edHorzData1 "10 12"

# Step 3: the front bar on the chart, course by course.
click Main/sbL2
enter_in DesignForm/edY 1
typed 2; keys Return
typed 3; keys Return
typed 1; keys Return
typed 0; keys Return
shot chart

# Step 4: yarns and colours.
keys alt+w y
yarns=$(window '^Yarn List$')
expect_on_screen "yarn list" "$yarns"
expect_clear_of_panel "yarn list" "$yarns"
click YarnListForm/YarnListStringGrid/0,0
typed "Nylon 40 white"; keys Return
typed "Nylon 40 blue"; keys Return
click YarnListForm/YarnListStringGrid/1,5
palette=$(window '^Palette$')
expect_on_screen "palette" "$palette"
expect_above "palette over the yarn list" "$palette" "$yarns"
keys Return
gone "$palette"

# Step 5: threading with the In/Out button of the command panel.
click Main/sbGuideBar
guidebar=$(window '^GuideBar Setting$')
expect_on_screen "guide bar window" "$guidebar"
expect_clear_of_panel "guide bar window" "$guidebar"
click GuideBar_F/sgThreading/0,3
typed B; keys Return
click GuideBar_F/pcGuideBar/tab1
click GuideBar_F/btFormula
click GuideBar_F/btDefault
click Main/sbL1
click GuideBar_F/btFormula
click GuideBar_F/btDefault
shot guidebar

# Step 6: the simulation window's own Simulation button.
click SimulationForm/sbSimulation
sleep 2
shot simulation

# Step 7: composition and property sheet.
keys alt+p c
composition=$(window '^Composition')
expect_on_screen "composition window" "$composition"
keys Escape
keys alt+p p
property=$(window '^Property')
expect_on_screen "property sheet" "$property"
keys Escape

# Step 8: Save As in the file manager, and the question to simulate again.
keys ctrl+shift+s
files=$(window '^File Manager$')
expect_on_screen "file manager" "$files"
expect_over "file manager" "$files" "$main"
enter_in FileManagerForm/Edit4 my_locknit
again=$(window '^Kentra$')
expect_over "question before saving" "$again" "$main"
keys Return
gone "$again"
saved="$XDG_DATA_HOME/kentra/tricot/my_locknit.trc"
for _ in $(seq 50); do [ -s "$saved" ] && break; sleep 0.2; done
[ -s "$saved" ] || fail "my_locknit.trc was not saved"
shot saved
finish
