#include "platform/private_folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace zeltor {

int make_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return 0;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    if (int e = make_private_folders(parent)) return e;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace zeltor
