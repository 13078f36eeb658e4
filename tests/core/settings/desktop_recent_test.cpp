/*
 * Tests the desktop recently-used list. fileUri turns a path into a percent-escaped file address,
 * addRecentEntry edits XBEL text in place, and registerRecentFile does the same on a file on disk.
 * An entry for a file already listed is merged into its bookmark, and other programs' bookmarks
 * and application entries are kept as they were. Text that cannot be edited is left byte for byte
 * unchanged, and false is returned.
 */
#include "core/settings/desktop_recent.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

using namespace kentra;

namespace {

// Builds an entry with a fixed type, program name and command; only the address and time vary.
RecentFileEntry entry(const std::string& uri, std::time_t when) {
    return {uri, "application/x-kentra-design", "Kentra", "'kentra %f'", when};
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Each search restarts one byte past the last hit, so overlapping occurrences are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// As another program of the session leaves the list: one bookmark of its own.
const char kForeign[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<xbel version=\"1.0\"\n"
                        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
                        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
                        ">\n"
                        "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2024-01-01T00:00:00Z\" "
                        "modified=\"2024-01-01T00:00:00Z\" visited=\"2024-01-01T00:00:00Z\">\n"
                        "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                        "        <mime:mime-type type=\"text/plain\"/>\n        <bookmark:applications>\n"
                        "          <bookmark:application name=\"Editor\" exec=\"&apos;editor %u&apos;\" "
                        "modified=\"2024-01-01T00:00:00Z\" count=\"3\"/>\n"
                        "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n"
                        "</xbel>\n";

} // namespace

TEST(DesktopRecent, FileAddressesAreEscaped) {
    // Spaces, ampersands and apostrophes are escaped, while slashes stay.
    EXPECT_EQ(fileUri("/home/u/My Designs/a&b's.trc"), "file:///home/u/My%20Designs/a%26b%27s.trc");
    // Non-ASCII bytes are escaped one by one as %XX.
    EXPECT_EQ(fileUri("/d/\xED\x95\x9C.trc"), "file:///d/%ED%95%9C.trc");
}

TEST(DesktopRecent, NewListThenTheSameFileAgainKeepsOneEntry) {
    std::string xbel;
    // An empty text starts a new list holding one bookmark, with time 0 as its added time.
    ASSERT_TRUE(addRecentEntry(xbel, entry("file:///d/a.trc", 0)));
    EXPECT_EQ(count(xbel, "<bookmark href="), 1u);
    EXPECT_NE(xbel.find("added=\"1970-01-01T00:00:00Z\""), std::string::npos);
    EXPECT_NE(xbel.find("<mime:mime-type type=\"application/x-kentra-design\"/>"), std::string::npos);
    // The apostrophes of the command are written as &apos; inside the attribute.
    EXPECT_NE(xbel.find("exec=\"&apos;kentra %f&apos;\""), std::string::npos);

    // The same address a day later, at 86400 s, keeps one bookmark: added stays, visited moves on,
    // and this program's application entry has its count raised to 2 rather than being repeated.
    ASSERT_TRUE(addRecentEntry(xbel, entry("file:///d/a.trc", 86400)));
    EXPECT_EQ(count(xbel, "<bookmark href="), 1u);
    EXPECT_NE(xbel.find("added=\"1970-01-01T00:00:00Z\""), std::string::npos); // first use kept
    EXPECT_NE(xbel.find("visited=\"1970-01-02T00:00:00Z\""), std::string::npos);
    EXPECT_NE(xbel.find("count=\"2\""), std::string::npos);
    EXPECT_EQ(count(xbel, "<bookmark:application "), 1u);
}

TEST(DesktopRecent, OtherProgramsEntriesStayAsTheyWere) {
    std::string xbel = kForeign;
    ASSERT_TRUE(addRecentEntry(xbel, entry("file:///d/a.trc", 0)));
    // Everything before the closing tag of the foreign list is still at the start, unchanged, with
    // the new bookmark after it.
    EXPECT_EQ(xbel.find(std::string(kForeign).substr(0, std::string(kForeign).rfind("</xbel>"))), 0u);
    EXPECT_EQ(count(xbel, "<bookmark href="), 2u);

    // A file another program used too gets this program beside the other one.
    xbel = kForeign;
    // The foreign bookmark gains a second application entry. The other program's entry keeps its
    // time and count, and the bookmark's modified time moves while added stays.
    ASSERT_TRUE(addRecentEntry(xbel, entry("file:///home/u/notes.txt", 86400)));
    EXPECT_EQ(count(xbel, "<bookmark href="), 1u);
    EXPECT_NE(
        xbel.find(
            "name=\"Editor\" exec=\"&apos;editor %u&apos;\" modified=\"2024-01-01T00:00:00Z\" count=\"3\""),
        std::string::npos);
    EXPECT_NE(xbel.find("name=\"Kentra\""), std::string::npos);
    EXPECT_NE(xbel.find("added=\"2024-01-01T00:00:00Z\" modified=\"1970-01-02T00:00:00Z\""),
              std::string::npos);
}

TEST(DesktopRecent, AListItCannotEditSafelyIsLeftAlone) {
    // A bare xbel root without the namespace declarations, non-XML text and a cut-off list are all
    // refused.
    for (std::string text : {std::string("<xbel version=\"1.0\"></xbel>"), std::string("garbage"),
                             std::string(kForeign).substr(0, 200)}) {
        const std::string before = text;
        EXPECT_FALSE(addRecentEntry(text, entry("file:///d/a.trc", 0)));
        EXPECT_EQ(text, before);
    }
    kentra::test::TempFolder dir;
    const std::string path = dir / "share/recently-used.xbel";
    ASSERT_TRUE(registerRecentFile(path, entry("file:///d/a.trc", 0))); // folder and file created
    EXPECT_EQ(count(kentra::test::readFile(path), "<bookmark href="), 1u);
    // A damaged file on disk is refused and left as it was.
    kentra::test::writeFile(path, "garbage");
    EXPECT_FALSE(registerRecentFile(path, entry("file:///d/a.trc", 0)));
    EXPECT_EQ(kentra::test::readFile(path), "garbage");
}
