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

// A byte that a replacement may take or that ends a run of CRs.
bool is_special(char byte) {
  return byte == static_cast<char>(kCarriageReturn) ||
         byte == static_cast<char>(kLineFeed) || byte == static_cast<char>(kLeadByte);
}

}  // namespace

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
    if (carriage_return_) out += static_cast<char>(kCarriageReturn);
    carriage_return_ = !carriage_return_;
    return;
  }
  // The LF brings a CR of its own, which pairs with a CR held back: either
  // way one CR goes before it. Any other byte ends the run as it stands.
  if (byte == kLineFeed || carriage_return_) out += static_cast<char>(kCarriageReturn);
  carriage_return_ = false;
  if (byte == kLeadByte) {
    lead_byte_ = true;
  } else {
    out += static_cast<char>(byte);
  }
}

void ExportConverter::convert(std::string_view chunk, std::string& out) {
  const char* at = chunk.data();
  const char* const end = at + chunk.size();
  while (at < end) {
    if (!lead_byte_ && *at == static_cast<char>(kCarriageReturn)) {
      // A run of CRs is written a pair at a time, the odd one held back.
      const char* run = at;
      while (at < end && *at == static_cast<char>(kCarriageReturn)) ++at;
      std::size_t count = static_cast<std::size_t>(at - run) + (carriage_return_ ? 1 : 0);
      out.append(count / 2, static_cast<char>(kCarriageReturn));
      carriage_return_ = count % 2 == 1;
    } else if (lead_byte_ || carriage_return_ || is_special(*at)) {
      put(static_cast<unsigned char>(*at++), out);
    } else {
      // Bytes that no replacement takes pass as they are, all at once.
      const char* plain = at;
      while (at < end && !is_special(*at)) ++at;
      out.append(plain, at);
    }
  }
}

void ExportConverter::finish(std::string_view last_chunk, std::string& out) {
  std::size_t start = out.size();
  convert(last_chunk, out);
  if (carriage_return_) out += static_cast<char>(kCarriageReturn);
  carriage_return_ = false;
  if (lead_byte_) out += static_cast<char>(kLeadByte);
  lead_byte_ = false;
  // What was held back is no blank, so the cut stops before it.
  std::size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos || end < start ? start : end + 1);
}

void export_copy(platform::Runtime&, const platform::KeepUnchanged& input) {
  // Converted chunks are gathered and written in blocks of about this size.
  constexpr std::size_t kWriteBlock = 64 * 1024;

  platform::ByteStream infile = platform::open_for_reading(input);
  platform::erase_file("data2.txt");
  // Line loading reads the copy back: it must keep what is written.
  platform::ByteStream outfile =
      platform::create_file("scopus.txt", platform::ReadBack::kYes);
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
