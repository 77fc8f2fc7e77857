#ifndef TALVOREN_PLATFORM_OS_FILE_H_
#define TALVOREN_PLATFORM_OS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Which file an open file is, whatever name it was opened by: a file reached
// by two names has one identity (device and inode; volume serial number and
// file identifier). Windows gives a 128-bit identifier where the file system
// has one and a 64-bit index elsewhere; `kind` says which, and identities of
// two kinds never match.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file_high = 0;
  std::uint64_t file = 0;
  int kind = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file of the current directory, read and written as raw bytes at explicit
// offsets. Every failure throws Error naming the file. The only code that
// knows which operating system it runs on lives behind this class (one
// implementation file per system), together with the console.
class OsFile {
 public:
  enum class Mode { kRead, kReadWrite, kCreate, kAppendCreate };

  OsFile() = default;
  // kRead: must exist. kReadWrite: must exist, opened for both.
  // kCreate: created or truncated, read and write. kAppendCreate: created or
  // truncated, written at the end only (printed lines). A file created or
  // truncated gets this moment as its modification time, empty or not.
  OsFile(const std::string& name, Mode mode);
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;
  ~OsFile();  // closes quietly; call close() where a failure must be seen

  bool is_open() const;
  const std::string& name() const { return name_; }

  // Reads up to n bytes at offset; fewer only at the end of the file.
  std::size_t read_at(std::uint64_t offset, void* data, std::size_t n);
  // Reads up to n bytes at the current position (sequential files).
  std::size_t read(void* data, std::size_t n);
  void write_at(std::uint64_t offset, const void* data, std::size_t n);
  // Writes at the current position (sequential and printed-line files).
  void write(const void* data, std::size_t n);
  std::uint64_t size();
  void truncate(std::uint64_t size);
  void close();
  // None when the system cannot tell (a device; a zero file index, as some
  // network file systems give), so that it never matches another.
  std::optional<FileIdentity> identity() const;
  // A second handle on this open file, for reading it without opening its
  // name again; it starts where this one stands on POSIX, at 0 on Windows.
  OsFile duplicate() const;

 private:
  std::string name_;
#ifdef _WIN32
  void* handle_ = nullptr;
  std::uint64_t position_ = 0;  // of read() and write(); untouched by *_at
#else
  int fd_ = -1;
#endif
};

bool os_file_exists(const std::string& name);  // file or directory
// Never fails: a file that is missing or cannot be erased stays as it is,
// and whatever creates it next reports what stands in the way. The last name
// of a file kept unchanged is left too (a link to it is only a link, and
// goes).
void os_erase_file(const std::string& name);

// Opens `name` for reading and holds it open while it lives; until then the
// file is never written: an OsFile opened for writing that turns out to be
// that file, under whatever name, throws Error("cannot create" or "cannot
// open", its own name, "it is the same file as " + name) before a byte of it
// changes, and os_erase_file leaves its last name alone. Held open, the file
// keeps its identity even when its name is given to another file, so no
// later file can take it over.
class KeepUnchanged {
 public:
  // Throws Error("cannot open", name, reason) as OsFile does.
  explicit KeepUnchanged(const std::string& name);
  ~KeepUnchanged();
  KeepUnchanged(const KeepUnchanged&) = delete;
  KeepUnchanged& operator=(const KeepUnchanged&) = delete;

  // The kept file itself through a handle of its own, whatever its name
  // leads to by now. On POSIX the handles share one position, which only
  // the returned one moves: REQUIRES: called once.
  OsFile reading() const;

  // Throws the error above when `opened` is a file kept unchanged.
  // `operation` and `name` describe the opening.
  static void check(const FileIdentity& opened, const char* operation,
                    const std::string& name);
  // True when a name that is the file `named` itself, no link followed,
  // is the last of its `links` names and that file is kept unchanged.
  static bool is_last_name(const FileIdentity& named, std::uint64_t links);

 private:
  OsFile file_;
  bool kept_ = false;
};

// Today's date in local time, for the DBF header.
struct Date { int year, month, day; };
Date os_today();

}  // namespace platform

#endif  // TALVOREN_PLATFORM_OS_FILE_H_
