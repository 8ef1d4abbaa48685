// zeltor-ipc: the app's dispatcher and command bodies without a window. One call per line on
// standard input, one answer per line on standard output, answers in the order bodies finish.

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "host/command_dispatcher.h"
#include "host/setup_hook.h"

namespace {

using nlohmann::json;

class AnswerWriter {
 public:
  void begin() {
    std::lock_guard lock(mutex_);
    ++in_flight_;
  }
  void answer(const json& id, const zeltor::CommandOutcome& outcome) {
    std::string line = "{\"id\":" + id.dump();
    if (outcome.ok) {
      line += ",\"ok\":true,\"value\":" + outcome.payload + "}";
    } else {
      line += ",\"ok\":false,\"error\":" + json(outcome.payload).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
    }
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    --in_flight_;
    if (in_flight_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return in_flight_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int in_flight_ = 0;
};

}  // namespace

int main() {
  zeltor::SetupResult setup = zeltor::run_setup_hook();
  if (!setup.store) {
    std::fprintf(stderr, "%s\n", setup.error.c_str());
    return 101;
  }
  zeltor::CommandDispatcher dispatcher(zeltor::CommandEnv{setup.store.get()});
  AnswerWriter writer;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    json call = json::parse(line, nullptr, false);
    json id = nullptr;
    if (call.is_object() && call.contains("id") && call["id"].is_number()) id = call["id"];
    const bool well_formed = !id.is_null() && call.contains("cmd") && call["cmd"].is_string() &&
                             (!call.contains("args") || call["args"].is_object() || call["args"].is_null());
    writer.begin();
    if (!well_formed) {
      writer.answer(id, zeltor::CommandOutcome::error(
          "not a call: expected {\"id\": <number>, \"cmd\": \"<name>\", \"args\": {...}}"));
      continue;
    }
    const std::string name = call["cmd"].get<std::string>();
    const std::string args = call.contains("args") && call["args"].is_object() ? call["args"].dump() : "{}";
    const bool handled = dispatcher.dispatch(name, args, [&writer, id](zeltor::CommandOutcome outcome) {
      writer.answer(id, outcome);
    });
    if (!handled) writer.answer(id, zeltor::CommandOutcome::error(zeltor::unknown_command_text(name)));
  }
  writer.wait_idle();
  std::fflush(stdout);
  // Workers may be parked in a blocking body (a relay poll); leave without joining them.
  std::_Exit(0);
}
