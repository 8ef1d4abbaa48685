#pragma once

#include <filesystem>

namespace zeltor {

// Removes the temporaries that writers killed mid-write left in the data folder: files named as
// the atomic file writer names them (".<name>.tmp.<pid>.<n>") in `keys` and in the blob folders,
// whose writing process is gone and which no writer holds locked. Anything else is left alone.
// Answers how many were removed.
int remove_leftover_temporaries(const std::filesystem::path& data_folder);

}  // namespace zeltor
