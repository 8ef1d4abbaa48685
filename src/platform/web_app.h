#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeltor::platform {

// The app's pages are served from this origin; the command bridge is named by the other one.
inline constexpr std::string_view kAppScheme = "zeltor";
inline constexpr std::string_view kAppOrigin = "zeltor://app";
inline constexpr std::string_view kBridgeOrigin = "zeltor://ipc";

// The page's global through which every call reaches the host.
inline constexpr std::string_view kBridgeGlobal = "__ZELTOR_BRIDGE__";

struct WebAsset {
  std::string content_type;
  std::vector<std::uint8_t> bytes;
  std::string content_policy;  // sent as Content-Security-Policy when not empty
};

struct WebAppSpec {
  std::string app_name;
  std::string version;
  std::string identifier;  // names the web view's profile folders
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string start_url;
  std::vector<std::string> trusted_origins;          // pages whose calls reach the host
  std::vector<std::span<const std::uint8_t>> icons;  // PNG files
  // A path of the app's origin; nullopt answers 404.
  std::function<std::optional<WebAsset>(std::string_view path)> serve;
  bool automation = false;       // WebKitWebDriver may drive the window
  bool developer_tools = false;  // inspector and reload; never in release builds
};

// Answers one call exactly once, from any thread.
using CallReply = std::function<void(bool ok, std::string payload)>;
// The same for a call of a command's bytes form: a success answers JSON text, or raw bytes when
// `bytes` is set.
using BytesReply = std::function<void(bool ok, bool bytes, std::string payload)>;

struct WebAppHandlers {
  // False when the name is no command; the layer then answers with not_handled_text.
  std::function<bool(std::string_view cmd, std::string args_json, CallReply reply)> invoke;
  // A call of a command's bytes form: its arguments and its bytes as they came. False when the
  // name is no command.
  std::function<bool(std::string_view cmd, std::string args_json, std::string bytes, BytesReply reply)> invoke_bytes;
  std::function<std::string(std::string_view cmd)> not_handled_text;
  // Runs on the main thread once the window exists; an error text ends the run.
  std::function<std::string()> setup;
};

enum class WebAppEnd { Closed, StartFailed, SetupFailed };

struct WebAppResult {
  WebAppEnd end = WebAppEnd::Closed;
  std::string error;
};

// The window and its web view. Made on the main thread, which draws the per-run call key at once;
// run() takes the main thread until the window closes.
class WebApp {
 public:
  WebApp();
  ~WebApp();
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;

  WebAppResult run(WebAppSpec spec, WebAppHandlers handlers);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace zeltor::platform
