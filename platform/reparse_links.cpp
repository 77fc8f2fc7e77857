#include "platform/reparse_links.h"

#include <utility>

#include "platform/dbf_format.h"

namespace platform {

namespace {

constexpr std::u16string_view kAbsolutePrefix = u"\\??\\";  // as the data holds it
constexpr std::u16string_view kWidePrefix = u"\\\\?\\";     // as the wide calls take it
constexpr std::u16string_view kNetworkShare = u"UNC\\";

const char* bytes_at(std::span<const unsigned char> bytes, std::size_t at) {
  return reinterpret_cast<const char*>(bytes.data() + at);
}

// The folder part of `name` with its closing separator, "" for a plain name.
std::u16string_view folder_part(std::u16string_view name) {
  std::u16string_view::size_type separator = name.find_last_of(u"\\/");
  return separator == std::u16string_view::npos ? std::u16string_view()
                                                : name.substr(0, separator + 1);
}

char16_t ascii_upper(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// Whether `name` begins with UNC\, in any case, as the system reads it.
bool is_network_share(std::u16string_view name) {
  if (name.size() < kNetworkShare.size()) return false;
  for (std::size_t k = 0; k < kNetworkShare.size(); ++k) {
    if (ascii_upper(name[k]) != kNetworkShare[k]) return false;
  }
  return true;
}

// The length of the root of a \\?\ name, its closing separator included:
// \\?\C:\, \\?\Volume{...}\ or \\?\UNC\server\share\. ".." never climbs
// above it.
std::size_t root_length(std::u16string_view name) {
  std::size_t parts = is_network_share(name.substr(kWidePrefix.size())) ? 3 : 1;
  std::size_t end = kWidePrefix.size();
  while (parts-- > 0) {
    std::size_t separator = name.find(u'\\', end);
    if (separator == std::u16string_view::npos) return name.size();
    end = separator + 1;
  }
  return end;
}

// The drive or share that `name` lies on, without a closing separator:
// \\?\C:, \\?\UNC\server\share or C:; "" for a name that names none.
std::u16string_view drive_part(std::u16string_view name) {
  if (name.starts_with(kWidePrefix)) {
    std::u16string_view root = name.substr(0, root_length(name));
    return root.ends_with(u'\\') ? root.substr(0, root.size() - 1) : root;
  }
  const bool drive_letter = name.size() >= 2 && name[1] == u':' &&
                            ascii_upper(name[0]) >= u'A' && ascii_upper(name[0]) <= u'Z';
  return drive_letter ? name.substr(0, 2) : std::u16string_view();
}

// `name` with its "." and ".." parts resolved, as the system would do for
// a name of another form. REQUIRES: `name` begins with \\?\.
WideName resolved(std::u16string_view name) {
  const std::size_t root = root_length(name);
  std::vector<std::u16string_view> parts;
  for (std::size_t start = root; start < name.size();) {
    std::size_t end = name.find(u'\\', start);
    if (end == std::u16string_view::npos) end = name.size();
    std::u16string_view part = name.substr(start, end - start);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  WideName out(name.substr(0, root));
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += u'\\';
    out += parts[k];
  }
  return out;
}

}  // namespace

std::optional<LinkTarget> symlink_target(std::span<const unsigned char> reparse_data) {
  if (reparse_data.size() < kSymlinkNamesAt ||
      dbf::decode_u32(bytes_at(reparse_data, 0)) != kSymlinkTag)
    return std::nullopt;
  const std::size_t offset = dbf::decode_u16(bytes_at(reparse_data, 8));
  const std::size_t length = dbf::decode_u16(bytes_at(reparse_data, 10));
  if (kSymlinkNamesAt + offset + length > reparse_data.size()) return std::nullopt;
  LinkTarget target;
  target.relative = (dbf::decode_u32(bytes_at(reparse_data, 16)) & kSymlinkRelative) != 0;
  for (std::size_t at = kSymlinkNamesAt + offset; at + 1 < kSymlinkNamesAt + offset + length;
       at += 2)
    target.path += static_cast<char16_t>(dbf::decode_u16(bytes_at(reparse_data, at)));
  return target;
}

WideName link_destination(std::u16string_view link, const LinkTarget& target) {
  WideName name;
  if (target.relative && target.path.starts_with(u'\\')) {
    // \dir\x: from the root of the link's own drive.
    name = WideName(drive_part(link)) + target.path;
  } else if (target.relative) {
    name = WideName(folder_part(link)) + target.path;
  } else if (target.path.starts_with(kAbsolutePrefix)) {
    name = WideName(kWidePrefix) + target.path.substr(kAbsolutePrefix.size());
  } else {
    name = target.path;
  }
  return name.starts_with(kWidePrefix) ? resolved(name) : name;
}

void follow_links(WideName name, int most_links, const ReparseDataOf& reparse_data_of) {
  for (int step = 0; step <= most_links; ++step) {
    std::optional<std::vector<unsigned char>> data = reparse_data_of(name);
    if (!data) return;
    std::optional<LinkTarget> target = symlink_target(*data);
    if (!target) return;
    name = link_destination(name, *target);
  }
}

}  // namespace platform
