#ifndef TALVOREN_PLATFORM_REPARSE_LINKS_H_
#define TALVOREN_PLATFORM_REPARSE_LINKS_H_

// Windows symbolic links as their reparse data holds them. Only bytes and
// text here, no system call: every build compiles this, so that the tests
// on any system follow the links that the Windows build follows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A name in the UTF-16 of the system's wide calls.
using WideName = std::u16string;

struct LinkTarget {
  WideName path;
  bool relative = false;  // to the folder the link stands in
};

// The reparse data of a symbolic link, byte by byte (little-endian):
//   offset size
//     0     4   reparse tag, IO_REPARSE_TAG_SYMLINK
//     4     2   length of the data from offset 8 on
//     6     2   reserved
//     8     2   offset of the substitute name, from byte 20
//    10     2   length of the substitute name, in bytes
//    12     2   offset of the print name, from byte 20
//    14     2   length of the print name, in bytes
//    16     4   flags: 1 for a target relative to the link's folder
//    20     -   the names, UTF-16
constexpr std::uint32_t kSymlinkTag = 0xA000000C;
constexpr std::uint32_t kSymlinkRelative = 1;
constexpr std::size_t kSymlinkNamesAt = 20;

// The target that `reparse_data` holds; none when it is another kind of
// reparse point's, or shorter than its own offsets say.
std::optional<LinkTarget> symlink_target(std::span<const unsigned char> reparse_data);

// The name that a link at `link` with `target` leads to: a relative target
// is read from the link's folder, or from the root of its drive or share
// when it begins with a separator (\dir\x; kept as it is when the link's
// name has no drive); an absolute one (\??\C:\...) is turned into the
// form the wide calls take (\\?\C:\...). The system takes a name
// of that form as it stands, so its "." and ".." parts are resolved here.
WideName link_destination(std::u16string_view link, const LinkTarget& target);

// Looks at one name itself, a link not followed, and gives its reparse
// data; none when it is no link or cannot be opened.
using ReparseDataOf =
    std::function<std::optional<std::vector<unsigned char>>(const WideName& name)>;

// Follows `name` through the symbolic links it leads through, at most
// `most_links` of them, handing each name on the way to `reparse_data_of`,
// `name` first. The walk ends at a name that is no symbolic link.
void follow_links(WideName name, int most_links, const ReparseDataOf& reparse_data_of);

}  // namespace platform

#endif  // TALVOREN_PLATFORM_REPARSE_LINKS_H_
