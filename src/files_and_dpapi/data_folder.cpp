#include "files_and_dpapi/data_folder.h"

#include <cstdlib>

namespace zeltor {
namespace {

constexpr std::string_view kNoDataFolder =
    "unable to resolve application data directory (neither ZELTOR_DATA_DIR nor APPDATA is set, "
    "nor an absolute XDG_DATA_HOME, nor HOME)";

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

std::string joined(std::string base, std::string_view name) {
  if (base.back() != '/') base.push_back('/');
  return base.append(name);
}

std::filesystem::path join_app_folder(const std::string& base) { return joined(base, kAppIdentifier); }

}  // namespace

bool has_parent_traversal(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (path.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
  }
  return false;
}

DataFolderResult resolve_data_folder() {
  const std::string explicit_dir = env_value("ZELTOR_DATA_DIR");
  if (!explicit_dir.empty()) {
    if (has_parent_traversal(explicit_dir)) {
      return {{}, "ZELTOR_DATA_DIR must not contain parent directory traversal"};
    }
    return {explicit_dir, {}};
  }
  // APPDATA is honoured as on the desktop the app came from; then the user's data folder of
  // the XDG rules, where a relative XDG_DATA_HOME counts as unset.
  const std::string appdata = env_value("APPDATA");
  if (!appdata.empty()) return {join_app_folder(appdata), {}};
  const std::string xdg_data = env_value("XDG_DATA_HOME");
  if (!xdg_data.empty() && xdg_data.front() == '/') return {join_app_folder(xdg_data), {}};
  const std::string home = env_value("HOME");
  if (!home.empty()) return {join_app_folder(joined(home, ".local/share")), {}};
  return {{}, std::string(kNoDataFolder)};
}

}  // namespace zeltor
