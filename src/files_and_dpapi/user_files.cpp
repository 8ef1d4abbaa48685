#include "files_and_dpapi/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "files_and_dpapi/atomic_file_writer.h"
#include "platform/file_io.h"
#include "files_and_dpapi/strict_base64.h"
#include "files_and_dpapi/user_path_rules.h"
#include "platform/os_error.h"
#include "platform/unique_fd.h"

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
  return {encode_base64({reinterpret_cast<const std::uint8_t*>(imported.data_b64.data()), imported.data_b64.size()}), {}};
}

ImportedFile import_user_file_bytes(std::string_view src_path, std::uint64_t size_limit) {
  if (std::string error = user_path_error(src_path, UserPathMode::Import); !error.empty()) return refused(std::move(error));
  if (std::string error = sealed_key_folder_error(src_path); !error.empty()) return refused(std::move(error));
  const std::string path(src_path);

  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return refused("cannot access import file " + path + ": " + os_error_text(errno));
  // FIFOs, sockets and devices are refused before they are opened; opening some devices acts.
  if (!S_ISREG(st.st_mode)) return refused("import path is not a regular file: " + path);
  if (static_cast<std::uint64_t>(st.st_size) > size_limit) return refused(too_large(st.st_size, size_limit));

  // Non-blocking, so a FIFO swapped in after the check cannot hold the call; checked again on
  // the descriptor that is read.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return refused("cannot read import file " + path + ": " + os_error_text(errno));
  if (::fstat(fd.get(), &st) != 0) return refused("cannot read import file " + path + ": " + os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return refused("import path is not a regular file: " + path);

  // One byte past the limit shows a file that grew since its size was read, or a file that
  // reports a size it does not have.
  std::string bytes;
  const std::size_t hint = static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, size_limit));
  if (int e = read_to_end(fd.get(), hint, static_cast<std::size_t>(size_limit + 1), bytes)) {
    return refused("cannot read import file " + path + ": " + os_error_text(e));
  }
  if (bytes.size() > size_limit) {
    std::uint64_t size = bytes.size();
    if (::fstat(fd.get(), &st) == 0) size = std::max<std::uint64_t>(size, st.st_size);
    return refused(too_large(size, size_limit));
  }
  return {std::move(bytes), {}};
}

ExportedFile export_user_file(std::string_view dest_path, std::string_view data_b64) {
  if (std::string error = user_path_error(dest_path, UserPathMode::Export); !error.empty()) return {{}, std::move(error)};
  if (std::string error = sealed_key_folder_error(dest_path); !error.empty()) return {{}, std::move(error)};
  Base64Decoded decoded = decode_base64_strict(data_b64);
  if (!decoded.ok()) return {{}, std::move(decoded.error)};
  return export_user_file_bytes(dest_path, decoded.bytes);
}

ExportedFile export_user_file_bytes(std::string_view dest_path, std::span<const std::uint8_t> bytes) {
  if (std::string error = user_path_error(dest_path, UserPathMode::Export); !error.empty()) return {{}, std::move(error)};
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
