/*
 * Builds what the file manager shows of a folder: the regular files matching a mask with their
 * size and date, the remark and thumbnail read from a design file, the order of the report
 * columns, the folder-tree lines and a free-space line. listFolder fills FileEntry records.
 * sortEntries then orders only a separate index vector, so the records stay where listing put
 * them. Masks come as parseFilter pairs and are tested by matchesMask before any file status is
 * read. Every file system call passes an error_code, so a failure shows up as a return value or an
 * empty result.
 */
#include "core/files/folder_listing.h"

#include "core/settings/ini_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kentra {

namespace {

// Folds only A-Z, so bytes outside ASCII must match exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Iterative '*' / '?' match with one backtrack point: linear in practice, never recursive.
bool matchPattern(std::string_view name, std::string_view pattern) {
    // starP is the position of the last '*' seen and starN the name position it is currently taken
    // to cover up to. Tracing "a*c" against "abxc": 'a' matches, '*' records starP=1 and starN=1,
    // then 'b' and 'x' fail against 'c' and each failure widens the star by one name character,
    // until 'c' matches and the pattern ends with the name.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // A mismatch after a star retries the text after that star one name character further
            // on; without a star the match fails at once.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Strips only plain blanks, so "*.trc; *.bak" splits into two usable patterns.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::time_t toTimeT(fs::file_time_type t) {
    // file_clock has no time_t of its own, so the time goes through the system clock first.
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::system_clock::to_time_t(sys);
}

bool isHidden(const std::string& name) {
    // Only a leading '.' counts as hidden here; no file attribute is consulted.
    return !name.empty() && name.front() == '.';
}

} // namespace

// Reads description and mask alternately: "A|*.a|B|*.b" gives two pairs, while "A|*.a|B" stops at
// the bar-less "B", which is dropped.
std::vector<FileFilter> parseFilter(std::string_view text) {
    std::vector<FileFilter> out;
    while (!text.empty()) {
        const size_t bar = text.find('|');
        if (bar == std::string_view::npos) break;
        FileFilter f;
        f.description = std::string(text.substr(0, bar));
        text.remove_prefix(bar + 1);
        const size_t next = text.find('|');
        f.mask = std::string(text.substr(0, next));
        out.push_back(std::move(f));
        if (next == std::string_view::npos) break;
        text.remove_prefix(next + 1);
    }
    return out;
}

// An empty piece, such as the one between ";;", never matches on its own, but the pieces after it
// are still tried.
bool matchesMask(std::string_view name, std::string_view mask) {
    while (true) {
        const size_t semi = mask.find(';');
        const std::string_view one = trim(mask.substr(0, semi));
        // "*.*" takes names without a dot too, as it does on Windows.
        if (!one.empty() && (one == "*.*" || matchPattern(name, one))) return true;
        if (semi == std::string_view::npos) return false;
        mask.remove_prefix(semi + 1);
    }
}

ListedTime toListedTime(std::time_t t) {
    std::tm tm{};
    // A time that localtime_r cannot convert yields the all-zero ListedTime.
    if (!localtime_r(&t, &tm)) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

std::string dateText(const ListedTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%d-%d  %d:%d", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

std::string sizeText(uint64_t bytes) {
    // Rounds down: 1023 bytes shows as "0KB" and 1500 bytes as "1KB".
    return std::to_string(bytes / 1024) + "KB";
}

bool listFolder(const std::string& folder, std::string_view mask, std::vector<FileEntry>& out) {
    out.clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    // An error while stepping ends the loop, and the return value reports it, but the entries
    // found so far stay in out and are still sorted.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        // The name tests run before any status call, so names that don't match cost no file system
        // query.
        if (isHidden(name) || !matchesMask(name, mask)) continue;
        std::error_code e;
        // A status error makes is_regular_file return false, so such entries are skipped like
        // directories.
        if (!it->is_regular_file(e)) continue;
        FileEntry entry;
        entry.name = std::move(name);
        const uint64_t size = it->file_size(e);
        const auto time = it->last_write_time(e);
        // e holds whatever the last of these two calls left in it; when it reports an error, the
        // entry is still listed by name, without size or date.
        if (e) {
            entry.hasDetails = false;
        } else {
            entry.size = size;
            entry.modified = toListedTime(toTimeT(time));
        }
        out.push_back(std::move(entry));
    }
    // Byte-wise and case-sensitive, so "Zeta" sorts before "alpha".
    std::sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return !ec;
}

bool makeThumbnail(const TCorvanBitmap* preview, TCorvanBitmap& thumbnail) {
    if (!thumbnail.Create(kThumbnailWidth, kThumbnailHeight, nullptr, 24)) return false;
    std::fill(thumbnail.pixels(), thumbnail.pixels() + thumbnail.pixelBytes(), uint8_t(0xFF));
    if (!preview || preview->width() <= 0 || preview->height() <= 0) return false;
    const uint8_t* p = preview->pixels();
    if (std::all_of(p, p + preview->pixelBytes(), [](uint8_t b) { return b == 0; })) return false;
    return StretchPicture(*preview, thumbnail, false);
}

FileDetails readFileDetails(const std::string& path, bool withThumbnail, const MachineDefaults& defaults) {
    FileDetails d;
    TCorvanBitmap preview;
    MainData record;
    // The preview is only requested when a thumbnail is wanted. The remark and picture are taken
    // only when the read reports success.
    const DesignFileResult r = readPreview(path, withThumbnail ? &preview : nullptr, record, defaults);
    d.status = r.status;
    const bool good = r.ok();
    if (good) d.remark = record.note;
    if (withThumbnail) d.hasPicture = makeThumbnail(good ? &preview : nullptr, d.thumbnail);
    return d;
}

bool SortDirections::toggle(int column) {
    // An out-of-range column changes no flag and reports ascending.
    if (column < 0 || column >= kColumnCount) return true;
    ascending_[column] = !ascending_[column];
    return ascending_[column];
}

void sortEntries(std::vector<size_t>& order, const std::vector<FileEntry>& entries, int column,
                 bool ascending) {
    // Negative: a sorts before b.
    auto compare = [&](const FileEntry& a, const FileEntry& b) -> int {
        // In every column but the name, entries without details compare as smaller than those with
        // them, whatever the direction flag says later.
        if (column != kColumnName && a.hasDetails != b.hasDetails) return a.hasDetails ? 1 : -1;
        switch (column) {
        case kColumnRemark:
            return a.remark.bytes().compare(b.remark.bytes());
        case kColumnSize: {
            // Compares whole kilobytes, which is what sizeText shows: 2047 and 1024 bytes both
            // count as 1 KB, so they tie and keep their order.
            const uint64_t ka = a.size / 1024, kb = b.size / 1024;
            return ka < kb ? -1 : (ka > kb ? 1 : 0);
        }
        case kColumnDate: {
            const auto c = a.modified <=> b.modified;
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default:
            return a.name.compare(b.name);
        }
    };
    // Indexes past the end of entries are removed first, so the comparator only sees valid
    // positions.
    std::erase_if(order, [&](size_t i) { return i >= entries.size(); });
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const int c = compare(entries[x], entries[y]);
        return ascending ? c < 0 : c > 0;
    });
}

std::vector<DirectoryLine> directoryLines(const std::string& folder, int* currentLine) {
    std::vector<DirectoryLine> lines;
    std::error_code ec;
    // Normalising removes "." and ".." parts. When the folder cannot be made absolute, the tree
    // starts from the root.
    fs::path path = fs::absolute(fs::path(folder), ec).lexically_normal();
    if (ec || path.empty()) path = "/";
    // A trailing separator leaves an empty filename, so "/home/a/" becomes "/home/a" and its last
    // line names the folder itself.
    if (path.has_filename() == false && path != path.root_path()) path = path.parent_path();

    fs::path walk;
    int depth = 0;
    // For "/home/a" the parts are "/", "home" and "a", giving lines at depth 0, 1 and 2 with paths
    // "/", "/home" and "/home/a". The subfolders then take depth 3.
    for (const fs::path& part : path) {
        if (part.empty()) continue;
        walk /= part;
        const std::string name = part.string();
        lines.push_back({name, walk.string(), depth++, true});
    }
    if (currentLine) *currentLine = int(lines.size()) - 1;

    std::vector<DirectoryLine> subs;
    // If the folder cannot be listed, only the path lines are returned.
    fs::directory_iterator it(path, ec);
    if (!ec) {
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            std::string name = it->path().filename().string();
            std::error_code e;
            if (isHidden(name) || !it->is_directory(e)) continue;
            subs.push_back({name, (path / name).string(), depth, false});
        }
    }
    std::sort(subs.begin(), subs.end(), [](const DirectoryLine& a, const DirectoryLine& b) {
        const std::string fa = foldCase(a.name), fb = foldCase(b.name);
        // Names equal after folding are ordered by their raw bytes, so the order does not depend
        // on how they were read.
        return fa != fb ? fa < fb : a.name < b.name;
    });
    lines.insert(lines.end(), subs.begin(), subs.end());
    return lines;
}

std::string diskSpaceText(const std::string& folder, const std::string& format) {
    std::error_code ec;
    const fs::space_info s = fs::space(folder, ec);
    if (ec) return {};
    constexpr uint64_t kMega = 1024 * 1024;
    // Only the first "%1" and the first "%2" are replaced. With 5 GiB free, "Free %1 of %2 MB"
    // becomes "Free 5120 of ... MB".
    if (format.find("%1") != std::string::npos) {
        std::string line = format;
        const auto fill = [&line](const std::string& mark, uint64_t value) {
            const size_t at = line.find(mark);
            if (at != std::string::npos) line.replace(at, mark.size(), std::to_string(value));
        };
        fill("%1", s.available / kMega);
        fill("%2", s.capacity / kMega);
        return line;
    }
    char buf[160];
    // Without a "%1" in format, including the empty default, the built-in English line is used.
    std::snprintf(buf, sizeof buf, "Current Free Spaces :  %llu M Bytes, Total Disk Spaces :  %llu M Bytes",
                  static_cast<unsigned long long>(s.available / kMega),
                  static_cast<unsigned long long>(s.capacity / kMega));
    return buf;
}

} // namespace kentra
