// What the file layer does alike on every system.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/os_file.h"

namespace platform {

namespace {

// The identity matches later openings, the name goes into error messages, and the route guards
// every name the file was reached by against erasure.
struct KeptFile {
  FileIdentity identity;
  std::string name;
  std::vector<NamePlace> route;
};

// The files kept unchanged, newest last; one run keeps one.
std::vector<KeptFile>& kept_files() {
  // KeepUnchanged pushes on construction and pops on destruction, so objects must end in reverse
  // order of creation for pop_back to remove their own entry.
  static std::vector<KeptFile> files;
  return files;
}

const KeptFile* kept_file(const FileIdentity& identity) {
  for (const KeptFile& kept : kept_files()) {
    if (kept.identity == identity) return &kept;
  }
  return nullptr;
}

// The innermost KeepOutputsApart alive, if any.
KeepOutputsApart*& outputs_kept_apart() {
  static KeepOutputsApart* outputs = nullptr;
  return outputs;
}

}  // namespace

KeepUnchanged::KeepUnchanged(const std::string& name)
    : file_(name, OsFile::Mode::kRead) {
  // A file whose identity the system cannot tell matches nothing.
  if (std::optional<FileIdentity> identity = file_.identity()) {
    // Identity and route are taken from the file as opened now, so a later rename does not change
    // which file is kept.
    kept_files().push_back({*identity, name, file_.route()});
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
  // When a file has other links, erasing one name still leaves it reachable, so only its last name
  // is held back.
  return links <= 1 && kept_file(named) != nullptr;
}

bool KeepUnchanged::is_on_route(const NamePlace& place) {
  for (const KeptFile& kept : kept_files()) {
    if (std::find(kept.route.begin(), kept.route.end(), place) != kept.route.end())
      return true;
  }
  return false;
}

// Each new object becomes the current one and remembers the outer one, which the destructor
// restores; nested objects must therefore end in reverse order.
KeepOutputsApart::KeepOutputsApart() : outer_(outputs_kept_apart()) {
  outputs_kept_apart() = this;
}

KeepOutputsApart::~KeepOutputsApart() { outputs_kept_apart() = outer_; }

void KeepOutputsApart::claim(const FileIdentity& opened, const char* operation,
                             const std::string& name) {
  KeepOutputsApart* outputs = outputs_kept_apart();
  if (outputs == nullptr) return;
  bool known = false;
  // A name seen before is the same output and is not compared with itself. Every other written
  // name is looked up again now, so a file that has been replaced since is judged as it stands.
  for (const std::string& written : outputs->written_) {
    if (written == name) {
      known = true;
    } else if (os_identity(written) == opened) {
      throw Error(operation, name, "it is the same file as " + written);
    }
  }
  // A name is recorded only once, and only after every comparison has passed.
  if (!known) outputs->written_.push_back(name);
}

bool KeepOutputsApart::is_on_route(const NamePlace& place, const std::string& name) {
  KeepOutputsApart* outputs = outputs_kept_apart();
  if (outputs == nullptr) return false;
  for (const std::string& written : outputs->written_) {
    if (written == name) continue;
    std::vector<NamePlace> route = os_route(written);
    if (std::find(route.begin(), route.end(), place) != route.end()) return true;
  }
  return false;
}

void KeepOutputsApart::forget(const std::string& name) {
  // Once the name is erased, a new file may take it, and that file must not be matched to the old
  // one.
  if (KeepOutputsApart* outputs = outputs_kept_apart()) std::erase(outputs->written_, name);
}

}  // namespace platform
