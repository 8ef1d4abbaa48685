#pragma once

#include <filesystem>

namespace zeltor {

// Creates the folder and every missing ancestor as 0700; an existing folder is fine.
// Returns 0 or the errno of the step that failed (ENOTDIR when a part is not a folder).
int make_private_folders(const std::filesystem::path& folder);

}  // namespace zeltor
