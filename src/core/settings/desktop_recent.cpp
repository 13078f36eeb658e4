/*
 * Records files in the desktop's shared recently-used list by editing its XBEL text as a string,
 * without an XML parser. fileUri turns a path into a percent-encoded file address. addRecentEntry
 * either inserts a new bookmark before the closing </xbel> or, for a bookmark with the same href,
 * refreshes its modified and visited times and rewrites this program's application element with a
 * raised count. registerRecentFile reads the file, edits it through addRecentEntry and saves it
 * atomically.
 */
#include "core/settings/desktop_recent.h"

#include "core/io/file_io.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace kentra {

namespace {

// Percent-encodes everything but the characters a file path keeps in a URI; "&" and "'" are
// encoded too, so the address needs no escaping inside an XML attribute.
std::string escapePath(const std::string& path) {
    // E.g. "/a b&c" becomes "/a%20b%26c"; each byte of a multibyte UTF-8 name is encoded on its
    // own.
    static const char kKept[] = "-._~/!$()*+,;=:@";
    std::string out;
    for (unsigned char c : path) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c != 0 && std::string_view(kKept).find(char(c)) != std::string_view::npos)) {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string escapeAttribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// UTC in the form the list uses, e.g. time 0 gives "1970-01-01T00:00:00Z".
std::string isoTime(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Sets attribute name="value" inside the opening tag text[begin, end), adding it when missing.
void setAttribute(std::string& text, size_t begin, size_t& end, const std::string& name,
                  const std::string& value) {
    // The leading space keeps e.g. "xmodified" from matching "modified". A replacement shifts end
    // by the length change, so a 20-character value replaced by 20 characters leaves it unchanged.
    // A value whose closing quote is not inside the tag is left as it is.
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key, begin);
    if (at != std::string::npos && at < end) {
        const size_t from = at + key.size();
        const size_t to = text.find('"', from);
        if (to == std::string::npos || to >= end) return;
        text.replace(from, to - from, value);
        end = end - (to - from) + value.size();
        return;
    }
    // end is one past the tag, so end-1 is its '>'; in a self-closing tag the attribute goes
    // before the '/'.
    size_t close = end - 1; // the tag's ">"
    if (close > begin && text[close - 1] == '/') --close;
    const std::string added = " " + name + "=\"" + value + "\"";
    text.insert(close, added);
    end += added.size();
}

std::string applicationElement(const RecentFileEntry& e, const std::string& time, long count) {
    return "<bookmark:application name=\"" + escapeAttribute(e.appName) + "\" exec=\"" +
           escapeAttribute(e.appExec) + "\" modified=\"" + time + "\" count=\"" + std::to_string(count) +
           "\"/>";
}

} // namespace

std::string desktopRecentFilesPath(const EnvLookup& env) {
    const std::string data = userDataHome(env);
    return data.empty() ? std::string() : data + "/recently-used.xbel";
}

std::string fileUri(const std::string& absolutePath) {
    return "file://" + escapePath(absolutePath);
}

bool addRecentEntry(std::string& xbel, const RecentFileEntry& e) {
    const std::string time = isoTime(e.when);
    std::string text = xbel;
    // Empty or whitespace-only text starts from a bare list skeleton.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xbel version=\"1.0\"\n"
               "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
               "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
               ">\n"
               "</xbel>\n";
    }
    // Only a list that declares the two name spaces can take our elements as they are.
    const size_t end = text.rfind("</xbel>");
    if (end == std::string::npos || text.find("xmlns:bookmark=") == std::string::npos ||
        text.find("xmlns:mime=") == std::string::npos)
        return false;

    // The href is matched byte for byte, so the same file written with different percent-encoding
    // counts as a new entry.
    const size_t found = text.find("<bookmark href=\"" + e.uri + "\"");
    if (found == std::string::npos) {
        const std::string element =
            "  <bookmark href=\"" + e.uri + "\" added=\"" + time + "\" modified=\"" + time + "\" visited=\"" +
            time +
            "\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n        <mime:mime-type "
            "type=\"" +
            escapeAttribute(e.mimeType) + "\"/>\n        <bookmark:applications>\n          " +
            applicationElement(e, time, 1) +
            "\n        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
        // New bookmarks go just before the last </xbel>, with a count of 1 for this program.
        text.insert(end, element);
        xbel = std::move(text);
        return true;
    }

    size_t tagEnd = text.find('>', found);
    const size_t close = text.find("</bookmark>", found);
    // tagEnd becomes one past the opening tag's '>', and the bookmark's closing tag must come
    // after it, or the text is refused. closeAt then moves by however much the two attribute
    // updates grew the opening tag.
    if (tagEnd == std::string::npos || close == std::string::npos || close < tagEnd) return false;
    ++tagEnd;
    size_t closeAt = close;
    const size_t before = tagEnd;
    setAttribute(text, found, tagEnd, "modified", time);
    setAttribute(text, found, tagEnd, "visited", time);
    closeAt += tagEnd - before;

    const std::string appKey = "<bookmark:application name=\"" + escapeAttribute(e.appName) + "\"";
    const size_t app = text.find(appKey, tagEnd);
    if (app != std::string::npos && app < closeAt) {
        const size_t appEnd = text.find("/>", app);
        if (appEnd == std::string::npos || appEnd > closeAt) return false;
        long count = 0;
        const size_t c = text.find(" count=\"", app);
        // A missing or non-numeric count reads as 0, so the rewritten element gets 1; e.g.
        // count="4" becomes count="5" with the new modified time.
        if (c != std::string::npos && c < appEnd) count = std::strtol(text.c_str() + c + 8, nullptr, 10);
        text.replace(app, appEnd + 2 - app, applicationElement(e, time, count + 1));
    } else {
        // Without this program's element, one is added inside the bookmark's applications list; if
        // the bookmark has no such list, only the times change and true is still returned.
        const size_t apps = text.find("</bookmark:applications>", tagEnd);
        if (apps != std::string::npos && apps < closeAt)
            text.insert(apps, "  " + applicationElement(e, time, 1) + "\n        ");
    }
    xbel = std::move(text);
    return true;
}

bool registerRecentFile(const std::string& xbelPath, const RecentFileEntry& entry) {
    if (xbelPath.empty()) return false;
    std::error_code ec;
    std::string text;
    if (std::filesystem::exists(xbelPath, ec)) {
        std::vector<uint8_t> bytes;
        // Lists over 64 MiB, or ones that cannot be read, are left alone. A stat error counts as a
        // missing file, and a failed folder creation only shows when the save fails.
        if (readWholeFile(xbelPath, bytes, uint64_t(64) << 20) != ReadStatus::Ok) return false;
        text.assign(bytes.begin(), bytes.end());
    } else {
        std::filesystem::create_directories(std::filesystem::path(xbelPath).parent_path(), ec);
    }
    if (!addRecentEntry(text, entry)) return false;
    return saveFileAtomic(xbelPath, text.data(), text.size()) == ReadStatus::Ok;
}

} // namespace kentra
