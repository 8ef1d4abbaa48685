#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace zeltor {

struct StoreState;
struct RelayState;

// One command's answer: the JSON text of its value, or its error text.
struct CommandOutcome {
  bool ok = false;
  std::string payload;
  bool bytes = false;  // a success whose payload is raw bytes, not JSON (answers of the bytes form)

  template <class JsonValue>
  static CommandOutcome value(const JsonValue& json) {
    return {true, json.dump()};
  }
  static CommandOutcome null_value() { return {true, "null"}; }
  static CommandOutcome error(std::string text) { return {false, std::move(text)}; }
};

// Registered application state handed to the bodies that declare it.
struct CommandEnv {
  StoreState* store = nullptr;
  RelayState* relay = nullptr;
};

// The refusal of a command whose state was never registered.
inline std::string state_not_managed_text(std::string_view command) {
  return std::string("state not managed for command `").append(command).append("`");
}

// Arguments arrive decoded and type-checked by key; optional keys given as null are removed.
// Bodies may overwrite secret argument texts in place before they return.
using CommandBody = CommandOutcome (*)(nlohmann::json& args, CommandEnv& env);

// The bytes form of a command that carries file bytes: the bytes come and go as they are,
// without Base64. `bytes` stands in for the command's Base64 argument (empty for commands that
// take none); a success with bytes set answers the bytes the JSON form would give as Base64.
using BytesBody = CommandOutcome (*)(nlohmann::json& args, std::string& bytes, CommandEnv& env);

}  // namespace zeltor
