#pragma once

#include <string>
#include <string_view>

#include "commands/command_types.h"

namespace zeltor {

// The honest answer of a command whose body this build does not have yet.
inline CommandOutcome not_available(std::string_view command) {
  return CommandOutcome::error(std::string("command ").append(command).append(" is not available in this build"));
}

}  // namespace zeltor
