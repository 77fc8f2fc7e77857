/*
 * Converts the table file layout between bytes and the Header, Field and Layout values, and checks
 * fields before a table is created. Integers go through the little-endian encode and decode
 * helpers. encode_layout joins the header, one descriptor per field and the 0x0D terminator, and
 * decode_layout takes them apart again and checks the stored lengths, record count and file size
 * against the descriptors. Malformed files give "cannot open ... not a valid table" errors, and
 * unfit fields give "cannot create" errors.
 */
#include "platform/dbf_format.h"

#include <cstdio>

#include "platform/error.h"

namespace platform::dbf {

namespace {

// Every malformed-file check in decode_header, decode_descriptor and decode_layout throws the
// error this builds.
Error invalid(const std::string& file, const std::string& why) {
  return Error("cannot open", file, "not a valid table (" + why + ")");
}

// Reads a byte as 0 to 255, so bytes of 0x80 and above do not turn negative when widened to int or
// printed.
unsigned char byte_at(std::string_view bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]);
}

}  // namespace

void encode_u16(char* out, std::uint16_t value) {
  // Low byte first: 0x1234 becomes 0x34, 0x12.
  out[0] = static_cast<char>(value & 0xFF);
  out[1] = static_cast<char>((value >> 8) & 0xFF);
}

void encode_u32(char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint16_t decode_u16(const char* in) {
  // The bytes are unsigned, so a byte of 0x80 or more is not sign-extended before the shift.
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t decode_u32(const char* in) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  return static_cast<std::uint32_t>(bytes[0]) |
         (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::string encode_header(const Header& header) {
  std::string bytes(kHeaderSize, '\0');
  bytes[kVersionOffset] = kVersion;
  // Only the offset from 1900 is kept, modulo 256, so decoding gives back years from 1900 through
  // 1900 + 255 only.
  bytes[kDateOffset] = static_cast<char>((header.last_change.year - 1900) & 0xFF);
  bytes[kDateOffset + 1] = static_cast<char>(header.last_change.month);
  bytes[kDateOffset + 2] = static_cast<char>(header.last_change.day);
  encode_u32(&bytes[kRecordCountOffset], header.record_count);
  encode_u16(&bytes[kHeaderLengthOffset], header.header_length);
  encode_u16(&bytes[kRecordLengthOffset], header.record_length);
  return bytes;
}

Header decode_header(std::string_view bytes, const std::string& file) {
  if (bytes.size() < kHeaderSize) throw invalid(file, "too short for a header");
  // Only the version byte is checked here. A short buffer is refused just above, so the fixed
  // offsets below stay in range.
  if (bytes[kVersionOffset] != kVersion) {
    char why[64];
    std::snprintf(why, sizeof why, "first byte 0x%02X, expected 0x03",
                  byte_at(bytes, kVersionOffset));
    throw invalid(file, why);
  }
  Header header;
  header.last_change = {1900 + byte_at(bytes, kDateOffset),
                        byte_at(bytes, kDateOffset + 1),
                        byte_at(bytes, kDateOffset + 2)};
  header.record_count = decode_u32(&bytes[kRecordCountOffset]);
  header.header_length = decode_u16(&bytes[kHeaderLengthOffset]);
  header.record_length = decode_u16(&bytes[kRecordLengthOffset]);
  return header;
}

void check_field(const Field& field, const std::string& file) {
  auto refuse = [&](const std::string& why) {
    return Error("cannot create", file, "field \"" + field.name + "\" " + why);
  };
  if (field.name.empty()) throw Error("cannot create", file, "a field has no name");
  if (field.name.size() > kMaxNameLength)
    throw refuse("has a name longer than 10 characters");
  // The comparison is case-sensitive, so a lower-case type letter is refused here even though
  // encode_descriptor would upper-case it.
  if (field.type != 'C' && field.type != 'N')
    throw refuse(std::string("has the unknown type \"") + field.type + "\"");
  if (field.width <= 0) throw refuse("has no positive width");
  // A character field's width spans two bytes, so it goes up to 65,535. Its decimals are not
  // looked at, since stored_size uses the decimals byte for the high byte of the width.
  if (field.type == 'C') {
    if (field.width > kMaxCharacterWidth)
      throw refuse("is " + std::to_string(field.width) +
                   " wide; a character field is below 65,536");
  } else {
    // A numeric field has one byte each for width and decimals. Decimals need a digit and the
    // point besides: width 5 allows up to 3 decimals (3 + 2 = 5) and refuses 4, while 0 decimals
    // needs no point.
    if (field.width > kMaxNumericWidth)
      throw refuse("is " + std::to_string(field.width) +
                   " wide; a numeric field is at most 255");
    // Room for at least a digit and the decimal point besides the decimals.
    if (field.decimals < 0 ||
        (field.decimals > 0 && field.decimals + 2 > field.width))
      throw refuse("has " + std::to_string(field.decimals) +
                   " decimals in a width of " + std::to_string(field.width));
  }
}

Field field_of_size(std::string name, char type, StoredSize size) {
  // A character field's decimals byte is the high byte of its width: length 0xE0 and decimals 0x50
  // give 224 + 256 x 80 = 20,704, and its decimals become 0.
  if (type == 'C') return {std::move(name), type, size.length + 256 * size.decimals, 0, 0};
  return {std::move(name), type, size.length, size.decimals, 0};
}

StoredSize stored_size(const Field& field) {
  // Splits the width back into its two bytes, so 20,704 gives 0xE0 and 0x50. A numeric field's
  // width and decimals pass as they are.
  if (field.type == 'C')
    return {field.width & 0xFF, (field.width >> 8) & 0xFF};
  return {field.width, field.decimals};
}

std::string encode_descriptor(const Field& field) {
  std::string bytes(kDescriptorSize, '\0');
  // At most 10 name bytes are copied, upper-cased. The rest of the name area stays NUL, which is
  // how decode_descriptor finds the end of the name.
  for (std::size_t i = 0; i < field.name.size() && i < kMaxNameLength; ++i) {
    char c = field.name[i];
    bytes[kNameOffset + i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  char type = field.type;
  if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
  bytes[kTypeOffset] = type;
  StoredSize size = stored_size(field);
  // The casts keep the low byte, and check_field's width limits make the value fit.
  bytes[kWidthOffset] = static_cast<char>(size.length);
  bytes[kDecimalsOffset] = static_cast<char>(size.decimals);
  return bytes;
}

Field decode_descriptor(std::string_view bytes, int offset,
                        const std::string& file) {
  // The name ends at the first NUL, or after all 11 name bytes if there is none, and it is taken
  // as stored, not upper-cased.
  std::size_t length = 0;
  while (length < kNameSize && bytes[kNameOffset + length] != '\0') ++length;
  Field field = field_of_size(std::string(bytes.substr(kNameOffset, length)),
                              bytes[kTypeOffset],
                              {byte_at(bytes, kWidthOffset), byte_at(bytes, kDecimalsOffset)});
  // This runs after field_of_size, so a width of 0 means both size bytes were 0 for a C field, or
  // the width byte was 0 for an N field.
  if (field.type != 'C' && field.type != 'N')
    throw invalid(file, "field \"" + field.name + "\" has the unknown type \"" +
                            std::string(1, field.type) + "\"");
  if (field.width <= 0)
    throw invalid(file, "field \"" + field.name + "\" has no width");
  // decode_layout passes the running sum of the earlier widths, counted from the first field byte
  // after the flag.
  field.offset = offset;
  return field;
}

std::size_t header_length_for(const std::vector<Field>& fields) {
  // A 32-byte header, 32 bytes per descriptor and one terminator byte: three fields give 32 + 96 +
  // 1 = 129.
  return kHeaderSize + kDescriptorSize * fields.size() + 1;
}

std::size_t record_length_for(const std::vector<Field>& fields) {
  // Starts at 1 for the flag byte, so widths 10 and 5 give 16.
  std::size_t length = 1;
  for (const Field& field : fields) length += static_cast<std::size_t>(field.width);
  return length;
}

std::string encode_layout(const Header& header,
                          const std::vector<Field>& fields) {
  std::string bytes = encode_header(header);
  for (const Field& field : fields) bytes += encode_descriptor(field);
  bytes += kHeaderEnd;
  return bytes;
}

Layout decode_layout(std::string_view bytes, std::uint64_t file_size,
                     const std::string& file) {
  Layout layout;
  layout.header = decode_header(bytes, file);
  const Header& header = layout.header;

  // The descriptors run up to the first 0x0D standing where a descriptor
  // would begin, which must lie within the longest header there is: past it
  // the field widths could add up beyond what an int holds.
  std::size_t at = kHeaderSize;
  int offset = 0;
  while (true) {
    // The bound on at allows at most 2,047 descriptors. Even at the widest, 2,047 x 65,535 is
    // about 134 million, well inside an int.
    if (at >= bytes.size() || at >= kMaxHeaderLength)
      throw invalid(file, "no end to the field descriptors");
    if (bytes[at] == kHeaderEnd) break;
    // A descriptor cut off by the end of the bytes is refused rather than read past the buffer.
    if (at + kDescriptorSize > bytes.size())
      throw invalid(file, "no end to the field descriptors");
    Field field = decode_descriptor(bytes.substr(at, kDescriptorSize), offset, file);
    offset += field.width;
    layout.fields.push_back(std::move(field));
    at += kDescriptorSize;
  }

  // Both stored lengths must equal what the descriptors give, because records are located at
  // header_length + (n - 1) x record_length.
  std::size_t expected_header = header_length_for(layout.fields);
  if (header.header_length != expected_header)
    throw invalid(file, "header length " + std::to_string(header.header_length) +
                            ", expected " + std::to_string(expected_header) +
                            " for " + std::to_string(layout.fields.size()) +
                            " fields");
  std::size_t expected_record = record_length_for(layout.fields);
  if (header.record_length != expected_record)
    throw invalid(file, "record length " + std::to_string(header.record_length) +
                            ", expected " + std::to_string(expected_record) +
                            " from the field widths");
  if (header.record_count > kMaxRecordCount)
    throw invalid(file, std::to_string(header.record_count) +
                            " records, more than a table holds");
  // Computed in 64 bits, since up to 4,294,967,294 records of up to 65,535 bytes overflow 32 bits.
  // Bytes after the last record are accepted.
  std::uint64_t needed = header.header_length +
                         std::uint64_t{header.record_count} * header.record_length;
  if (file_size < needed)
    throw invalid(file, std::to_string(file_size) + " bytes, too short for " +
                            std::to_string(header.record_count) + " records");
  return layout;
}

}  // namespace platform::dbf
