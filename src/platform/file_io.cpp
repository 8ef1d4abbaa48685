// The file I/O interface over POSIX descriptors.

#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zeltor::platform {

namespace {

// Wraps POSIX calls so that failures come back as values: look-ups fill a FileStatus, opens give
// an OpenedFile, and reads, writes and renames return 0 or an errno. Both read_to_end overloads
// run through read_into, and open_for_reading and create_new_file pass their descriptor through
// opened, which hands it to a File. Reads and writes may move fewer bytes than asked, so they loop
// and count progress.
FileStatus status_of(const struct stat& st) {
  FileStatus out;
  out.kind = S_ISREG(st.st_mode) ? FileKind::Regular : S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
  // A negative size cast to unsigned would become a huge one, so it counts as 0.
  out.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  out.device = st.st_dev;
  out.inode = st.st_ino;
  return out;
}

FileStatus failed_status(int error) {
  FileStatus out;
  out.error = error;
  return out;
}

template <class Buffer>
int read_into(int fd, std::size_t size_hint, std::size_t max_bytes, Buffer& out) {
  out.clear();
  // One byte past the hint, so a file read whole needs no second allocation to see its end.
  std::size_t capacity = std::min(max_bytes, size_hint < max_bytes ? size_hint + 1 : max_bytes);
  // A hint of 10000 under a large cap gives 10001 bytes; a hint of 0 still gives 4096, and a cap
  // of 100 gives 100.
  out.resize(std::max<std::size_t>(capacity, std::min<std::size_t>(max_bytes, 4096)));
  std::size_t done = 0;
  while (done < max_bytes) {
    // A full buffer must grow first: a read of zero bytes returns 0, which would pass for end of
    // file.
    if (done == out.size()) out.resize(std::min(max_bytes, out.size() * 2));
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      out.clear();
      return e;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the unfilled tail. Exactly max_bytes may mean the file ended there or goes on; both
  // return 0.
  out.resize(done);
  return 0;
}

OpenedFile opened(int fd) {
  // Reads errno itself, so no other call may come between the open and this one.
  if (fd < 0) return {File(), errno};
  return {File(UniqueFd(fd)), 0};
}

}  // namespace

FileStatus file_status(const std::filesystem::path& path, Links links) {
  struct stat st {};
  // With lstat a link is reported itself, as FileKind::Other.
  const int rc = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return rc == 0 ? status_of(st) : failed_status(errno);
}

FileStatus File::status() const {
  struct stat st {};
  return ::fstat(fd_.get(), &st) == 0 ? status_of(st) : failed_status(errno);
}

int File::read_to_end(std::size_t size_hint, std::size_t max_bytes, std::vector<std::uint8_t>& out) {
  return read_into(fd_.get(), size_hint, max_bytes, out);
}

int File::read_to_end(std::size_t size_hint, std::size_t max_bytes, std::string& out) {
  return read_into(fd_.get(), size_hint, max_bytes, out);
}

int File::write_all(std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t w = ::write(fd_.get(), bytes.data() + written, bytes.size() - written);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this exit, a write that takes nothing would repeat forever.
    if (w == 0) return kWriteTookNothing;
    written += static_cast<std::size_t>(w);
  }
  return 0;
}

int File::sync() { return ::fsync(fd_.get()) == 0 ? 0 : errno; }

bool File::try_lock() { return ::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0; }

OpenedFile open_for_reading(const std::filesystem::path& path, Links links) {
  // O_NOFOLLOW covers the last path part only; links in earlier folders are still followed.
  const int no_follow = links == Links::Follow ? 0 : O_NOFOLLOW;
  return opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | no_follow));
}

OpenedFile create_new_file(const std::filesystem::path& path) {
  return opened(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
}

bool read_file_start(const std::filesystem::path& path, std::span<std::uint8_t> out) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file before `out` is full also lands here, with `out` partly overwritten.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

int replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename cannot cross file systems; it then fails with EXDEV.
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int remove_file(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

FolderLock lock_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) {
    while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  // The lock belongs to the open descriptor, so it lasts as long as the returned value keeps that
  // open.
  return FolderLock(std::move(fd));
}

}  // namespace zeltor::platform
