#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace zeltor {

// The one rule that names the folder holding zeltor.db, keys/ and blobs/.
// Reads the environment afresh on every call; creates nothing.
struct DataFolderResult {
  std::filesystem::path folder;  // set on success
  std::string error;             // set on failure
  bool ok() const { return error.empty(); }
};
DataFolderResult resolve_data_folder();

// True when the path has a piece that is exactly "..", split at both slash kinds.
bool has_parent_traversal(std::string_view path);

inline constexpr std::string_view kAppIdentifier = "dev.zeltor.desktop";

}  // namespace zeltor
