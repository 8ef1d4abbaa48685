#pragma once

#include <memory>
#include <string>

#include "store/store_state.h"

namespace zeltor {

struct SetupResult {
  std::unique_ptr<StoreState> store;  // set on success
  std::string error;                  // "Zeltor found no app data folder: ..." on failure
};

// Resolves the data folder and makes the StoreState that lives for the rest of the process.
SetupResult run_setup_hook();

}  // namespace zeltor
