#ifndef TALVOREN_PLATFORM_DBF_FORMAT_H_
#define TALVOREN_PLATFORM_DBF_FORMAT_H_

// The table file layout. All integers are little-endian.
//
// File header, 32 bytes at offset 0:
//   offset  size  meaning
//   0       1     version, always 0x03
//   1       1     year of the last change - 1900 (mod 256)
//   2       1     month of the last change (1-12)
//   3       1     day of the last change (1-31)
//   4       4     record count
//   8       2     header length: 32 x fields + 33
//   10      2     record length: 1 + the sum of the field widths
//   12      20    zero
//
// Field descriptor, 32 bytes per field, from offset 32:
//   offset  size  meaning
//   0       11    field name, upper-cased, NUL-padded
//   11      1     type letter, upper-cased: 'C' or 'N'
//   12      4     zero
//   16      1     N: width.  C: low byte of the width
//   17      1     N: decimals.  C: high byte of the width
//   18      14    zero
//
// After the descriptors one byte 0x0D ends the header. Records follow, each a
// flag byte (' ', or '*' when marked deleted) and the fields at full width.
// Nothing follows the last record: no 0x1A end-of-file byte.
//
// A character field keeps the high byte of its width in the decimals byte,
// so a field 20,704 wide is stored as 0xE0, 0x50; that is how the line table
// holds a whole text line in one field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_file.h"

namespace platform {

// One field of a table, as its descriptor gives it. For a character field
// `width` is the whole width (low byte + 256 x high byte on disk) and
// `decimals` is 0.
struct Field {
  std::string name;  // upper-cased, at most 10 bytes
  char type;         // 'C' or 'N'
  int width;
  int decimals;
  int offset;        // of the field within the record, after the flag byte
};

}  // namespace platform

namespace platform::dbf {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr char kVersion = 0x03;
inline constexpr char kHeaderEnd = 0x0D;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kDateOffset = 1;
inline constexpr std::size_t kRecordCountOffset = 4;
inline constexpr std::size_t kHeaderLengthOffset = 8;
inline constexpr std::size_t kRecordLengthOffset = 10;

inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameSize = 11;   // 10 bytes and a NUL at least
inline constexpr std::size_t kMaxNameLength = 10;
inline constexpr std::size_t kTypeOffset = 11;
inline constexpr std::size_t kWidthOffset = 16;
inline constexpr std::size_t kDecimalsOffset = 17;

inline constexpr int kMaxCharacterWidth = 65535;
inline constexpr int kMaxNumericWidth = 255;
inline constexpr std::size_t kMaxHeaderLength = 65535;
inline constexpr std::size_t kMaxRecordLength = 65535;
// One short of the 32-bit count, so that the number one past the last record
// still fits where records are numbered.
inline constexpr std::uint32_t kMaxRecordCount = 0xFFFFFFFE;

// Little-endian integers in byte buffers.
void encode_u16(char* out, std::uint16_t value);
void encode_u32(char* out, std::uint32_t value);
std::uint16_t decode_u16(const char* in);
std::uint32_t decode_u32(const char* in);

struct Header {
  Date last_change{1900, 1, 1};
  std::uint32_t record_count = 0;
  std::uint16_t header_length = 0;
  std::uint16_t record_length = 0;
};

// 32 bytes.
std::string encode_header(const Header& header);
// REQUIRES: bytes.size() >= kHeaderSize. Checks only the version byte; the
// lengths are checked against the descriptors by decode_layout.
Header decode_header(std::string_view bytes, const std::string& file);

// The size of a field as a descriptor stores it: a length and a decimals
// number. A character field has no decimals; the decimals number holds the
// high byte of its width instead, so its width is length + 256 x decimals.
// Table definitions give field sizes the same way.
struct StoredSize {
  int length;
  int decimals;
};
// The field of this name and type (kept as given) with its width and
// decimals taken from `size`; offset 0. Types other than C are sized as N.
Field field_of_size(std::string name, char type, StoredSize size);
// The inverse, as a descriptor stores `field`.
// REQUIRES: the field passed check_field.
StoredSize stored_size(const Field& field);

// 32 bytes. REQUIRES: the field passed check_field.
std::string encode_descriptor(const Field& field);
// The field at `offset` within the field bytes of a record.
// REQUIRES: bytes.size() >= kDescriptorSize.
Field decode_descriptor(std::string_view bytes, int offset,
                        const std::string& file);

// Throws Error("cannot create", file, ...) for a field that the layout cannot
// hold: a name empty or longer than 10, a type other than C and N, a width
// that is not positive or too large for its type, bad decimals.
void check_field(const Field& field, const std::string& file);

// Header length and record length that the fields give.
std::size_t header_length_for(const std::vector<Field>& fields);
std::size_t record_length_for(const std::vector<Field>& fields);

// Everything a table file starts with: header, descriptors, terminator.
std::string encode_layout(const Header& header,
                          const std::vector<Field>& fields);

struct Layout {
  Header header;
  std::vector<Field> fields;  // offsets counted from the first field byte
};

// Decodes the header area of a table file (`bytes` holds at least its first
// header_length bytes, or all of the file when it is shorter) and checks it
// against a file of `file_size` bytes. Throws
// Error("cannot open", file, "not a valid table (...)") when the header
// length is not 32 x fields + 33, the record length not 1 + the widths, the
// record count above kMaxRecordCount, or the file too short for its records. Any bytes at all give a layout that
// passed these checks or that error; nothing past the longest header is read.
Layout decode_layout(std::string_view bytes, std::uint64_t file_size,
                     const std::string& file);

}  // namespace platform::dbf

#endif  // TALVOREN_PLATFORM_DBF_FORMAT_H_
