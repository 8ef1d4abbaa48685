#include "host/setup_hook.h"

#include "files_and_dpapi/data_folder.h"

namespace zeltor {

SetupResult run_setup_hook() {
  DataFolderResult folder = resolve_data_folder();
  if (!folder.ok()) return {nullptr, "Zeltor found no app data folder: " + folder.error};
  return {std::make_unique<StoreState>(std::move(folder.folder)), {}};
}

}  // namespace zeltor
