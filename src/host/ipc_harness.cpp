#include "host/ipc_harness.h"

#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

namespace zeltor {
namespace {

using nlohmann::json;

constexpr const char* kNotACall = "not a call: expected {\"id\": <number>, \"cmd\": \"<name>\", \"args\": {...}}";

class AnswerWriter {
 public:
  explicit AnswerWriter(const std::function<void(const std::string&)>& write_line) : write_line_(write_line) {}

  void begin() {
    std::lock_guard lock(mutex_);
    ++in_flight_;
  }
  void answer(const json& id, const CommandOutcome& outcome) {
    std::string line = "{\"id\":" + id.dump();
    if (outcome.ok) {
      line += ",\"ok\":true,\"value\":" + outcome.payload + "}";
    } else {
      line += ",\"ok\":false,\"error\":" + json(outcome.payload).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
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
    std::string args = call.contains("args") && call["args"].is_object() ? call["args"].dump() : "{}";
    // The line may carry a secret; only the argument text lives on, and the body's decoder wipes it.
    std::fill(line.begin(), line.end(), '\0');
    call = nullptr;
    const bool handled = dispatcher.dispatch(name, std::move(args), [&writer, id](CommandOutcome outcome) {
      writer.answer(id, outcome);
    });
    if (!handled) writer.answer(id, CommandOutcome::error(unknown_command_text(name)));
  }
  writer.wait_idle();
}

}  // namespace zeltor
