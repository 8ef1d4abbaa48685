#include "files_and_dpapi/atomic_file_writer.h"

#include <atomic>
#include <system_error>

#include "files_and_dpapi/unicode_text.h"
#include "platform/file_io.h"
#include "platform/os_error.h"
#include "platform/private_folders.h"
#include "platform/processes.h"

namespace zeltor {
namespace {

std::atomic<std::uint64_t> temporary_counter{1};

// A path as messages show it: bytes that are not UTF-8 become the replacement character.
std::string shown(const std::filesystem::path& p) {
  const std::string& raw = p.native();
  if (is_valid_utf8(raw)) return raw;
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const unsigned char lead = static_cast<unsigned char>(raw[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length > 0 && i + length <= raw.size() && is_valid_utf8(std::string_view(raw).substr(i, length))) {
      out.append(raw, i, length);
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> content) {
  std::filesystem::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  if (int e = make_private_folders(parent)) {
    return "cannot create directory " + shown(parent) + ": " + os_error_text(e);
  }

  const std::filesystem::path name = target.filename();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name.native())) {
    return "invalid target file name: " + shown(target);
  }

  const std::uint64_t n = temporary_counter.fetch_add(1);
  const std::string writer = std::to_string(platform::current_process_id());
  const std::filesystem::path temporary = parent / ("." + name.string() + ".tmp." + writer + "." + std::to_string(n));

  auto fail = [&](std::string message, platform::File& file) {
    file.close();
    platform::remove_file(temporary);
    return message;
  };

  platform::OpenedFile opened = platform::create_new_file(temporary);
  platform::File& file = opened.file;
  if (!opened.ok()) {
    return fail("cannot open temporary file " + shown(temporary) + ": " + os_error_text(opened.error), file);
  }
  // Held while writing: the store's opening removes only temporaries that no writer holds.
  file.try_lock();

  if (const int e = file.write_all(content)) {
    if (e == platform::kWriteTookNothing) {
      return fail("cannot write temporary file " + shown(temporary) + ": failed to write whole buffer", file);
    }
    return fail("cannot write temporary file " + shown(temporary) + ": " + os_error_text(e), file);
  }

  if (const int e = file.sync()) {
    return fail("cannot flush temporary file " + shown(temporary) + ": " + os_error_text(e), file);
  }
  file.close();

  if (const int e = platform::replace_file(temporary, target)) {
    return fail("cannot atomically rename " + shown(temporary) + " to " + shown(target) + ": " + os_error_text(e),
                file);
  }
  // The rename itself must reach the disk too.
  platform::sync_folder(parent);
  return {};
}

}  // namespace zeltor
