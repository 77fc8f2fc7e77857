// Feeds arbitrary bytes, as the whole of a file, to the decoders of the table
// header and of the index file. A file that is neither must give Error and
// nothing worse; what a decoder accepts must keep the promises its readers
// count on.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dbf_format.h"
#include "platform/error.h"
#include "platform/index_file.h"

namespace {

void check(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}

// As a table is opened: the decoder sees the start of the file, at most one
// byte more than the longest header, and the size of the whole.
void table(std::string_view file) {
  platform::dbf::Layout layout;
  try {
    layout = platform::dbf::decode_layout(
        file.substr(0, platform::dbf::kMaxHeaderLength + 1), file.size(), "fuzz.dbf");
  } catch (const platform::Error&) {
    return;
  }
  const platform::dbf::Header& header = layout.header;
  check(header.header_length == platform::dbf::header_length_for(layout.fields),
        "the header length fits the descriptors");
  check(header.record_length == platform::dbf::record_length_for(layout.fields),
        "the record length fits the widths");
  check(header.header_length + std::uint64_t{header.record_count} * header.record_length <=
            file.size(),
        "every record lies within the file");
  check(header.record_count <= platform::dbf::kMaxRecordCount,
        "no more records than a table can hold");
  int offset = 0;
  for (const platform::Field& field : layout.fields) {
    check(field.type == 'C' || field.type == 'N', "a field is C or N");
    check(field.width > 0, "a field has a width");
    check(field.offset == offset, "fields follow one another");
    offset += field.width;
  }
}

// As read_index_file decodes the bytes of an index file; what it accepts
// must come back the same when written out and decoded again.
void index(std::string_view file) {
  platform::idx::Entries entries;
  try {
    entries = platform::idx::decode_entries(file, "fuzz.idx");
  } catch (const platform::Error&) {
    return;
  }
  const platform::idx::Header& header = entries.header;
  check(entries.keys.size() == header.entry_count &&
            entries.records.size() == header.entry_count,
        "as many entries as the header counts");
  std::string again = platform::idx::encode_header(header);
  for (std::size_t i = 0; i < entries.keys.size(); ++i) {
    check(entries.keys[i].size() == header.key_length, "every key has the key length");
    again += platform::idx::encode_entry(entries.keys[i], entries.records[i]);
  }
  platform::idx::Entries reread = platform::idx::decode_entries(again, "fuzz.idx");
  check(reread.header.key_length == header.key_length &&
            reread.header.entry_count == header.entry_count &&
            reread.header.unique == header.unique &&
            reread.header.key_text == header.key_text && reread.keys == entries.keys &&
            reread.records == entries.records,
        "an index decodes the same after writing it out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  table(file);
  index(file);
  return 0;
}
