#include <algorithm>
#include <string>
#include <string_view>

#include "convert/phases.h"
#include "platform/byte_stream.h"
#include "platform/text.h"

namespace convert {

namespace {

constexpr int kHeadSize = 3;
constexpr int kChunkSize = 512;
constexpr char kEndOfFile = 0x1A;

}  // namespace

// The distinct places of cs2, sorted: "temp.txt" as printed lines (a line
// feed before each place), then "cities.txt", a byte copy of it without the
// leading line feed. "temp.txt" stays open as the printed-line file; the
// next phase closes it.
void city_lists(platform::Runtime& run) {
  run.open_table("cs2");
  run.set_unique_indexes(true);
  run.create_index("country2", "country2",
                   [&run] { return std::string(run.field("country2")); });

  platform::erase_file("temp.txt");
  run.open_printed_file("temp.txt", platform::ReadBack::kYes);
  run.set_printed_output(true);
  // country and country2 hold the same place, so printing country under
  // the country2 key prints that key's place.
  while (!run.at_end()) {
    run.print_line(std::string(platform::trim_right(run.field("country"))));
    run.skip_record();
  }
  run.close_all_tables();
  run.set_unique_indexes(false);
  platform::erase_file("inst.txt");

  // Every printed line has reached "temp.txt" already, so a second,
  // read-only opening sees the whole list while the file stays open.
  const std::string vinp = "temp.txt";
  const std::string vout = "cities.txt";
  platform::ByteStream infile = platform::open_for_reading(vinp);
  platform::erase_file(vout);
  platform::ByteStream outfile = platform::create_file(vout);

  // Head: the leading line break is dropped; only bytes read are written.
  std::string buffer(kHeadSize, ' ');
  int v1 = platform::read_bytes(infile, buffer, kHeadSize);
  std::string_view head(buffer.data(), static_cast<std::size_t>(std::max(v1, 0)));
  if (head.starts_with("\r\n")) {
    head.remove_prefix(2);
  } else if (head.starts_with('\n')) {
    head.remove_prefix(1);
  }
  platform::write_bytes(outfile, head);

  // Chunks: end-of-file bytes go; the last, short chunk loses its trailing
  // blanks, which are the padding that no byte was read into.
  buffer.assign(kChunkSize, ' ');
  for (;;) {
    v1 = platform::read_bytes(infile, buffer, kChunkSize);
    std::erase(buffer, kEndOfFile);
    if (v1 < kChunkSize) {
      int v2 = static_cast<int>(platform::trim_right(buffer).size());
      platform::write_bytes(outfile, buffer, v2);
      break;
    }
    platform::write_bytes(outfile, buffer);
    buffer.assign(kChunkSize, ' ');
  }

  platform::close_file(infile);
  platform::close_file(outfile);
}

}  // namespace convert
