#pragma once
// What the file manager shows of a folder: the design files matching the file type with their
// remark, size, date and preview thumbnail, the sort order of its columns, the lines of the
// folder tree and the disk space line.
#include "core/document/design_file.h"
#include "core/imaging/corvan_bitmap.h"
#include "core/io/codepage.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace kentra {

// One "description|mask" pair of a dialog filter such as "Tricot Files(*.trc)|*.trc".
struct FileFilter {
    std::string description;
    std::string mask;
};
// A trailing description without a mask is dropped.
std::vector<FileFilter> parseFilter(std::string_view text);

// Masks are ';'-separated patterns of '*' and '?', compared without regard to ASCII case as the
// Windows file system does ("*.trc" takes "OLD.TRC").
bool matchesMask(std::string_view name, std::string_view mask);

struct ListedTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    auto operator<=>(const ListedTime&) const = default;
};
ListedTime toListedTime(std::time_t t); // local time

struct FileEntry {
    std::string name; // as the file system spells it
    uint64_t size = 0;
    ListedTime modified;
    // Cleared when the file turns out unreadable: the list then shows no remark, size or date.
    bool hasDetails = true;
    CodePageText remark; // filled by readFileDetails
};

// "%d-%d-%d  %d:%d" (year, month, day, two blanks, hour, minute, no leading zeros).
std::string dateText(const ListedTime& t);
// (size div 1024) + "KB".
std::string sizeText(uint64_t bytes);

// The regular files of the folder matching the mask, in name order. Hidden files (leading '.')
// are left out. False when the folder cannot be read.
bool listFolder(const std::string& folder, std::string_view mask, std::vector<FileEntry>& out);

constexpr int kThumbnailWidth = kPreviewWidth;
constexpr int kThumbnailHeight = kPreviewHeight;

// The large-view thumbnail: 80 x 100, 24 bits, white, with the preview stretched over it (nearest
// pixel). A missing or empty preview leaves it white, and so does an all-black one: designs saved
// before any simulation carry a preview of zero bytes. Returns whether a picture was drawn.
bool makeThumbnail(const TCorvanBitmap* preview, TCorvanBitmap& thumbnail);

struct FileDetails {
    ReadStatus status = ReadStatus::Ok;
    CodePageText remark;     // empty unless the header was read whole
    TCorvanBitmap thumbnail; // only when asked for; white for a damaged or newer file
    bool hasPicture = false; // the thumbnail shows a preview
};
// Reads a design file's header (and preview) without touching the open design. A damaged or
// newer file gives an empty remark and a white thumbnail.
FileDetails readFileDetails(const std::string& path, bool withThumbnail, const MachineDefaults& defaults);

// Columns of the report view.
enum FileColumn { kColumnName = 0, kColumnRemark = 1, kColumnSize = 2, kColumnDate = 3, kColumnCount = 4 };

// One direction flag per column: the first click on a column sorts it ascending, each further
// click reverses it.
class SortDirections {
public:
    // Toggles the column's flag and returns whether the order is now ascending.
    bool toggle(int column);

private:
    bool ascending_[kColumnCount] = {};
};

// Reorders the entry indexes by the column (name and remark by plain byte comparison, size by
// whole kilobytes, date to the minute). Entries without details sort as the smallest. Stable.
void sortEntries(std::vector<size_t>& order, const std::vector<FileEntry>& entries, int column,
                 bool ascending);

// The folder tree as a line list: the folder's path from the root (open folders, depth 0..k)
// followed by its subfolders (depth k + 1, sorted without regard to case, hidden ones left out).
struct DirectoryLine {
    std::string name;
    std::string path;
    int depth = 0;
    bool open = false; // part of the current folder's path
};
// currentLine receives the index of the folder's own line.
std::vector<DirectoryLine> directoryLines(const std::string& folder, int* currentLine = nullptr);

// "Current Free Spaces :  %d M Bytes, Total Disk Spaces :  %d M Bytes" for the folder's file
// system; empty when it cannot be asked. format, when given, is the language's own line with %1
// for the free and %2 for the total megabytes.
std::string diskSpaceText(const std::string& folder, const std::string& format = {});

} // namespace kentra
