#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "commands/command_types.h"
#include "host/command_table.h"
#include "host/task_runtime.h"
#include "local_sync_server/relay_state.h"

namespace zeltor {

// Decodes the arguments by key in table order, runs the body and turns any fault into an error
// text. The argument text is overwritten with zeros once parsed.
CommandOutcome run_command(const CommandSpec& spec, std::string& args_json, CommandEnv& env);

// The same for the bytes form: the bytes stand in for the command's Base64 argument, and a
// command that has no bytes form is refused.
CommandOutcome run_bytes_command(const CommandSpec& spec, std::string& args_json, std::string& bytes, CommandEnv& env);

// The invoke handler: matches a name and starts the command as a task, without waiting.
class CommandDispatcher {
 public:
  using Reply = std::function<void(CommandOutcome)>;

  // The table is the 21 commands; tests hand in bodies of their own. Without a relay state in
  // `env`, the dispatcher makes the one its relay commands share.
  explicit CommandDispatcher(CommandEnv env = {}, std::span<const CommandSpec> table = command_table(),
                             std::size_t workers = 0);

  // The setup step's state, registered once before any call is served.
  void register_store(StoreState* store) { env_.store = store; }

  // False when the name is none of the commands; `reply` is then never called.
  bool dispatch(std::string_view name, std::string args_json, Reply reply);
  // The same for the bytes form of a command.
  bool dispatch_bytes(std::string_view name, std::string args_json, std::string bytes, Reply reply);

 private:
  TaskRuntime& runtime();

  CommandEnv env_;
  // The relay's threads hold it shared, so a listener may outlive the dispatcher.
  std::shared_ptr<RelayState> relay_;
  std::span<const CommandSpec> table_;
  std::size_t workers_;
  std::once_flag runtime_once_;
  std::unique_ptr<TaskRuntime> runtime_;
};

// The text the page receives for a name that is not a command.
std::string unknown_command_text(std::string_view name);

}  // namespace zeltor
