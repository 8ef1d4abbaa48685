// zeltor: the desktop app. The configuration is built on its own large-stack thread, then the
// window layer runs the main thread until the window closes.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "host/app_configuration.h"
#include "host/asset_resolver.h"
#include "host/command_dispatcher.h"
#include "host/setup_hook.h"
#include "platform/stack_thread.h"
#include "platform/web_app.h"

#ifdef ZELTOR_AUTOMATION
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#endif

namespace {

constexpr std::size_t kStartupStackBytes = 8 * 1024 * 1024;
constexpr int kStartFailedStatus = 101;

[[noreturn]] void leave(int status, const std::string& message = {}) {
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  // Command tasks still running are abandoned with the process; their answers never arrive.
  std::_Exit(status);
}

zeltor::platform::WebAppSpec window_spec(const zeltor::AppConfiguration& config, bool automation) {
  zeltor::platform::WebAppSpec spec;
  spec.app_name = config.product_name;
  spec.version = config.version;
  spec.identifier = config.identifier;
  spec.title = config.window.title;
  spec.width = config.window.width;
  spec.height = config.window.height;
  spec.min_width = config.window.min_width;
  spec.min_height = config.window.min_height;
  spec.icons = config.window_icons;
  spec.automation = automation;
  spec.trusted_origins = {std::string(zeltor::platform::kAppOrigin)};
  spec.start_url = std::string(zeltor::platform::kAppOrigin) + "/" + config.window.start_page;
#ifdef ZELTOR_DEV_SERVER
  // Development builds only: the page comes from the front-end's dev server.
  spec.trusted_origins.push_back(config.dev_server_url);
  spec.start_url = config.dev_server_url + "/";
  spec.developer_tools = true;
#endif
  spec.serve = [&config](std::string_view path) -> std::optional<zeltor::platform::WebAsset> {
    std::optional<zeltor::ResolvedAsset> asset = zeltor::resolve_asset(config.assets, path, config.content_policy);
    if (!asset) return std::nullopt;
    return zeltor::platform::WebAsset{std::string(asset->content_type), std::move(asset->bytes),
                                      std::move(asset->content_policy)};
  };
  return spec;
}

#ifdef ZELTOR_AUTOMATION
// Test builds under --automation only: counts the calls that reach the dispatcher, so a benchmark can
// say how many calls a screen cost. The page reads the figures with the one extra name below; the
// counting itself changes no call and no answer.
constexpr std::string_view kCallCountsCommand = "automation_bridge_counts";
// The bytes transport alone, for the bridge benchmark's floor: takes any bytes and answers
// `size` bytes (or null for 0), with no command body and no worker.
constexpr std::string_view kBytesEchoCommand = "automation_bytes";

struct CallCounts {
  std::map<std::string, long, std::less<>> by_command;  // main thread only
  long calls = 0;                                       // main thread only
  long bytes_in = 0;                                    // main thread only: the calls' argument texts
  std::mutex answers_lock;                              // answers come from worker threads
  long answered = 0;
  long bytes_out = 0;
  std::map<std::string, long, std::less<>> answered_by_command;
  // While on, the statement calls' argument texts, so a benchmark can replay an action's SQL.
  bool recording = false;  // main thread only
  std::vector<std::pair<std::string, std::string>> recorded;

  zeltor::platform::WebAppHandlers counted(zeltor::platform::WebAppHandlers handlers) {
    auto invoke = std::move(handlers.invoke);
    handlers.invoke = [this, invoke = std::move(invoke)](std::string_view cmd, std::string args,
                                                         zeltor::platform::CallReply reply) {
      if (cmd == kCallCountsCommand) {
        // {"record": true} clears and starts the statement record, {"record": false} stops it;
        // the answer carries what was recorded so far.
        const nlohmann::json asked = nlohmann::json::parse(args, nullptr, false);
        if (asked.is_object() && asked.contains("record") && asked["record"].is_boolean()) {
          recording = asked["record"].get<bool>();
          if (recording) recorded.clear();
        }
        nlohmann::json counts = {{"calls", calls}, {"byCommand", by_command}, {"bytesIn", bytes_in}};
        {
          std::lock_guard<std::mutex> hold(answers_lock);
          counts["answered"] = answered;
          counts["bytesOut"] = bytes_out;
          counts["answeredByCommand"] = answered_by_command;
        }
        if (!recorded.empty()) {
          nlohmann::json list = nlohmann::json::array();
          for (const auto& [name, text] : recorded) list.push_back({name, text});
          counts["recorded"] = std::move(list);
        }
        reply(true, counts.dump());
        return true;
      }
      if (recording && cmd.starts_with("db_")) recorded.emplace_back(std::string(cmd), args);
      ++calls;
      bytes_in += static_cast<long>(args.size());
      auto entry = by_command.find(cmd);
      if (entry == by_command.end()) entry = by_command.emplace(std::string(cmd), 0).first;
      ++entry->second;
      return invoke(cmd, std::move(args),
                    [this, name = std::string(cmd), reply = std::move(reply)](bool ok, std::string payload) {
                      {
                        std::lock_guard<std::mutex> hold(answers_lock);
                        ++answered;
                        bytes_out += static_cast<long>(payload.size());
                        ++answered_by_command[name];
                      }
                      reply(ok, std::move(payload));
                    });
    };
    auto invoke_bytes = std::move(handlers.invoke_bytes);
    handlers.invoke_bytes = [this, invoke_bytes = std::move(invoke_bytes)](std::string_view cmd, std::string args,
                                                                           std::string bytes,
                                                                           zeltor::platform::BytesReply reply) {
      if (cmd == kBytesEchoCommand) {
        const nlohmann::json parsed = nlohmann::json::parse(args, nullptr, false);
        const std::size_t size = parsed.is_object() ? parsed.value("size", std::size_t{0}) : 0;
        if (size == 0) reply(true, false, "null");
        else reply(true, true, std::string(size, '\x5a'));
        return true;
      }
      ++calls;
      bytes_in += static_cast<long>(args.size() + bytes.size());
      auto entry = by_command.find(cmd);
      if (entry == by_command.end()) entry = by_command.emplace(std::string(cmd), 0).first;
      ++entry->second;
      return invoke_bytes(
          cmd, std::move(args), std::move(bytes),
          [this, name = std::string(cmd), reply = std::move(reply)](bool ok, bool as_bytes, std::string payload) {
            {
              std::lock_guard<std::mutex> hold(answers_lock);
              ++answered;
              bytes_out += static_cast<long>(payload.size());
              ++answered_by_command[name];
            }
            reply(ok, as_bytes, std::move(payload));
          });
    };
    return handlers;
  }
};
#endif

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
#ifdef ZELTOR_AUTOMATION
  // Test builds only: WebKitWebDriver starts the app with --automation.
  for (int i = 1; i < argc; ++i) automation = automation || std::string_view(argv[i]) == "--automation";
#else
  // The product takes no command-line options.
  (void)argc;
  (void)argv;
#endif

  zeltor::platform::WebApp app;

  zeltor::AppConfiguration config;
  std::string config_error;
  const std::string thread_error = zeltor::platform::run_on_stack_thread(kStartupStackBytes, [&] {
    try {
      config = zeltor::build_app_configuration();
    } catch (const std::exception& e) {
      config_error = e.what();
    }
  });
  if (!thread_error.empty()) leave(kStartFailedStatus, "unable to create thread with 8MiB stack: " + thread_error);
  if (!config_error.empty()) {
    leave(kStartFailedStatus, "building the application configuration failed: " + config_error);
  }

  zeltor::CommandDispatcher dispatcher;
  std::unique_ptr<zeltor::StoreState> store;

  zeltor::platform::WebAppHandlers handlers;
  handlers.invoke = [&dispatcher](std::string_view cmd, std::string args, zeltor::platform::CallReply reply) {
    return dispatcher.dispatch(cmd, std::move(args), [reply = std::move(reply)](zeltor::CommandOutcome outcome) {
      reply(outcome.ok, std::move(outcome.payload));
    });
  };
  handlers.invoke_bytes = [&dispatcher](std::string_view cmd, std::string args, std::string bytes,
                                        zeltor::platform::BytesReply reply) {
    return dispatcher.dispatch_bytes(cmd, std::move(args), std::move(bytes),
                                     [reply = std::move(reply)](zeltor::CommandOutcome outcome) {
                                       reply(outcome.ok, outcome.bytes, std::move(outcome.payload));
                                     });
  };
  handlers.not_handled_text = zeltor::unknown_command_text;
  handlers.setup = [&]() -> std::string {
    zeltor::SetupResult setup = zeltor::run_setup_hook();
    if (!setup.store) return setup.error;
    store = std::move(setup.store);
    dispatcher.register_store(store.get());
    return {};
  };

#ifdef ZELTOR_AUTOMATION
  CallCounts call_counts;
  if (automation) handlers = call_counts.counted(std::move(handlers));
#endif

  const zeltor::platform::WebAppResult result = app.run(window_spec(config, automation), std::move(handlers));
  switch (result.end) {
    case zeltor::platform::WebAppEnd::Closed:
      if (store) zeltor::close_store(*store);
      leave(0);
    case zeltor::platform::WebAppEnd::StartFailed: leave(kStartFailedStatus, "Zeltor could not start: " + result.error);
    case zeltor::platform::WebAppEnd::SetupFailed: leave(kStartFailedStatus, result.error);
  }
  leave(kStartFailedStatus, "Zeltor could not start: unknown end");
}
