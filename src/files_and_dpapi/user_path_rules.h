#pragma once

#include <string>
#include <string_view>

namespace zeltor {

enum class UserPathMode { Import, Export };

// The tests a path named by the user must pass before it is opened: the empty text when it may be
// used, else the first failing rule's message. Paths are parsed with '/' as the only separator;
// the desktop's refusals of backslash device paths, colons and reserved device names are kept.
std::string user_path_error(std::string_view path, UserPathMode mode);

}  // namespace zeltor
