#pragma once
// Settings and language files in ini format, read and written with the rules of the Windows
// profile functions so that files made for the Windows program read the same here.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kentra {

// Sections and keys compare without regard to ASCII case. Lookups take the first section of a
// name and, inside it, the first line of a key. Values come back as written, without the blanks
// around them and without one pair of enclosing quotes ('...' or "..."). Comment lines (';'),
// blank lines and the order of everything are kept when the file is written back.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(std::string path) { load(std::move(path)); }

    // Reads the file; a missing file is an empty one. Returns false only when the file exists but
    // cannot be read (it is then treated as empty too). Later writes go to this path.
    bool load(std::string path);
    // Replaces the content by the given text (UTF-8 byte order marks at its start are skipped).
    void parse(std::string_view text);
    // The content as it would be saved: UTF-8 without byte order mark, the line ending of the
    // file that was read (CR LF or LF), LF for a new file.
    std::string text() const;

    const std::string& path() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

    // With auto-save on (the default, as the profile functions behave), every write saves the file
    // and reports whether that worked. Turn it off to batch writes and call save() once.
    void setAutoSave(bool on) { autoSave_ = on; }
    bool save() const;

    bool sectionExists(std::string_view section) const;
    bool keyExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> sections() const;                     // first spelling of each, in order
    std::vector<std::string> keys(std::string_view section) const; // keys of the first such section

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    // A leading decimal integer (blanks, optional sign, digits; "0x" for hexadecimal), else fallback.
    int readInteger(std::string_view section, std::string_view key, int fallback) const;
    // Integer not 0 is true; "true"/"false" are accepted as well; anything else gives fallback.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;
    // A whole decimal number ('.' as the separator), else fallback.
    double readFloat(std::string_view section, std::string_view key, double fallback) const;

    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, int value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    bool writeFloat(std::string_view section, std::string_view key, double value);
    bool eraseKey(std::string_view section, std::string_view key);
    bool eraseSection(std::string_view section);

private:
    enum class Kind : uint8_t { Other, Section, Key };
    struct Line {
        Kind kind = Kind::Other;
        std::string raw;   // the line as read or generated
        std::string name;  // section or key name, trimmed
        std::string value; // key value, unquoted
    };
    struct SectionIndex {
        size_t headerLine = 0;
        size_t endLine = 0;                           // one past the last line that belongs to the section
        std::unordered_map<std::string, size_t> keys; // folded key -> first line
    };

    const Line* findKey(std::string_view section, std::string_view key) const;
    void reindex();
    bool finishWrite();

    std::string path_;
    std::vector<Line> lines_;
    std::unordered_map<std::string, SectionIndex> index_; // folded section -> first section
    bool crlf_ = false;
    bool autoSave_ = true;
};

// Case-insensitive ASCII fold used for section, key and file name comparison.
std::string foldCase(std::string_view text);

// dir + "/" + name, taking an existing entry of the folder whose name differs only in ASCII case
// when the exact name is missing (files copied from Windows keep their own spelling).
std::string findFileNoCase(const std::string& dir, const std::string& name);

} // namespace kentra
