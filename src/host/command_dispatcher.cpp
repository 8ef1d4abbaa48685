#include "host/command_dispatcher.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace zeltor {
namespace {

using nlohmann::json;

const char* type_word(ArgType type) {
  switch (type) {
    case ArgType::Text: return "a string";
    case ArgType::Boolean: return "a boolean";
    case ArgType::Integer: return "an integer";
    case ArgType::NonNegativeInteger: return "a non-negative integer";
    case ArgType::Port: return "an integer from 0 to 65535";
    case ArgType::Array: return "an array";
    case ArgType::TextPairs: return "an array of [string, string] pairs";
  }
  return "a value";
}

bool is_integer(const json& v) { return v.is_number_integer() || v.is_number_unsigned(); }

bool has_type(const json& v, ArgType type) {
  switch (type) {
    case ArgType::Text: return v.is_string();
    case ArgType::Boolean: return v.is_boolean();
    case ArgType::Integer: return is_integer(v);
    case ArgType::NonNegativeInteger:
      return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
    case ArgType::Port:
      return is_integer(v) && (v.is_number_unsigned() ? v.get<std::uint64_t>() <= 65535
                                                      : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 65535);
    case ArgType::Array: return v.is_array();
    case ArgType::TextPairs:
      if (!v.is_array()) return false;
      for (const json& pair : v) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return false;
      }
      return true;
  }
  return false;
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view why) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(why);
  return text;
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
  std::string text = "command ";
  text.append(name).append(" not found");
  return text;
}

namespace {

// Parses and checks the arguments by key in table order; the empty text, or the refusal. The
// key `skip` is not looked at (the bytes of the bytes form stand in for it).
std::string decode_args(const CommandSpec& spec, std::string& args_json, CommandEnv& env, std::string_view skip,
                        json& args) {
  if (spec.uses_store && env.store == nullptr) {
    std::fill(args_json.begin(), args_json.end(), '\0');
    return state_not_managed_text(spec.name);
  }
  args = json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  // The text may carry a secret (secretHex); only the parsed value lives on.
  std::fill(args_json.begin(), args_json.end(), '\0');
  if (args.is_discarded() || !args.is_object()) {
    return std::string("invalid args for command `")
        .append(spec.name)
        .append("`: the arguments must be one JSON object");
  }
  // Keys in the order of the table; the first missing or mistyped key refuses the call.
  for (const ArgSpec& arg : spec.args) {
    if (!skip.empty() && arg.key == skip) continue;
    const std::string key(arg.key);
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) {
      if (arg.optional) {
        if (it != args.end()) args.erase(it);
        continue;
      }
      return invalid_args_text(spec.name, arg.key, "missing required key");
    }
    if (!has_type(*it, arg.type)) {
      return invalid_args_text(
          spec.name, arg.key,
          std::string("expected ").append(type_word(arg.type)).append(", found ").append(it->type_name()));
    }
  }
  return {};
}

template <class Run>
CommandOutcome guarded(const CommandSpec& spec, Run run) {
  try {
    return run();
  } catch (const std::exception& fault) {
    return CommandOutcome::error(
        std::string("command ").append(spec.name).append(" failed: internal error: ").append(fault.what()));
  } catch (...) {
    return CommandOutcome::error(std::string("command ").append(spec.name).append(" failed: internal error"));
  }
}

}  // namespace

CommandOutcome run_command(const CommandSpec& spec, std::string& args_json, CommandEnv& env) {
  json args;
  if (std::string refusal = decode_args(spec, args_json, env, {}, args); !refusal.empty()) {
    return CommandOutcome::error(std::move(refusal));
  }
  return guarded(spec, [&] { return spec.body(args, env); });
}

CommandOutcome run_bytes_command(const CommandSpec& spec, std::string& args_json, std::string& bytes, CommandEnv& env) {
  if (spec.bytes_body == nullptr) {
    std::fill(args_json.begin(), args_json.end(), '\0');
    return CommandOutcome::error(std::string("command ").append(spec.name).append(" has no bytes form"));
  }
  json args;
  if (std::string refusal = decode_args(spec, args_json, env, spec.bytes_key, args); !refusal.empty()) {
    return CommandOutcome::error(std::move(refusal));
  }
  return guarded(spec, [&] { return spec.bytes_body(args, bytes, env); });
}

CommandDispatcher::CommandDispatcher(CommandEnv env, std::span<const CommandSpec> table, std::size_t workers)
    : env_(env), table_(table), workers_(workers) {
  if (env_.relay == nullptr) {
    relay_ = std::make_shared<RelayState>();
    env_.relay = relay_.get();
  }
}

TaskRuntime& CommandDispatcher::runtime() {
  // Made on first use, by the first command.
  std::call_once(runtime_once_, [this] {
    runtime_ = std::make_unique<TaskRuntime>(workers_ == 0 ? TaskRuntime::default_worker_count() : workers_);
  });
  return *runtime_;
}

bool CommandDispatcher::dispatch_bytes(std::string_view name, std::string args_json, std::string bytes, Reply reply) {
  const CommandSpec* spec = find_command(table_, name);
  if (spec == nullptr) return false;
  runtime().spawn([this, spec, args = std::move(args_json), bytes = std::move(bytes),
                   reply = std::move(reply)]() mutable { reply(run_bytes_command(*spec, args, bytes, env_)); });
  return true;
}

bool CommandDispatcher::dispatch(std::string_view name, std::string args_json, Reply reply) {
  const CommandSpec* spec = find_command(table_, name);
  if (spec == nullptr) return false;
  // Only the name is looked at here; decoding and the body run on the worker.
  runtime().spawn([this, spec, args = std::move(args_json), reply = std::move(reply)]() mutable {
    reply(run_command(*spec, args, env_));
  });
  return true;
}

}  // namespace zeltor
