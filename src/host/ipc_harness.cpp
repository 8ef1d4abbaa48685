#include "host/ipc_harness.h"

#include <condition_variable>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "files_and_dpapi/strict_base64.h"

namespace zeltor {
namespace {

using nlohmann::json;

constexpr const char* kNotACall = "not a call: expected {\"id\": <number>, \"cmd\": \"<name>\", \"args\": {...}}";

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// The end of the string token that starts at `at` (its opening quote).
std::size_t string_end(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') ++at;
    else if (text[at] == '"') return at + 1;
  }
  return text.size();
}

// The end of the value that starts at `at`, counting brackets in a loop, so nesting of any depth
// costs no stack.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at;
  if (text[at] == '"') return string_end(text, at);
  if (text[at] != '[' && text[at] != '{') {
    // A number, true, false or null ends where a separator starts.
    while (at < text.size() && std::string_view(",}] \t\r\n").find(text[at]) == std::string_view::npos) ++at;
    return at;
  }
  std::size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = string_end(text, at);
      continue;
    }
    ++at;
    if (c == '[' || c == '{') ++depth;
    else if ((c == ']' || c == '}') && --depth == 0) return at;
  }
  return at;
}

// The text of the top-level "args" member of a call line that has already been parsed as valid
// JSON; the last one wins, as in the parsed value. Taken from the line as it came, so the
// arguments are never written out again here (which would recurse as deep as they nest).
std::string_view args_text(std::string_view line) {
  std::string_view found;
  std::size_t at = skip_space(line, 0);
  if (at >= line.size() || line[at] != '{') return found;
  at = skip_space(line, at + 1);
  while (at < line.size() && line[at] == '"') {
    const std::size_t key_end = string_end(line, at);
    const json key = json::parse(line.substr(at, key_end - at), nullptr, false);
    at = skip_space(line, key_end);
    if (at >= line.size() || line[at] != ':') break;
    at = skip_space(line, at + 1);
    const std::size_t end = value_end(line, at);
    if (key.is_string() && key.get_ref<const std::string&>() == "args") found = line.substr(at, end - at);
    at = skip_space(line, end);
    if (at >= line.size() || line[at] != ',') break;
    at = skip_space(line, at + 1);
  }
  return found;
}

class AnswerWriter {
 public:
  explicit AnswerWriter(const std::function<void(const std::string&)>& write_line) : write_line_(write_line) {}

  void begin() {
    std::lock_guard lock(mutex_);
    ++in_flight_;
  }
  void answer(const json& id, const CommandOutcome& outcome) {
    std::string line = "{\"id\":" + id.dump();
    if (outcome.ok && outcome.bytes) {
      // The bytes form's raw answer, as Base64 here: the lines are text.
      line += ",\"ok\":true,\"bytesB64\":\"" +
              encode_base64({reinterpret_cast<const std::uint8_t*>(outcome.payload.data()), outcome.payload.size()}) +
              "\"}";
    } else if (outcome.ok) {
      line += ",\"ok\":true,\"value\":" + outcome.payload + "}";
    } else {
      line +=
          ",\"ok\":false,\"error\":" + json(outcome.payload).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
    }
    std::lock_guard lock(mutex_);
    write_line_(line);
    if (--in_flight_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return in_flight_ == 0; });
  }

 private:
  const std::function<void(const std::string&)>& write_line_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int in_flight_ = 0;
};

}  // namespace

void serve_call_lines(std::istream& in, const std::function<void(const std::string& line)>& write_line,
                      CommandDispatcher& dispatcher) {
  AnswerWriter writer(write_line);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json call = json::parse(line, nullptr, false);
    json id = nullptr;
    if (call.is_object() && call.contains("id") && call["id"].is_number()) id = call["id"];
    const bool well_formed = !id.is_null() && call.contains("cmd") && call["cmd"].is_string() &&
                             (!call.contains("args") || call["args"].is_object() || call["args"].is_null());
    writer.begin();
    if (!well_formed) {
      writer.answer(id, CommandOutcome::error(kNotACall));
      continue;
    }
    const std::string name = call["cmd"].get<std::string>();
    // A line with "bytesB64" calls the command's bytes form with those bytes.
    const bool bytes_form = call.contains("bytesB64");
    Base64Decoded bytes;
    if (bytes_form) {
      bytes = call["bytesB64"].is_string() ? decode_base64_strict(call["bytesB64"].get_ref<const std::string&>())
                                           : Base64Decoded{{}, "it must be a string"};
      if (!bytes.ok()) {
        writer.answer(id, CommandOutcome::error("not a call: bytesB64: " + bytes.error));
        continue;
      }
    }
    std::string args = call.contains("args") && call["args"].is_object() ? std::string(args_text(line)) : "{}";
    // The line may carry a secret; only the argument text lives on, and the body's decoder wipes it.
    std::fill(line.begin(), line.end(), '\0');
    call = nullptr;
    auto answer = [&writer, id](CommandOutcome outcome) { writer.answer(id, outcome); };
    const bool handled = bytes_form
                             ? dispatcher.dispatch_bytes(name, std::move(args),
                                                         std::string(bytes.bytes.begin(), bytes.bytes.end()), answer)
                             : dispatcher.dispatch(name, std::move(args), answer);
    if (!handled) writer.answer(id, CommandOutcome::error(unknown_command_text(name)));
  }
  writer.wait_idle();
}

}  // namespace zeltor
