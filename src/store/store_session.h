#pragma once

#include <string_view>
#include <utility>

#include "commands/command_types.h"
#include "store/store_state.h"

namespace zeltor {

// The frame of every statement and transaction command: the lock for the whole body, then the
// poisoned and not-open refusals, then the work on the stored connection.
template <class Work>
CommandOutcome with_open_store(CommandEnv& env, std::string_view command, Work&& work) {
  if (env.store == nullptr) return CommandOutcome::error(std::string(kStoreNotOpen));
  StoreSession session(*env.store);
  if (session.poisoned()) return CommandOutcome::error(std::string(kStoreLockPoisoned));
  session.fault_point(command);
  if (!session.state().connection) return CommandOutcome::error(std::string(kStoreNotOpen));
  return std::forward<Work>(work)(session.state().connection.get());
}

}  // namespace zeltor
