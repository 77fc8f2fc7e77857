#include "platform/reparse_links.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbf_format.h"

namespace {

using platform::WideName;

// Reparse data as the system gives it for a symbolic link to `target`, with
// the print name first, so that the substitute name stands at an offset.
std::vector<unsigned char> link_data(const WideName& target, bool relative,
                                     std::uint32_t tag = platform::kSymlinkTag) {
  const WideName print = u"shown";
  // Names are UTF-16, two bytes per unit.
  const std::size_t names = 2 * (print.size() + target.size());
  // The bytes follow the symbolic-link reparse buffer: tag, data length, substitute and print name
  // offsets and lengths, flags, then the names from `kSymlinkNamesAt`. The data length counts the
  // 12 bytes of offsets, lengths and flags plus the names. With the print name "shown" first, the
  // substitute name's offset is 2 * 5 = 10 bytes.
  std::vector<unsigned char> bytes(platform::kSymlinkNamesAt + names);
  auto at = [&](std::size_t offset) { return reinterpret_cast<char*>(bytes.data() + offset); };
  auto u16 = [](std::size_t value) { return static_cast<std::uint16_t>(value); };
  platform::dbf::encode_u32(at(0), tag);
  platform::dbf::encode_u16(at(4), u16(12 + names));
  platform::dbf::encode_u16(at(8), u16(2 * print.size()));
  platform::dbf::encode_u16(at(10), u16(2 * target.size()));
  platform::dbf::encode_u16(at(12), 0);
  platform::dbf::encode_u16(at(14), u16(2 * print.size()));
  platform::dbf::encode_u32(at(16), relative ? platform::kSymlinkRelative : 0);
  std::size_t offset = platform::kSymlinkNamesAt;
  for (const WideName* name : {&print, &target})
    for (char16_t unit : *name) {
      platform::dbf::encode_u16(at(offset), unit);
      offset += 2;
    }
  return bytes;
}

// Truncated copies give data that ends before what its header or offsets promise.
std::vector<unsigned char> cut(std::vector<unsigned char> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The export's name is followed as the Windows build follows it: each name
// on the way is looked at as itself, and a link leads to the next. The
// names looked at are the route that erasing never takes.
TEST(ReparseLinks, TheRouteOfANameThroughItsSymbolicLinks) {
  struct Case {
    const char* what;
    WideName start;
    std::map<WideName, std::vector<unsigned char>> links;  // by name
    std::vector<WideName> route;
  };
  // An absolute target, used both as a first hop and, cut short, as unreadable data.
  const std::vector<unsigned char> to_data = link_data(u"\\??\\C:\\data\\links\\l.csv", false);
  // A worked case: from "\\?\C:\a.csv" the folder is "C:\", and "..\..\b.csv" climbs no further,
  // giving "\\?\C:\b.csv". From "\\?\UNC\host\share\d\c.csv" the folder is "d": one ".." reaches
  // the share and the second stops there, giving "\\?\UNC\host\share\e.csv".
  const Case cases[] = {
      {"a relative target, from the link's folder",
       u"in\\scopus.csv",
       {{u"in\\scopus.csv", link_data(u"exports\\x.csv", true)}},
       {u"in\\scopus.csv", u"in\\exports\\x.csv"}},
      {"an absolute target, in the form the wide calls take",
       u"scopus.csv",
       {{u"scopus.csv", link_data(u"\\??\\C:\\data\\x.csv", false)}},
       {u"scopus.csv", u"\\\\?\\C:\\data\\x.csv"}},
      {"a relative target with .. after an absolute one, resolved",
       u"scopus.csv",
       {{u"scopus.csv", to_data},
        {u"\\\\?\\C:\\data\\links\\l.csv", link_data(u"..\\real\\.\\x.csv", true)}},
       {u"scopus.csv", u"\\\\?\\C:\\data\\links\\l.csv", u"\\\\?\\C:\\data\\real\\x.csv"}},
      {".. climbs no higher than the drive or the share",
       u"\\\\?\\C:\\a.csv",
       {{u"\\\\?\\C:\\a.csv", link_data(u"..\\..\\b.csv", true)},
        {u"\\\\?\\C:\\b.csv", link_data(u"\\??\\UNC\\host\\share\\d\\c.csv", false)},
        {u"\\\\?\\UNC\\host\\share\\d\\c.csv", link_data(u"..\\..\\e.csv", true)}},
       {u"\\\\?\\C:\\a.csv", u"\\\\?\\C:\\b.csv", u"\\\\?\\UNC\\host\\share\\d\\c.csv",
        u"\\\\?\\UNC\\host\\share\\e.csv"}},
      {"UNC\\ in lower case: .. climbs no higher than the share",
       u"\\\\?\\C:\\b.csv",
       {{u"\\\\?\\C:\\b.csv", link_data(u"\\??\\unc\\host\\share\\d\\c.csv", false)},
        {u"\\\\?\\unc\\host\\share\\d\\c.csv", link_data(u"..\\..\\e.csv", true)}},
       {u"\\\\?\\C:\\b.csv", u"\\\\?\\unc\\host\\share\\d\\c.csv",
        u"\\\\?\\unc\\host\\share\\e.csv"}},
      {"a relative target that begins with a separator, from the root of the drive",
       u"\\\\?\\C:\\work\\run\\cs1.dbf",
       {{u"\\\\?\\C:\\work\\run\\cs1.dbf", link_data(u"\\data\\x.dbf", true)},
        {u"\\\\?\\C:\\data\\x.dbf", link_data(u"..\\y.dbf", true)}},
       {u"\\\\?\\C:\\work\\run\\cs1.dbf", u"\\\\?\\C:\\data\\x.dbf",
        u"\\\\?\\C:\\y.dbf"}},
      {"... and of the share",
       u"\\\\?\\UNC\\host\\share\\run\\cs1.dbf",
       {{u"\\\\?\\UNC\\host\\share\\run\\cs1.dbf", link_data(u"\\data\\x.dbf", true)}},
       {u"\\\\?\\UNC\\host\\share\\run\\cs1.dbf",
        u"\\\\?\\UNC\\host\\share\\data\\x.dbf"}},
      {"... kept as it stands when the link's name has no drive",
       u"cs1.dbf",
       {{u"cs1.dbf", link_data(u"\\data\\x.dbf", true)}},
       {u"cs1.dbf", u"\\data\\x.dbf"}},
      {"data shorter than its offsets say",
       u"scopus.csv",
       {{u"scopus.csv", cut(to_data, to_data.size() - 1)}},
       {u"scopus.csv"}},
      {"data shorter than its header",
       u"scopus.csv",
       {{u"scopus.csv", cut(to_data, platform::kSymlinkNamesAt - 1)}},
       {u"scopus.csv"}},
      {"a reparse point that is no symbolic link (a junction)",
       u"scopus.csv",
       {{u"scopus.csv", link_data(u"\\??\\C:\\data\\x.csv", false, 0xA0000003)}},
       {u"scopus.csv"}},
      {"links in a ring, followed no further than the bound",
       u"a.csv",
       {{u"a.csv", link_data(u"b.csv", true)}, {u"b.csv", link_data(u"a.csv", true)}},
       {u"a.csv", u"b.csv", u"a.csv", u"b.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<WideName> route;
    // The bound is 3 links, so in the ring the start and three links followed give four names. The
    // lookup records every name it receives, so names that are no link appear in the route too.
    platform::follow_links(c.start, 3, [&](const WideName& name) {
      route.push_back(name);
      auto link = c.links.find(name);
      // A name missing from the map is no link, and the route ends with it.
      return link == c.links.end() ? std::nullopt
                                   : std::optional<std::vector<unsigned char>>(link->second);
    });
    EXPECT_EQ(route, c.route);
  }
}

}  // namespace
