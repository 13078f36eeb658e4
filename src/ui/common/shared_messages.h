#pragma once
// "Message" entries of the start-up, file and capture windows.

namespace kentra::ui {

enum SharedMessage : int {
    kAboutTitleMessage = 190,
    kTricotDesignMessage = 191,
    kTricotFilterMessage = 192, // "description|mask" of the file manager's file type
    kDiskSpaceMessage = 193,    // %1 free, %2 total megabytes
    kLoadPictureMessage = 194,
    kNoPictureMessage = 195,
};

} // namespace kentra::ui
