#pragma once

#include <string>
#include <string_view>

namespace zeltor {

enum class UserPathMode { Import, Export };

// The tests a path named by the user must pass before it is opened: the empty text when it may be
// used, else the first failing rule's message. Paths are parsed with '/' as the only separator;
// the desktop's refusals of backslash device paths, colons and reserved device names are kept.
std::string user_path_error(std::string_view path, UserPathMode mode);

// The user-file commands never reach the sealed keys: the empty text, or a refusal when the
// path, with its links and "." followed, lies in the data folder's keys/ or in the folder of
// the per-user sealing secret (a file there would open every sealed key).
std::string sealed_key_folder_error(std::string_view path);

}  // namespace zeltor
