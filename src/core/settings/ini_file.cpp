/*
 * Holds an ini file as a list of Line records that keep each raw text, so text() writes back
 * comments, blank lines and order unchanged. parse splits text into lines and classifies each as
 * section header, key or other. reindex then maps folded section names to their first header,
 * their line range and the first line of each key. Every lookup goes through index_, whose entries
 * are line numbers. So reindex must run after any change that inserts or removes lines. Writes
 * edit lines_, and finishWrite saves when auto-save is on.
 */
#include "core/settings/ini_file.h"

#include "core/io/file_io.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

namespace kentra {

namespace {

// Settings and language files are small; anything larger is not one of ours.
constexpr uint64_t kMaxIniBytes = 16u << 20;

// Only space and tab count as blanks; line breaks never reach a Line because parse splits on them
// first.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Strips one matching pair only: 'a' gives a, but "a' and a lone quote character stay as they are.
std::string_view unquote(std::string_view s) {
    if (s.size() >= 2 && s.front() == s.back() && (s.front() == '"' || s.front() == '\''))
        return s.substr(1, s.size() - 2);
    return s;
}

// One line per name or value: a line break inside would split the entry when read back.
std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Quotes a value whose outer blanks or quotes would otherwise be lost on reading.
std::string valueText(std::string_view value) {
    std::string v = oneLine(value);
    // A value such as " a" or 'x' is wrapped in double quotes. Reading it back trims outside the
    // quotes and then unquote removes them, giving " a" and 'x' again.
    bool needsQuotes =
        !v.empty() && (isBlank(v.front()) || isBlank(v.back()) ||
                       (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')));
    return needsQuotes ? '"' + v + '"' : v;
}

// Digits may be followed by other text ("12abc" gives 12), but at least one digit is needed. The
// magnitude < 0 test rejects a second sign such as "--5", which from_chars would read as negative.
bool parseLeadingInteger(std::string_view s, int& out) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // "0x" needs at least one character after it to switch base. "0x1F" gives 31 and "-0x10" gives
    // -16, while a bare "0x" parses as 0.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    long long magnitude = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end == s.data() || magnitude < 0) return false;
    long long v = negative ? -magnitude : magnitude;
    // The magnitude is held in long long, so "-2147483648" still fits. A magnitude too large even
    // for long long makes from_chars fail above.
    if (v < INT_MIN || v > INT_MAX) return false;
    out = int(v);
    return true;
}

} // namespace

// Only ASCII letters change; bytes of 0x80 and above stay as they are, so non-ASCII names must
// match exactly.
std::string foldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// With an empty dir the name is returned as given. If the folder cannot be listed or no entry
// matches, the exact joined path is returned. When several entries differ only in case, the first
// in directory order wins.
std::string findFileNoCase(const std::string& dir, const std::string& name) {
    namespace fs = std::filesystem;
    std::string exact = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + '/' + name);
    std::error_code ec;
    if (fs::exists(exact, ec) || dir.empty()) return exact;
    const std::string wanted = foldCase(name);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (foldCase(entry) == wanted) return it->path().string();
    }
    return exact;
}

// path_ is set before reading, so a later save goes to this path even when the read failed and the
// content is empty.
bool IniFile::load(std::string path) {
    path_ = std::move(path);
    std::vector<uint8_t> bytes;
    ReadStatus r = readWholeFile(path_, bytes, kMaxIniBytes);
    if (r != ReadStatus::Ok) {
        parse({});
        return r == ReadStatus::NotFound;
    }
    parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
}

// Splits text at CR LF, a lone CR or a lone LF, one break each. A final line without a break is
// still kept, and a text ending in a break adds no empty last line.
void IniFile::parse(std::string_view text) {
    lines_.clear();
    crlf_ = false;
    // Every leading byte order mark goes: text() writes none, so a file that starts with two
    // (an editor adding one to a file that had one) must read the same after it was saved.
    while (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    lines_.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t pos = 0;
    bool firstBreak = true;
    while (pos < text.size()) {
        size_t brk = text.find_first_of("\r\n", pos);
        std::string_view raw =
            text.substr(pos, brk == std::string_view::npos ? std::string_view::npos : brk - pos);
        if (brk == std::string_view::npos) {
            pos = text.size();
        } else {
            bool pair = text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n';
            // Only the first line break decides the ending that text() writes for every line.
            if (firstBreak) crlf_ = pair;
            firstBreak = false;
            pos = brk + (pair ? 2 : 1);
        }
        Line line;
        line.raw = std::string(raw);
        std::string_view t = trim(raw);
        // The section name is what lies between '[' and the first ']', or everything after '['
        // when there is no ']'. Text after ']' stays only in raw.
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            line.kind = Kind::Section;
            line.name = std::string(
                trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else if (!t.empty() && t.front() != ';') {
            size_t eq = t.find('=');
            if (eq != std::string_view::npos && !trim(t.substr(0, eq)).empty()) {
                line.kind = Kind::Key;
                line.name = std::string(trim(t.substr(0, eq)));
                // The value is trimmed and then unquoted, so Name = "Arial " gives Arial with its
                // trailing blank kept.
                line.value = std::string(unquote(trim(t.substr(eq + 1))));
            }
        }
        lines_.push_back(std::move(line));
    }
    reindex();
}

// Every line, the last included, gets a line ending, so a file read without a final break is
// written with one.
std::string IniFile::text() const {
    const char* eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (const Line& l : lines_) {
        out += l.raw;
        out += eol;
    }
    return out;
}

// A file never given a path cannot be saved and reports false.
bool IniFile::save() const {
    if (path_.empty()) return false;
    std::string t = text();
    return saveFileAtomic(path_, t.data(), t.size()) == ReadStatus::Ok;
}

// Keys before the first section header are never indexed, because current starts null.
void IniFile::reindex() {
    index_.clear();
    SectionIndex* current = nullptr;
    SectionIndex* open = nullptr; // the section whose extent is still growing
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.kind == Kind::Section) {
            if (open) open->endLine = i;
            open = nullptr;
            auto [it, inserted] = index_.try_emplace(foldCase(l.name));
            // A repeated header ends the open section's range but opens none. In "[A] x=1 [B] [A]
            // x=2", A spans up to [B], and x=2 is found by no lookup.
            current = inserted ? &it->second : nullptr; // a repeated section stays invisible
            if (current) {
                current->headerLine = i;
                open = current;
            }
        } else if (l.kind == Kind::Key && current) {
            // try_emplace keeps the first line of a key repeated within a section.
            current->keys.try_emplace(foldCase(l.name), i);
        }
    }
    if (open) open->endLine = lines_.size();
}

// The query is trimmed and folded like the stored names, so " main " finds [Main].
const IniFile::Line* IniFile::findKey(std::string_view section, std::string_view key) const {
    auto s = index_.find(foldCase(trim(section)));
    if (s == index_.end()) return nullptr;
    auto k = s->second.keys.find(foldCase(trim(key)));
    return k == s->second.keys.end() ? nullptr : &lines_[k->second];
}

bool IniFile::sectionExists(std::string_view section) const {
    return index_.count(foldCase(trim(section))) != 0;
}

bool IniFile::keyExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Section) continue;
        auto it = index_.find(foldCase(lines_[i].name));
        // Only the header that index_ records as first is listed, so a repeated section appears
        // once, with its first spelling.
        if (it != index_.end() && it->second.headerLine == i) out.push_back(lines_[i].name);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    auto s = index_.find(foldCase(trim(section)));
    if (s == index_.end()) return out;
    // Walks the section's own line range and lists a key only at its first line, so a repeated key
    // appears once, in file order.
    for (size_t i = s->second.headerLine + 1; i < s->second.endLine; ++i) {
        const Line& l = lines_[i];
        if (l.kind != Kind::Key) continue;
        auto k = s->second.keys.find(foldCase(l.name));
        if (k != s->second.keys.end() && k->second == i) out.push_back(l.name);
    }
    return out;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const Line* l = findKey(section, key);
    return l ? l->value : std::string(fallback);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const {
    const Line* l = findKey(section, key);
    int v = 0;
    return l && parseLeadingInteger(l->value, v) ? v : fallback;
}

// Values such as "yes" fall back, while "TRUE" and " 2 " both give true.
bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    const Line* l = findKey(section, key);
    if (!l) return fallback;
    std::string word = foldCase(trim(l->value));
    if (word == "true") return true;
    if (word == "false") return false;
    int v = 0;
    return parseLeadingInteger(l->value, v) ? v != 0 : fallback;
}

// from_chars takes no leading '+', hence its removal. The whole trimmed value must parse: "1.5x"
// gives the fallback, and "1e3" gives 1000.
double IniFile::readFloat(std::string_view section, std::string_view key, double fallback) const {
    const Line* l = findKey(section, key);
    if (!l) return fallback;
    std::string_view s = trim(l->value);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return (ec == std::errc() && end == s.data() + s.size() && !s.empty()) ? v : fallback;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    // Names are trimmed and line breaks are replaced. An empty section or key name changes nothing
    // and returns false without saving.
    std::string sectionName = oneLine(trim(section));
    std::string keyName = oneLine(trim(key));
    if (sectionName.empty() || keyName.empty()) return false;
    auto s = index_.find(foldCase(sectionName));
    if (s != index_.end()) {
        auto k = s->second.keys.find(foldCase(keyName));
        // An existing key keeps its stored name spelling and its line, but its raw text is
        // rebuilt, so the original spacing around '=' goes. No reindex is needed, since no line
        // moved.
        if (k != s->second.keys.end()) {
            Line& l = lines_[k->second];
            l.value = oneLine(value);
            l.raw = l.name + '=' + valueText(value);
            return finishWrite();
        }
        // A new key goes after the last key line of the section, so comments and blank lines at
        // the section's end stay after it. In a section without keys it goes right after the
        // header.
        size_t at = s->second.headerLine + 1;
        for (size_t i = at; i < s->second.endLine; ++i)
            if (lines_[i].kind == Kind::Key) at = i + 1;
        Line l{Kind::Key, keyName + '=' + valueText(value), keyName, oneLine(value)};
        lines_.insert(lines_.begin() + std::ptrdiff_t(at), std::move(l));
    } else {
        // A new section is appended at the end, with a blank line first when the last line has
        // text.
        if (!lines_.empty() && !trim(lines_.back().raw).empty()) lines_.push_back(Line{});
        lines_.push_back(Line{Kind::Section, '[' + sectionName + ']', sectionName, {}});
        lines_.push_back(Line{Kind::Key, keyName + '=' + valueText(value), keyName, oneLine(value)});
    }
    // The insert shifted later line numbers, so the index must be rebuilt before the next lookup.
    reindex();
    return finishWrite();
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    return writeString(section, key, value ? "1" : "0");
}

bool IniFile::writeFloat(std::string_view section, std::string_view key, double value) {
    char buf[64];
    // to_chars gives the shortest text that reads back to the same double, so 2.0 is written as
    // "2" and 0.1 as "0.1".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() && writeString(section, key, std::string_view(buf, size_t(end - buf)));
}

// Removes every line of the key in the first section of that name, not just the one lookups see. A
// missing section or key returns true without saving.
bool IniFile::eraseKey(std::string_view section, std::string_view key) {
    auto s = index_.find(foldCase(trim(section)));
    if (s == index_.end()) return true;
    const std::string folded = foldCase(trim(key));
    size_t begin = s->second.headerLine + 1, end = s->second.endLine;
    bool changed = false;
    // Walking backward means erasing a line never shifts lines still to be visited.
    for (size_t i = end; i-- > begin;) {
        if (lines_[i].kind == Kind::Key && foldCase(lines_[i].name) == folded) {
            lines_.erase(lines_.begin() + std::ptrdiff_t(i));
            changed = true;
        }
    }
    if (!changed) return true;
    reindex();
    return finishWrite();
}

bool IniFile::eraseSection(std::string_view section) {
    auto s = index_.find(foldCase(trim(section)));
    if (s == index_.end()) return true;
    // Removes the header and everything up to the next header, comments and blank lines included.
    // A later repeated section of the same name then becomes the first one on reindex.
    lines_.erase(lines_.begin() + std::ptrdiff_t(s->second.headerLine),
                 lines_.begin() + std::ptrdiff_t(s->second.endLine));
    reindex();
    return finishWrite();
}

bool IniFile::finishWrite() {
    return autoSave_ ? save() : true;
}

} // namespace kentra
