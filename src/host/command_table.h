#pragma once

#include <span>
#include <string_view>

#include "commands/command_types.h"

namespace zeltor {

enum class ArgType {
  Text,
  Boolean,
  Integer,             // a JSON number with no fraction
  NonNegativeInteger,  // as Integer, at least 0
  Port,                // as Integer, 0 to 65535 (ports, and HTTP statuses before their own check)
  Array,
  TextPairs,  // an array of [text, text] arrays
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;
};

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
  bool uses_store;
  CommandBody body;
  BytesBody bytes_body = nullptr;   // the bytes form, for commands that carry file bytes
  std::string_view bytes_key = {};  // the Base64 argument that the bytes stand in for
};

// The 21 commands, in the order of the dispatch table.
std::span<const CommandSpec> command_table();

// Exact, case-sensitive, untrimmed: selects by length first, then compares the bytes.
const CommandSpec* find_command(std::span<const CommandSpec> table, std::string_view name);
inline const CommandSpec* find_command(std::string_view name) { return find_command(command_table(), name); }

}  // namespace zeltor
