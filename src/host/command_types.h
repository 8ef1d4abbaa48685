#pragma once

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace zeltor {

struct StoreState;

// One command's answer: the JSON text of its value, or its error text.
struct CommandOutcome {
  bool ok = false;
  std::string payload;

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
};

// Arguments arrive decoded and type-checked by key; optional keys given as null are removed.
// Bodies may overwrite secret argument texts in place before they return.
using CommandBody = CommandOutcome (*)(nlohmann::json& args, CommandEnv& env);

}  // namespace zeltor
