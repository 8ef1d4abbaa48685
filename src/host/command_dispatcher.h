#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/command_table.h"
#include "host/command_types.h"
#include "host/task_runtime.h"

namespace zeltor {

// Runs each decoded command body and turns any fault into an error text.
// The argument text is overwritten with zeros once parsed.
CommandOutcome run_command(const CommandSpec& spec, std::string& args_json, CommandEnv& env);

// The invoke handler: matches a name and starts the command as a task, without waiting.
class CommandDispatcher {
 public:
  using Reply = std::function<void(CommandOutcome)>;

  explicit CommandDispatcher(CommandEnv env, std::size_t workers = 0);

  // False when the name is none of the 21 commands; `reply` is then never called.
  bool dispatch(std::string_view name, std::string args_json, Reply reply);

 private:
  TaskRuntime& runtime();

  CommandEnv env_;
  std::size_t workers_;
  std::once_flag runtime_once_;
  std::unique_ptr<TaskRuntime> runtime_;
};

// The text the page receives for a name that is not a command.
std::string unknown_command_text(std::string_view name);

}  // namespace zeltor
