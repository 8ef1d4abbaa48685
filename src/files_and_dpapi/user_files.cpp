#include "files_and_dpapi/user_files.h"

#include <algorithm>
#include <vector>

#include "files_and_dpapi/atomic_file_writer.h"
#include "files_and_dpapi/strict_base64.h"
#include "files_and_dpapi/user_path_rules.h"
#include "platform/file_io.h"
#include "platform/os_error.h"

namespace zeltor {
namespace {

ImportedFile refused(std::string text) { return {{}, std::move(text)}; }

std::string too_large(std::uint64_t size, std::uint64_t limit) {
  return "import file exceeds maximum allowed size (" + std::to_string(size) + " bytes > " + std::to_string(limit) +
         " bytes)";
}

}  // namespace

ImportedFile import_user_file(std::string_view src_path, std::uint64_t size_limit) {
  ImportedFile imported = import_user_file_bytes(src_path, size_limit);
  if (!imported.ok()) return imported;
  return {encode_base64({reinterpret_cast<const std::uint8_t*>(imported.data_b64.data()), imported.data_b64.size()}),
          {}};
}

ImportedFile import_user_file_bytes(std::string_view src_path, std::uint64_t size_limit) {
  if (std::string error = user_path_error(src_path, UserPathMode::Import); !error.empty())
    return refused(std::move(error));
  if (std::string error = sealed_key_folder_error(src_path); !error.empty()) return refused(std::move(error));
  const std::string path(src_path);

  platform::FileStatus st = platform::file_status(path);
  if (!st.ok()) return refused("cannot access import file " + path + ": " + os_error_text(st.error));
  // FIFOs, sockets and devices are refused before they are opened; opening some devices acts.
  if (st.kind != platform::FileKind::Regular) return refused("import path is not a regular file: " + path);
  if (st.size > size_limit) return refused(too_large(st.size, size_limit));

  // Non-blocking, so a FIFO swapped in after the check cannot hold the call; checked again on
  // the descriptor that is read.
  platform::OpenedFile opened = platform::open_for_reading(path);
  if (!opened.ok()) return refused("cannot read import file " + path + ": " + os_error_text(opened.error));
  st = opened.file.status();
  if (!st.ok()) return refused("cannot read import file " + path + ": " + os_error_text(st.error));
  if (st.kind != platform::FileKind::Regular) return refused("import path is not a regular file: " + path);

  // One byte past the limit shows a file that grew since its size was read, or a file that
  // reports a size it does not have.
  std::string bytes;
  const std::size_t hint = static_cast<std::size_t>(std::min<std::uint64_t>(st.size, size_limit));
  if (int e = opened.file.read_to_end(hint, static_cast<std::size_t>(size_limit + 1), bytes)) {
    return refused("cannot read import file " + path + ": " + os_error_text(e));
  }
  if (bytes.size() > size_limit) {
    std::uint64_t size = bytes.size();
    if (const platform::FileStatus now = opened.file.status(); now.ok()) size = std::max<std::uint64_t>(size, now.size);
    return refused(too_large(size, size_limit));
  }
  return {std::move(bytes), {}};
}

ExportedFile export_user_file(std::string_view dest_path, std::string_view data_b64) {
  if (std::string error = user_path_error(dest_path, UserPathMode::Export); !error.empty())
    return {{}, std::move(error)};
  if (std::string error = sealed_key_folder_error(dest_path); !error.empty()) return {{}, std::move(error)};
  Base64Decoded decoded = decode_base64_strict(data_b64);
  if (!decoded.ok()) return {{}, std::move(decoded.error)};
  return export_user_file_bytes(dest_path, decoded.bytes);
}

ExportedFile export_user_file_bytes(std::string_view dest_path, std::span<const std::uint8_t> bytes) {
  if (std::string error = user_path_error(dest_path, UserPathMode::Export); !error.empty())
    return {{}, std::move(error)};
  if (std::string error = sealed_key_folder_error(dest_path); !error.empty()) return {{}, std::move(error)};
  if (std::string error = write_file_atomically(std::string(dest_path), bytes); !error.empty()) {
    return {{}, std::move(error)};
  }
  nlohmann::ordered_json info;
  info["path"] = std::string(dest_path);
  info["byteSize"] = bytes.size();
  return {std::move(info), {}};
}

}  // namespace zeltor
