#include "platform/reparse_links.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::WideName;

void put_little_endian(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value,
                       std::size_t size) {
  for (std::size_t k = 0; k < size; ++k) bytes[at + k] = static_cast<unsigned char>(value >> (8 * k));
}

// Reparse data as the system gives it for a symbolic link to `target`, with
// the print name first, so that the substitute name stands at an offset.
std::vector<unsigned char> link_data(const WideName& target, bool relative,
                                     std::uint32_t tag = platform::kSymlinkTag) {
  const WideName print = u"shown";
  const std::size_t names = 2 * (print.size() + target.size());
  std::vector<unsigned char> bytes(platform::kSymlinkNamesAt + names);
  put_little_endian(bytes, 0, tag, 4);
  put_little_endian(bytes, 4, static_cast<std::uint32_t>(12 + names), 2);
  put_little_endian(bytes, 8, static_cast<std::uint32_t>(2 * print.size()), 2);
  put_little_endian(bytes, 10, static_cast<std::uint32_t>(2 * target.size()), 2);
  put_little_endian(bytes, 12, 0, 2);
  put_little_endian(bytes, 14, static_cast<std::uint32_t>(2 * print.size()), 2);
  put_little_endian(bytes, 16, relative ? platform::kSymlinkRelative : 0, 4);
  std::size_t at = platform::kSymlinkNamesAt;
  for (const WideName* name : {&print, &target})
    for (char16_t unit : *name) {
      put_little_endian(bytes, at, unit, 2);
      at += 2;
    }
  return bytes;
}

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
  const std::vector<unsigned char> to_data = link_data(u"\\??\\C:\\data\\links\\l.csv", false);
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
    platform::follow_links(c.start, 3, [&](const WideName& name) {
      route.push_back(name);
      auto link = c.links.find(name);
      return link == c.links.end() ? std::nullopt
                                   : std::optional<std::vector<unsigned char>>(link->second);
    });
    EXPECT_EQ(route, c.route);
  }
}

}  // namespace
