#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/os_file.h"
#include "platform/reparse_links.h"

namespace platform {

namespace {

// No single ReadFile or WriteFile moves more than this; larger requests loop.
constexpr DWORD kMaxTransfer = 1u << 30;

// Our sentinel for position_ of a file opened to append: every write() then
// goes to the end of the file, as the system keeps it.
constexpr std::uint64_t kAtEnd = ~std::uint64_t{0};

// The system's words for an error code, in English where the system has
// English messages, without the closing full stop and line break.
std::string reason_for(DWORD code) {
  char* text = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER |
                      FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD length = 0;
  for (DWORD language : {static_cast<DWORD>(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)),
                         static_cast<DWORD>(0)}) {
    length = FormatMessageA(flags, nullptr, code, language,
                            reinterpret_cast<char*>(&text), 0, nullptr);
    if (length != 0) break;
  }
  if (length == 0 || text == nullptr) {
    return "system error " + std::to_string(code);
  }
  std::string reason(text, length);
  LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' ||
          reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

Error windows_error(const std::string& operation, const std::string& file,
                    DWORD code) {
  return Error(operation, file, reason_for(code));
}

// File names are bytes in the ANSI code page, as the narrow API takes them;
// a plain name is looked up in the current directory.
std::wstring wide_name(const std::string& name) {
  if (name.empty()) return {};
  int length = MultiByteToWideChar(CP_ACP, 0, name.data(),
                                   static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                      wide.data(), length);
  return wide;
}

const char* verb_for(OsFile::Mode mode) {
  return mode == OsFile::Mode::kRead || mode == OsFile::Mode::kReadWrite
             ? "cannot open"
             : "cannot create";
}

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Reads at offset through a synchronous handle; stops early only at the end.
std::size_t read_handle(HANDLE handle, const std::string& name,
                        std::uint64_t offset, void* data, std::size_t n) {
  auto* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < n) {
    DWORD want = n - done < kMaxTransfer ? static_cast<DWORD>(n - done)
                                         : kMaxTransfer;
    DWORD got = 0;
    OVERLAPPED where = at_offset(offset + done);
    if (!ReadFile(handle, bytes + done, want, &got, &where)) {
      DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      throw windows_error("cannot read", name, code);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void write_handle(HANDLE handle, const std::string& name,
                  std::uint64_t offset, const void* data, std::size_t n) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    DWORD want = n - done < kMaxTransfer ? static_cast<DWORD>(n - done)
                                         : kMaxTransfer;
    DWORD put = 0;
    // Both offset words all ones: at the end of the file.
    OVERLAPPED where = offset == kAtEnd ? at_offset(kAtEnd)
                                        : at_offset(offset + done);
    if (!WriteFile(handle, bytes + done, want, &put, &where))
      throw windows_error("cannot write", name, GetLastError());
    if (put == 0) throw windows_error("cannot write", name, ERROR_WRITE_FAULT);
    done += put;
  }
}

// The two ways the system names a file; an identity taken one way is
// compared only with identities taken the same way.
constexpr int kFileId128 = 1;
constexpr int kFileIndex64 = 2;

// The 128-bit file identifier where the file system gives one, else the
// 64-bit file index; none for a device, or for an identifier of zero, which
// some network file systems give every file.
std::optional<FileIdentity> identity_of(HANDLE handle) {
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    static_assert(sizeof id.FileId.Identifier == sizeof high + sizeof low);
    std::memcpy(&low, id.FileId.Identifier, sizeof low);
    std::memcpy(&high, id.FileId.Identifier + sizeof low, sizeof high);
    if (high == 0 && low == 0) return std::nullopt;
    return FileIdentity{id.VolumeSerialNumber, high, low, kFileId128};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  if (index == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber, 0, index, kFileIndex64};
}

// The system's bound on the reparse points that one name may lead through.
constexpr int kMostLinks = 63;

// `name`, opened only to look at it, with `flags` saying how;
// INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE open_to_look(const std::wstring& name, DWORD flags) {
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

// `name` itself: a symbolic link is opened as the link, not the file it
// leads to.
HANDLE open_name_itself(const std::wstring& name) {
  return open_to_look(name, FILE_FLAG_OPEN_REPARSE_POINT);
}

// What `name` leads to: every link on the way followed.
HANDLE open_name(const std::wstring& name) { return open_to_look(name, 0); }

std::string utf8_of(const std::wstring& wide) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                   nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                      length, nullptr, nullptr);
  return bytes;
}

// The full path of what `handle` is open on, with the case its folder
// gives it and no drive letter to vary with; none when the system has
// none to give (a device).
std::optional<NamePlace> place_of(HANDLE handle) {
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_NT;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(),
                                           static_cast<DWORD>(path.size()), flags);
  if (length >= path.size()) {  // too short: the size wanted, its end included
    path.resize(length);
    length = GetFinalPathNameByHandleW(handle, path.data(),
                                       static_cast<DWORD>(path.size()), flags);
  }
  if (length == 0 || length >= path.size()) return std::nullopt;
  path.resize(length);
  return NamePlace{{}, utf8_of(path)};
}

// The reparse data of the reparse point open in `handle`; none when it is
// no reparse point.
std::optional<std::vector<unsigned char>> reparse_data(HANDLE handle) {
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                       static_cast<DWORD>(data.size()), &got, nullptr))
    return std::nullopt;
  data.resize(got);
  return data;
}

// wchar_t is 16 bits wide on Windows: the same code units either way.
std::wstring as_wide(const WideName& name) { return std::wstring(name.begin(), name.end()); }
WideName as_wide_name(const std::wstring& name) { return WideName(name.begin(), name.end()); }

// Cuts a file opened for writing to nothing, as CREATE_ALWAYS would have:
// devices keep what they are. A file that was there and empty already is
// not changed by the cut, so it is given this moment as its last-write time
// by hand (which holds for the rest of this handle's life).
void truncate_handle(HANDLE handle, const std::string& name, bool existed) {
  if (GetFileType(handle) != FILE_TYPE_DISK) return;
  LARGE_INTEGER size{};
  LARGE_INTEGER start{};
  if (!GetFileSizeEx(handle, &size) ||
      !SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
    throw windows_error("cannot create", name, GetLastError());
  if (existed && size.QuadPart == 0) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    if (!SetFileTime(handle, nullptr, nullptr, &now))
      throw windows_error("cannot create", name, GetLastError());
  }
}

}  // namespace

OsFile::OsFile(const std::string& name, Mode mode, ReadBack read_back) : name_(name) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  // Not CREATE_ALWAYS: a file is cut only once it is known not to be one
  // kept unchanged.
  DWORD disposition = OPEN_ALWAYS;
  switch (mode) {
    case Mode::kRead:
      access = GENERIC_READ;
      disposition = OPEN_EXISTING;
      break;
    case Mode::kReadWrite:
      disposition = OPEN_EXISTING;
      break;
    case Mode::kCreate:
      break;
    case Mode::kAppendCreate:
      access = GENERIC_WRITE;
      break;
  }
  // Shared like a POSIX descriptor: the run may open a file twice, or erase
  // one that is still open.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Without backup semantics a directory cannot be opened at all, which is
  // the error a directory must give here.
  HANDLE handle = CreateFileW(wide_name(name).c_str(), access, share, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw windows_error(verb_for(mode), name, GetLastError());
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  try {
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
    if (read_back == ReadBack::kYes && !regular)
      throw Error(verb_for(mode), name, "it is not a regular file, so it cannot be read back");
    // A device answers no such question, and is no file that is kept.
    if (mode != Mode::kRead) {
      if (std::optional<FileIdentity> identity = identity_of(handle)) {
        KeepUnchanged::check(*identity, verb_for(mode), name);
        if (regular) KeepOutputsApart::claim(*identity, verb_for(mode), name);
      }
    }
    if (mode != Mode::kRead && mode != Mode::kReadWrite) truncate_handle(handle, name, existed);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
  handle_ = handle;
  position_ = mode == Mode::kAppendCreate ? kAtEnd : 0;
}

OsFile::OsFile(OsFile&& other) noexcept
    : name_(std::move(other.name_)),
      handle_(other.handle_),
      position_(other.position_) {
  other.handle_ = nullptr;
  other.position_ = 0;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
    name_ = std::move(other.name_);
    handle_ = other.handle_;
    position_ = other.position_;
    other.handle_ = nullptr;
    other.position_ = 0;
  }
  return *this;
}

OsFile::~OsFile() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool OsFile::is_open() const { return handle_ != nullptr; }

std::size_t OsFile::read_at(std::uint64_t offset, void* data, std::size_t n) {
  return read_handle(static_cast<HANDLE>(handle_), name_, offset, data, n);
}

std::size_t OsFile::read(void* data, std::size_t n) {
  std::size_t got =
      read_handle(static_cast<HANDLE>(handle_), name_, position_, data, n);
  position_ += got;
  return got;
}

void OsFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
  write_handle(static_cast<HANDLE>(handle_), name_, offset, data, n);
}

void OsFile::write(const void* data, std::size_t n) {
  write_handle(static_cast<HANDLE>(handle_), name_, position_, data, n);
  if (position_ != kAtEnd) position_ += n;
}

std::uint64_t OsFile::size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(static_cast<HANDLE>(handle_), &size))
    throw windows_error("cannot read", name_, GetLastError());
  return static_cast<std::uint64_t>(size.QuadPart);
}

void OsFile::truncate(std::uint64_t size) {
  // The system pointer serves only this; read() and write() keep position_.
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(size);
  HANDLE handle = static_cast<HANDLE>(handle_);
  if (!SetFilePointerEx(handle, where, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(handle))
    throw windows_error("cannot write", name_, GetLastError());
}

std::optional<FileIdentity> OsFile::identity() const {
  return identity_of(static_cast<HANDLE>(handle_));
}

OsFile OsFile::duplicate() const {
  HANDLE process = GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(process, static_cast<HANDLE>(handle_), process, &copy, 0,
                       FALSE, DUPLICATE_SAME_ACCESS))
    throw windows_error("cannot open", name_, GetLastError());
  OsFile file;
  file.name_ = name_;
  file.handle_ = copy;
  return file;
}

std::vector<NamePlace> OsFile::route() const {
  std::vector<NamePlace> places = os_route(name_);
  // The file itself, as opened, whatever its links say by now.
  if (std::optional<NamePlace> own = place_of(static_cast<HANDLE>(handle_)))
    places.push_back(*own);
  return places;
}

void OsFile::close() {
  if (handle_ == nullptr) return;
  HANDLE handle = static_cast<HANDLE>(handle_);
  handle_ = nullptr;
  position_ = 0;
  if (!CloseHandle(handle))
    throw windows_error("cannot write", name_, GetLastError());
}

std::vector<NamePlace> os_route(const std::string& name) {
  std::vector<NamePlace> places;
  follow_links(as_wide_name(wide_name(name)), kMostLinks, [&](const WideName& on_the_way) {
    HANDLE link = open_name_itself(as_wide(on_the_way));
    if (link == INVALID_HANDLE_VALUE) return std::optional<std::vector<unsigned char>>();
    if (std::optional<NamePlace> place = place_of(link)) places.push_back(*place);
    std::optional<std::vector<unsigned char>> data = reparse_data(link);
    CloseHandle(link);
    return data;
  });
  // The name reached, by the system's own way through every link.
  HANDLE file = open_name(wide_name(name));
  if (file != INVALID_HANDLE_VALUE) {
    if (std::optional<NamePlace> place = place_of(file)) places.push_back(*place);
    CloseHandle(file);
  }
  return places;
}

std::optional<FileIdentity> os_identity(const std::string& name) {
  HANDLE file = open_name(wide_name(name));
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = identity_of(file);
  CloseHandle(file);
  return identity;
}

bool os_file_exists(const std::string& name) {
  return GetFileAttributesW(wide_name(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Whether `name`, every link followed, is a folder.
bool leads_to_folder(const std::string& name) {
  // Only with backup semantics does a folder open at all.
  HANDLE reached = open_to_look(wide_name(name), FILE_FLAG_BACKUP_SEMANTICS);
  if (reached == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool folder = GetFileInformationByHandle(reached, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(reached);
  return folder;
}

// Whether erasing `name` would take a name that a file kept unchanged needs,
// one it was reached by or its last, or one that a name written leads
// through or to. A name that leads to a folder may be on the way to either,
// as in "link\file", and stays like a folder at that name. A name that
// cannot be opened as itself is no such name.
bool is_needed(const std::string& name) {
  if (leads_to_folder(name)) return true;
  HANDLE handle = open_name_itself(wide_name(name));
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  std::optional<FileIdentity> identity = identity_of(handle);
  std::optional<NamePlace> place = place_of(handle);
  bool needed = (identity && GetFileInformationByHandle(handle, &info) &&
                 KeepUnchanged::is_last_name(*identity, info.nNumberOfLinks)) ||
                (place && (KeepUnchanged::is_on_route(*place) ||
                           KeepOutputsApart::is_on_route(*place, name)));
  CloseHandle(handle);
  return needed;
}

}  // namespace

void os_erase_file(const std::string& name) {
  if (is_needed(name)) return;
  if (DeleteFileW(wide_name(name).c_str())) KeepOutputsApart::forget(name);
}

Date os_today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

}  // namespace platform
