#include "files_and_dpapi/atomic_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "files_and_dpapi/unicode_text.h"
#include "platform/os_error.h"
#include "platform/private_folders.h"
#include "platform/unique_fd.h"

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
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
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

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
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
  const std::filesystem::path temporary =
      parent / ("." + name.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(n));

  auto fail = [&](std::string message, UniqueFd& fd) {
    fd.reset();
    ::unlink(temporary.c_str());
    return message;
  };

  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    const int e = errno;
    return fail("cannot open temporary file " + shown(temporary) + ": " + os_error_text(e), fd);
  }
  // Held while writing: the store's opening removes only temporaries that no writer holds.
  ::flock(fd.get(), LOCK_EX | LOCK_NB);

  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t w = ::write(fd.get(), content.data() + written, content.size() - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      return fail("cannot write temporary file " + shown(temporary) + ": " + os_error_text(e), fd);
    }
    if (w == 0) {
      return fail("cannot write temporary file " + shown(temporary) + ": failed to write whole buffer", fd);
    }
    written += static_cast<std::size_t>(w);
  }

  if (::fsync(fd.get()) != 0) {
    const int e = errno;
    return fail("cannot flush temporary file " + shown(temporary) + ": " + os_error_text(e), fd);
  }
  fd.reset();

  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int e = errno;
    return fail("cannot atomically rename " + shown(temporary) + " to " + shown(target) + ": " + os_error_text(e), fd);
  }
  // The rename itself must reach the disk too.
  sync_folder(parent);
  return {};
}

}  // namespace zeltor
