#ifndef TALVOREN_PLATFORM_OS_FILE_H_
#define TALVOREN_PLATFORM_OS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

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
  // truncated, written at the end only (printed lines).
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
// and whatever creates it next reports what stands in the way.
void os_erase_file(const std::string& name);

// Which file a name leads to, through links: a file reached by two names has
// one identity (device and inode; volume serial number and file index).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};
// None when the name leads to nothing that can be asked.
std::optional<FileIdentity> os_file_identity(const std::string& name);

// While it lives, the file that `name` leads to is never written: an OsFile
// opened for writing that turns out to be that file, under whatever name,
// throws Error("cannot create" or "cannot open", its own name,
// "it is the same file as " + name) before a byte of it changes.
class KeepUnchanged {
 public:
  explicit KeepUnchanged(const std::string& name);
  ~KeepUnchanged();
  KeepUnchanged(const KeepUnchanged&) = delete;
  KeepUnchanged& operator=(const KeepUnchanged&) = delete;

  // Throws the error above when `opened` is a file kept unchanged.
  // `operation` and `name` describe the opening.
  static void check(const FileIdentity& opened, const char* operation,
                    const std::string& name);

 private:
  bool kept_ = false;
};

// Today's date in local time, for the DBF header.
struct Date { int year, month, day; };
Date os_today();

}  // namespace platform

#endif  // TALVOREN_PLATFORM_OS_FILE_H_
