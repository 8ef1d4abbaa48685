#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace zeltor::platform {

// The file I/O the host does, behind one small interface; results are 0 or the errno of the
// failed step, which os_error_text turns into the system's text.

enum class FileKind { Regular, Folder, Other };

// What the system reports about a file.
struct FileStatus {
  int error = 0;  // 0, or the errno of the failed look-up (the rest is then unset)
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool ok() const { return error == 0; }
  bool regular() const { return ok() && kind == FileKind::Regular; }
  // The same file by identity, so another spelling of its path (letter case on a file system that
  // ignores it, a bind mount) names it too.
  bool same_file(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// Whether a link in the last part of the path is followed or looked at itself.
enum class Links { Follow, DoNotFollow };

FileStatus file_status(const std::filesystem::path& path, Links links = Links::Follow);

// One open file; closed when it goes.
class File {
 public:
  File() = default;
  explicit File(UniqueFd fd) : fd_(std::move(fd)) {}

  bool is_open() const { return fd_.valid(); }
  FileStatus status() const;

  // Reads until end of file or until max_bytes are in `out`, whichever comes first; size_hint (the
  // size the file reported) only sizes the first allocation. 0 or the errno of the failed read.
  int read_to_end(std::size_t size_hint, std::size_t max_bytes, std::vector<std::uint8_t>& out);
  int read_to_end(std::size_t size_hint, std::size_t max_bytes, std::string& out);

  // Writes everything, retrying interrupted writes: 0, the errno, or kWriteTookNothing.
  int write_all(std::span<const std::uint8_t> bytes);
  // Flushes the file's content to the disk; 0 or the errno.
  int sync();
  // An exclusive advisory lock, taken without waiting; false when another holder has it.
  bool try_lock();

  void close() { fd_.reset(); }

 private:
  UniqueFd fd_;
};

// write_all's answer when the system accepted no byte and reported no error.
inline constexpr int kWriteTookNothing = -1;

struct OpenedFile {
  File file;
  int error = 0;  // 0, or the errno of the failed open
  bool ok() const { return error == 0; }
};

// Opens for reading without waiting, so a FIFO put in a file's place cannot hold the call.
OpenedFile open_for_reading(const std::filesystem::path& path, Links links = Links::Follow);

// Creates the file for writing, private to the user; fails when anything, a link included, is
// at the path already.
OpenedFile create_new_file(const std::filesystem::path& path);

// Fills `out` with the file's first bytes; false when it cannot be opened or is shorter.
bool read_file_start(const std::filesystem::path& path, std::span<std::uint8_t> out);

// Renames over the target in one step; 0 or the errno.
int replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file (never a folder); 0 or the errno.
int remove_file(const std::filesystem::path& path);

// Makes a change to the folder's entries (a create, a rename) reach the disk; a failure is
// ignored: the entries are on their way there regardless.
void sync_folder(const std::filesystem::path& folder);

// An exclusive advisory lock on a folder, held while the value lives. Nothing is held when the
// folder cannot be opened.
class FolderLock {
 public:
  FolderLock() = default;
  explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}

 private:
  UniqueFd fd_;
};

// Waits for the folder's lock.
FolderLock lock_folder(const std::filesystem::path& folder);

}  // namespace zeltor::platform
