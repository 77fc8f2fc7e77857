#ifndef TALVOREN_CONVERT_EXPORT_COPY_H_
#define TALVOREN_CONVERT_EXPORT_COPY_H_

#include <string>
#include <string_view>

namespace convert {

// The export is read in chunks of this many bytes.
inline constexpr int kChunkSize = 95;

// Turns the bytes of "scopus.csv" into those of "scopus.txt": every LF gets a
// CR before it, each pair of CRs becomes one, and the UTF-8 letters u, o with
// diaeresis, o with stroke, a with diaeresis and a with ring (lower case
// only) are spelled "ue", "oe", "o", "ae", "a".
//
// Fed chunk by chunk it gives the bytes that these replacements give on the
// whole file at once: a CR or a lead byte 0xC3 at the end of a chunk is held
// back until the next chunk shows what follows it.
class ExportConverter {
 public:
  // Appends the converted bytes of a chunk that is not the last one.
  void convert(std::string_view chunk, std::string& out);

  // Appends the converted last chunk (fewer than kChunkSize bytes, maybe
  // none) and everything still held back. The blanks at the end of this
  // chunk are not written: the export's trailing blanks are dropped only as
  // far as they lie within its last read.
  void finish(std::string_view last_chunk, std::string& out);

 private:
  void put(unsigned char byte, std::string& out);

  // Of a run of CRs, each pair is one CR whatever follows, so it is written
  // as soon as it is complete: only an odd CR waits, and nothing counts the
  // run, however long it is.
  bool carriage_return_ = false;  // a CR held back
  bool lead_byte_ = false;        // a 0xC3 held back
};

}  // namespace convert

#endif  // TALVOREN_CONVERT_EXPORT_COPY_H_
