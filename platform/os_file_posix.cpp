#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/os_file.h"

namespace platform {

namespace {

const char* verb_for(OsFile::Mode mode) {
  return mode == OsFile::Mode::kRead || mode == OsFile::Mode::kReadWrite
             ? "cannot open"
             : "cannot create";
}

// No O_TRUNC: a file is cut only once it is known not to be one kept
// unchanged. A file to read back is opened for reading too, and without
// waiting, so that a pipe there is seen at once instead of holding the
// opening until another program reads it.
int flags_for(OsFile::Mode mode, ReadBack read_back) {
  const int no_wait = read_back == ReadBack::kYes ? O_NONBLOCK : 0;
  switch (mode) {
    case OsFile::Mode::kRead: return O_RDONLY | no_wait;
    case OsFile::Mode::kReadWrite: return O_RDWR | no_wait;
    case OsFile::Mode::kCreate: return O_RDWR | O_CREAT | no_wait;
    case OsFile::Mode::kAppendCreate:
      return (read_back == ReadBack::kYes ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | no_wait;
  }
  return O_RDONLY;
}

bool truncates(OsFile::Mode mode) {
  return mode == OsFile::Mode::kCreate || mode == OsFile::Mode::kAppendCreate;
}

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), 0,
          static_cast<std::uint64_t>(status.st_ino)};
}

// The system's own bound on the symbolic links that one name may lead
// through; a longer chain never opens.
constexpr int kMostLinks = 40;

// The folder part of `name` with its closing slash, "" for a plain name.
std::string folder_part(const std::string& name) {
  std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// None when the folder cannot be looked at, or the name ends in a slash.
std::optional<NamePlace> place_of(const std::string& name) {
  std::string folder = folder_part(name);
  std::string entry = name.substr(folder.size());
  struct stat status;
  if (entry.empty() || ::stat(folder.empty() ? "." : folder.c_str(), &status) != 0)
    return std::nullopt;
  return NamePlace{identity_of(status), entry};
}

// What the symbolic link `name` holds; none when `name` is no link.
std::optional<std::string> link_target(const std::string& name) {
  std::string target(PATH_MAX, '\0');
  ssize_t length = ::readlink(name.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(length));
  return target;
}

// Repeats the system call `step` (given the count done so far) until n bytes
// have moved, retrying after a signal; a call that moves nothing (the end of
// a file being read) stops it early. Returns the count moved.
template <typename Step>
std::size_t repeat_io(const std::string& name, std::size_t n, const char* verb,
                      Step step) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t moved = step(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      throw system_error(verb, name, errno);
    }
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

}  // namespace

OsFile::OsFile(const std::string& name, Mode mode, ReadBack read_back) : name_(name) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags_for(mode, read_back) | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw system_error(verb_for(mode), name, errno);
  try {
    struct stat status;
    if (::fstat(fd, &status) != 0) throw system_error(verb_for(mode), name, errno);
    // A directory opens for reading on POSIX but is no file of ours.
    if (S_ISDIR(status.st_mode)) throw system_error(verb_for(mode), name, EISDIR);
    if (read_back == ReadBack::kYes) {
      if (!S_ISREG(status.st_mode))
        throw Error(verb_for(mode), name, "it is not a regular file, so it cannot be read back");
      int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw system_error(verb_for(mode), name, errno);
    }
    if (mode != Mode::kRead) {
      KeepUnchanged::check(identity_of(status), verb_for(mode), name);
      if (S_ISREG(status.st_mode))
        KeepOutputsApart::claim(identity_of(status), verb_for(mode), name);
    }
    // As O_TRUNC would: devices and pipes keep what they are. An empty file
    // is cut too, which gives it a new modification time as O_TRUNC did.
    if (truncates(mode) && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0)
      throw system_error(verb_for(mode), name, errno);
  } catch (...) {
    ::close(fd);
    throw;
  }
  fd_ = fd;
}

OsFile::OsFile(OsFile&& other) noexcept
    : name_(std::move(other.name_)), fd_(other.fd_) {
  other.fd_ = -1;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    name_ = std::move(other.name_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OsFile::~OsFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OsFile::is_open() const { return fd_ >= 0; }

std::size_t OsFile::read_at(std::uint64_t offset, void* data, std::size_t n) {
  auto* bytes = static_cast<char*>(data);
  return repeat_io(name_, n, "cannot read", [&](std::size_t done) {
    return ::pread(fd_, bytes + done, n - done, static_cast<off_t>(offset + done));
  });
}

std::size_t OsFile::read(void* data, std::size_t n) {
  auto* bytes = static_cast<char*>(data);
  return repeat_io(name_, n, "cannot read", [&](std::size_t done) {
    return ::read(fd_, bytes + done, n - done);
  });
}

void OsFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t moved = repeat_io(name_, n, "cannot write", [&](std::size_t done) {
    return ::pwrite(fd_, bytes + done, n - done, static_cast<off_t>(offset + done));
  });
  if (moved < n) throw system_error("cannot write", name_, EIO);
}

void OsFile::write(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t moved = repeat_io(name_, n, "cannot write", [&](std::size_t done) {
    return ::write(fd_, bytes + done, n - done);
  });
  if (moved < n) throw system_error("cannot write", name_, EIO);
}

std::uint64_t OsFile::size() {
  struct stat status;
  if (::fstat(fd_, &status) != 0) throw system_error("cannot read", name_, errno);
  return static_cast<std::uint64_t>(status.st_size);
}

void OsFile::truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw system_error("cannot write", name_, errno);
}

std::optional<FileIdentity> OsFile::identity() const {
  struct stat status;
  if (::fstat(fd_, &status) != 0) return std::nullopt;
  return identity_of(status);
}

OsFile OsFile::duplicate() const {
  OsFile copy;
  copy.name_ = name_;
  copy.fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy.fd_ < 0) throw system_error("cannot open", name_, errno);
  return copy;
}

std::vector<NamePlace> OsFile::route() const { return os_route(name_); }

void OsFile::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR)
    throw system_error("cannot write", name_, errno);
}

std::vector<NamePlace> os_route(const std::string& name) {
  std::vector<NamePlace> places;
  std::string on_the_way = name;
  for (int step = 0; step <= kMostLinks; ++step) {
    std::optional<NamePlace> place = place_of(on_the_way);
    if (!place) break;
    places.push_back(*place);
    std::optional<std::string> target = link_target(on_the_way);
    if (!target) break;
    // A relative target is read from the link's own folder.
    on_the_way = target->front() == '/' ? *target : folder_part(on_the_way) + *target;
  }
  return places;
}

std::optional<FileIdentity> os_identity(const std::string& name) {
  struct stat status;
  if (::stat(name.c_str(), &status) != 0) return std::nullopt;
  return identity_of(status);
}

bool os_file_exists(const std::string& name) {
  struct stat status;
  return ::stat(name.c_str(), &status) == 0;
}

void os_erase_file(const std::string& name) {
  // A name that leads to a folder may be on the way to a file that is kept
  // or written, as in "link/file"; like a folder at that name, it stays.
  struct stat reached;
  if (::stat(name.c_str(), &reached) == 0 && S_ISDIR(reached.st_mode)) return;
  // lstat: a symbolic link is a file of its own, never the one it leads to.
  struct stat status;
  if (::lstat(name.c_str(), &status) == 0 &&
      KeepUnchanged::is_last_name(identity_of(status), status.st_nlink))
    return;
  std::optional<NamePlace> place = place_of(name);
  if (place && (KeepUnchanged::is_on_route(*place) ||
                KeepOutputsApart::is_on_route(*place, name)))
    return;
  if (::unlink(name.c_str()) == 0) KeepOutputsApart::forget(name);
}

Date os_today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace platform
