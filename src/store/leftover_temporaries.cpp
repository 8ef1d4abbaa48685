#include "store/leftover_temporaries.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/file_io.h"
#include "platform/processes.h"

namespace zeltor {
namespace {

namespace fs = std::filesystem;
using platform::ProcessId;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The writer's process id when the name is one of the writer's temporaries.
std::optional<ProcessId> writer_of(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  const std::size_t counter_dot = name.rfind('.');
  if (counter_dot == std::string_view::npos || !all_digits(name.substr(counter_dot + 1))) return std::nullopt;
  const std::size_t pid_dot = name.rfind('.', counter_dot - 1);
  if (pid_dot == std::string_view::npos || pid_dot == 0) return std::nullopt;
  const std::string_view pid_text = name.substr(pid_dot + 1, counter_dot - pid_dot - 1);
  if (!all_digits(pid_text) || pid_dot < 5 || name.substr(pid_dot - 4, 4) != ".tmp") return std::nullopt;
  if (pid_dot - 4 <= 1) return std::nullopt;  // no target name before ".tmp"
  ProcessId pid = 0;
  const auto [end, error] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  if (error != std::errc() || end != pid_text.data() + pid_text.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool process_alive(ProcessId pid) {
  if (pid == platform::current_process_id()) return true;  // a writer on another thread of this process
  return platform::process_alive(pid);
}

// A regular file whose writer is gone and that nobody holds locked: removed under our lock.
bool remove_if_dead(const fs::path& p, ProcessId writer) {
  if (process_alive(writer)) return false;
  platform::OpenedFile opened = platform::open_for_reading(p, platform::Links::DoNotFollow);
  if (!opened.ok()) return false;
  if (!opened.file.status().regular()) return false;
  if (!opened.file.try_lock()) return false;  // a writer in another pid namespace
  return platform::remove_file(p) == 0;
}

int sweep(const fs::path& folder, int depth) {
  int removed = 0;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return 0;
  for (const fs::directory_entry& entry : it) {
    const fs::file_status status = entry.symlink_status(error);
    if (error) continue;
    if (fs::is_directory(status)) {
      if (depth > 0) removed += sweep(entry.path(), depth - 1);
      continue;
    }
    if (!fs::is_regular_file(status)) continue;
    if (const std::optional<ProcessId> writer = writer_of(entry.path().filename().native())) {
      if (remove_if_dead(entry.path(), *writer)) ++removed;
    }
  }
  return removed;
}

}  // namespace

int remove_leftover_temporaries(const fs::path& data_folder) {
  return sweep(data_folder / "keys", 0) + sweep(data_folder / "blobs", 1);
}

}  // namespace zeltor
