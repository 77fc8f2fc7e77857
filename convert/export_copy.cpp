#include "convert/export_copy.h"

#include <algorithm>

#include "convert/phases.h"
#include "platform/byte_stream.h"

namespace convert {

namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kLeadByte = 0xC3;

// The ASCII spelling of the letter whose second UTF-8 byte this is, or
// nullptr when the pair is left as it stands (capitals among them).
const char* spelling(unsigned char second) {
  switch (second) {
    case 0xBC:
      return "ue";  // u with diaeresis
    case 0xB6:
      return "oe";  // o with diaeresis
    case 0xB8:
      return "o";  // o with stroke
    case 0xA4:
      return "ae";  // a with diaeresis
    case 0xA5:
      return "a";  // a with ring
    default:
      return nullptr;
  }
}

}  // namespace

void ExportConverter::put_carriage_returns(int count, std::string& out) {
  out.append(static_cast<std::size_t>(count),
             static_cast<char>(kCarriageReturn));
}

void ExportConverter::put(unsigned char byte, std::string& out) {
  if (lead_byte_) {
    lead_byte_ = false;
    if (const char* letters = spelling(byte)) {
      out += letters;
      return;
    }
    out += static_cast<char>(kLeadByte);
  }
  if (byte == kCarriageReturn) {
    ++carriage_returns_;
    return;
  }
  // The LF brings a CR of its own, so a run of n CRs before it reduces as a
  // run of n + 1; any other byte ends a run of n.
  if (byte == kLineFeed) {
    put_carriage_returns((carriage_returns_ + 2) / 2, out);
    out += static_cast<char>(kLineFeed);
  } else {
    put_carriage_returns((carriage_returns_ + 1) / 2, out);
    if (byte == kLeadByte) {
      lead_byte_ = true;
    } else {
      out += static_cast<char>(byte);
    }
  }
  carriage_returns_ = 0;
}

void ExportConverter::convert(std::string_view chunk, std::string& out) {
  for (char byte : chunk) put(static_cast<unsigned char>(byte), out);
}

void ExportConverter::finish(std::string_view last_chunk, std::string& out) {
  std::size_t start = out.size();
  convert(last_chunk, out);
  put_carriage_returns((carriage_returns_ + 1) / 2, out);
  carriage_returns_ = 0;
  if (lead_byte_) out += static_cast<char>(kLeadByte);
  lead_byte_ = false;
  // What was held back is no blank, so the cut stops before it.
  std::size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos || end < start ? start : end + 1);
}

void export_copy(platform::Runtime&) {
  // Converted chunks are gathered and written in blocks of about this size.
  constexpr std::size_t kWriteBlock = 64 * 1024;

  platform::ByteStream infile = platform::open_for_reading("scopus.csv");
  platform::erase_file("data2.txt");
  platform::ByteStream outfile = platform::create_file("scopus.txt");
  ExportConverter converter;
  std::string buffer;
  std::string converted;
  for (;;) {
    buffer.assign(kChunkSize, ' ');
    int v1 = platform::read_bytes(infile, buffer, kChunkSize);
    if (v1 < kChunkSize) {
      converter.finish(std::string_view(buffer).substr(0, std::max(v1, 0)),
                       converted);
      break;
    }
    converter.convert(buffer, converted);
    if (converted.size() >= kWriteBlock) {
      platform::write_bytes(outfile, converted);
      converted.clear();
    }
  }
  platform::write_bytes(outfile, converted);
  platform::close_file(infile);
  platform::close_file(outfile);
}

}  // namespace convert
