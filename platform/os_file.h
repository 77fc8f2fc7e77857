#ifndef TALVOREN_PLATFORM_OS_FILE_H_
#define TALVOREN_PLATFORM_OS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Where a name stands in the file system, however it is spelled: on POSIX
// its folder's identity and its last part; on Windows the full path that
// the system gives for it. A symbolic link there is that link, not the file
// it leads to.
struct NamePlace {
  FileIdentity folder;
  std::string entry;
  bool operator==(const NamePlace&) const = default;
};

// Whether the run reads a file back once it has written it: such a file
// must be a regular one, where a device or a pipe would give back nothing
// or never end.
enum class ReadBack { kNo, kYes };

// A file of the current directory, read and written as raw bytes at explicit
// offsets. Every failure throws Error naming the file. The only code that
// knows which operating system it runs on lives behind this class (one
// implementation file per system), together with the console.
class OsFile {
 public:
  enum class Mode { kRead, kReadWrite, kCreate, kAppendCreate };

  OsFile() = default;
  // kRead: must exist. kReadWrite: must exist, opened for both.
  // kCreate: created or truncated, read and write. kAppendCreate: created
  // or truncated, written at the end only (printed lines). A file created
  // or truncated gets this moment as its modification time, empty or not.
  // With ReadBack::kYes, a name that leads to anything but a regular file
  // throws Error before a byte of it changes.
  OsFile(const std::string& name, Mode mode, ReadBack read_back = ReadBack::kNo);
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
  // None when the system cannot tell (on Windows a device, or a zero file
  // index, as some network file systems give), so that it never matches
  // another.
  std::optional<FileIdentity> identity() const;
  // A second handle on this open file, for reading it without opening its
  // name again; it starts where this one stands on POSIX, at 0 on Windows.
  OsFile duplicate() const;
  // The places of the name this file was opened by and of every symbolic
  // link that it led through, then the file's own. Read after the opening,
  // so a link changed in between is seen as it is now.
  std::vector<NamePlace> route() const;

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
// and whatever creates it next reports what stands in the way. A name that a
// file kept unchanged was reached by is left too, and so is its last name;
// any other link to it is only a link, and goes. A name that leads to a
// folder stays, as a folder does: it may be on the way to a kept or written
// file ("link/file"), which would be lost with it.
void os_erase_file(const std::string& name);

// Opens `name` for reading and holds it open while it lives; until then the
// file is never written: an OsFile opened for writing that turns out to be
// that file, under whatever name, throws Error("cannot create" or "cannot
// open", its own name, "it is the same file as " + name) before a byte of it
// changes. os_erase_file leaves alone `name`, every symbolic link it led
// through and the name it reached, whatever other names the file has:
// erased, any of them would leave `name` leading nowhere after the run. Nor
// does it erase the file's last name, wherever that is. Held open, the file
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
  // True when a name at `place` is one that a kept file was reached by.
  static bool is_on_route(const NamePlace& place);

 private:
  OsFile file_;
  bool kept_ = false;
};

// While it lives, no two names that are written are one file: an OsFile
// opened for writing that is, at that moment, the file that a name written
// before leads to, throws Error("cannot create" or "cannot open", its own
// name, "it is the same file as " + the other name) before a byte of either
// changes. Nor does os_erase_file take a name that a name written leads
// through or to: the file written would be lost with it. Both are judged
// from the names as they stand then, each looked up again: an identity
// remembered from earlier may belong to a new file by then, once the file
// that had it is gone. Only regular files count; a device may take any
// number of outputs. Held for one run, so that runs never see each other's
// files.
class KeepOutputsApart {
 public:
  KeepOutputsApart();
  ~KeepOutputsApart();
  KeepOutputsApart(const KeepOutputsApart&) = delete;
  KeepOutputsApart& operator=(const KeepOutputsApart&) = delete;

  // Throws the error above, else notes `name` as written; `opened` is the
  // file that it was opened on.
  static void claim(const FileIdentity& opened, const char* operation,
                    const std::string& name);
  // True when a name written, other than `name`, leads through or to the
  // name at `place`.
  static bool is_on_route(const NamePlace& place, const std::string& name);
  // `name` is gone: whatever file takes it next is a new one.
  static void forget(const std::string& name);

 private:
  std::vector<std::string> written_;
  KeepOutputsApart* outer_;
};

// The places of `name` and of every symbolic link that it leads through,
// then of the name it reaches, as they stand now; a name that cannot be
// looked at ends the list.
std::vector<NamePlace> os_route(const std::string& name);
// The file that `name` leads to now; none when it leads to no file, or the
// system cannot tell which.
std::optional<FileIdentity> os_identity(const std::string& name);

// Today's date in local time, for the DBF header.
struct Date { int year, month, day; };
Date os_today();

}  // namespace platform

#endif  // TALVOREN_PLATFORM_OS_FILE_H_
