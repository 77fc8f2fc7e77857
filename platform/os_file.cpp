// What the file layer does alike on every system.

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/os_file.h"

namespace platform {

namespace {

struct KeptFile {
  FileIdentity identity;
  std::string name;
};

// The files kept unchanged, newest last; one run keeps one.
std::vector<KeptFile>& kept_files() {
  static std::vector<KeptFile> files;
  return files;
}

const KeptFile* kept_file(const FileIdentity& identity) {
  for (const KeptFile& kept : kept_files()) {
    if (kept.identity == identity) return &kept;
  }
  return nullptr;
}

}  // namespace

KeepUnchanged::KeepUnchanged(const std::string& name)
    : file_(name, OsFile::Mode::kRead) {
  // A file whose identity the system cannot tell matches nothing.
  if (std::optional<FileIdentity> identity = file_.identity()) {
    kept_files().push_back({*identity, name});
    kept_ = true;
  }
}

KeepUnchanged::~KeepUnchanged() {
  if (kept_) kept_files().pop_back();
}

OsFile KeepUnchanged::reading() const { return file_.duplicate(); }

void KeepUnchanged::check(const FileIdentity& opened, const char* operation,
                          const std::string& name) {
  if (const KeptFile* kept = kept_file(opened))
    throw Error(operation, name, "it is the same file as " + kept->name);
}

bool KeepUnchanged::is_last_name(const FileIdentity& named, std::uint64_t links) {
  return links <= 1 && kept_file(named) != nullptr;
}

}  // namespace platform
