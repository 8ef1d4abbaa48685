// The window layer on WebKitGTK: one window, one web view, the app's own scheme and the command
// bridge. GTK and WebKit are touched on the main thread only; answers made on worker threads are
// handed back to it through the main context.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/random_source.h"
#include "platform/web_app.h"

namespace zeltor::platform {
namespace {

// Owns one GObject reference.
template <class T>
class GRef {
 public:
  GRef() = default;
  explicit GRef(T* object) : object_(object) {}
  ~GRef() { reset(); }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  T* get() const { return object_; }
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  T* object_ = nullptr;
};

struct GFreeText {
  char* text;
  explicit GFreeText(char* t) : text(t) {}
  ~GFreeText() { g_free(text); }
  GFreeText(const GFreeText&) = delete;
  GFreeText& operator=(const GFreeText&) = delete;
  std::string str() const { return text ? std::string(text) : std::string(); }
};

std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// "scheme://host[:port]" of an absolute URI, or "" when it has no host.
std::string origin_of(const char* uri) {
  if (!uri) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return {};
  std::string origin;
  const char* host = g_uri_get_host(parsed);
  if (host && *host) {
    origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
    if (g_uri_get_port(parsed) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  return origin;
}

std::string js_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out.push_back(c);
  }
  return out + "\"";
}

}  // namespace

struct WebApp::State {
  std::string call_key;
  std::string key_error;
  WebAppSpec spec;
  WebAppHandlers handlers;
  WebAppResult result;
  GRef<WebKitWebContext> context;
  GRef<WebKitUserContentManager> content;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;  // owned by the window
  bool page_trusted = false;      // the view's page is the app's own; kept as its address changes

  bool trusted(const char* uri) const {
    const std::string origin = origin_of(uri);
    for (const std::string& t : spec.trusted_origins) {
      if (origin == t) return true;
    }
    return false;
  }
};

namespace {

using State = WebApp::State;

// One call in flight. Made and released on the main thread; a worker only posts it back.
struct PendingCall {
  PendingCall(WebKitScriptMessageReply* r, JSCContext* context)
      : reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingCall() { webkit_script_message_reply_unref(reply); }
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;

  WebKitScriptMessageReply* reply;  // a boxed type with its own reference count
  GRef<JSCContext> js;
};

struct Answer {
  std::unique_ptr<PendingCall> call;
  bool ok;
  std::string payload;
};

void deliver_answer(Answer& answer) {
  JSCContext* js = answer.call->js.get();
  // The JS string is a copy: the payload need not outlive it.
  GBytes* bytes = g_bytes_new_static(answer.payload.data(), answer.payload.size());
  JSCValue* text = jsc_value_new_string_from_bytes(js, bytes);
  g_bytes_unref(bytes);
  // A success is the JSON text of the value; a failure is {error: text}, so the page can tell them apart.
  JSCValue* value = text;
  if (!answer.ok) {
    value = jsc_value_new_object(js, nullptr, nullptr);
    jsc_value_object_set_property(value, "error", text);
    g_object_unref(text);
  }
  webkit_script_message_reply_return_value(answer.call->reply, value);
  g_object_unref(value);
}

// Answers go ahead of drawing and other idle work on the main loop: the page is waiting for them.
constexpr int kAnswerPriority = G_PRIORITY_HIGH;

// Answers made on workers wait here for the main thread. One wake-up of the main loop carries
// every answer ready by then, and the main thread takes ready answers whenever it is awake for a
// call anyway, so a short body's answer often needs no wake-up of its own.
class ReadyAnswers {
 public:
  void post(Answer answer) {
    bool wake = false;
    {
      std::lock_guard hold(lock_);
      ready_.push_back(std::move(answer));
      wake = !wake_pending_;
      wake_pending_ = true;
    }
    if (wake) g_main_context_invoke_full(nullptr, kAnswerPriority, on_wake, this, nullptr);
  }

  // Main thread only.
  void deliver_ready() {
    std::vector<Answer> taken;
    {
      std::lock_guard hold(lock_);
      if (ready_.empty()) return;
      taken.swap(ready_);
    }
    for (Answer& answer : taken) deliver_answer(answer);
  }

 private:
  static gboolean on_wake(gpointer data) {
    auto* self = static_cast<ReadyAnswers*>(data);
    {
      std::lock_guard hold(self->lock_);
      self->wake_pending_ = false;
    }
    self->deliver_ready();
    return G_SOURCE_REMOVE;
  }

  std::mutex lock_;
  std::vector<Answer> ready_;
  bool wake_pending_ = false;
};

// Lives for the process: a worker may still answer while the window goes.
ReadyAnswers& ready_answers() {
  static auto* answers = new ReadyAnswers;
  return *answers;
}

// Shared by the reply function's copies, so that only the first answer is delivered.
struct CallToken {
  CallToken(WebKitScriptMessageReply* reply, JSCContext* context)
      : call(std::make_unique<PendingCall>(reply, context)) {}
  ~CallToken();
  CallToken(const CallToken&) = delete;
  CallToken& operator=(const CallToken&) = delete;

  std::unique_ptr<PendingCall> call;
  std::atomic<bool> answered{false};
};

// On the main thread (a refusal) the answer goes at once; from a worker it waits for the main
// thread, which alone may release the call's WebKit objects.
void post_answer(CallToken& token, bool ok, std::string payload) {
  if (token.answered.exchange(true)) return;
  Answer answer{std::move(token.call), ok, std::move(payload)};
  if (g_main_context_is_owner(g_main_context_default())) deliver_answer(answer);
  else ready_answers().post(std::move(answer));
}

// A reply dropped without an answer still answers once, so the page's promise settles.
CallToken::~CallToken() {
  if (!answered) post_answer(*this, false, "call failed: the command ended without an answer");
}

// A call is one text: this run's key, the command name's length in UTF-8 bytes (decimal), ':',
// the name, then the arguments' JSON text. One text crosses to the host in one conversion, with
// no object to take apart.
struct CallText {
  std::string_view cmd;
  std::string_view args;
};
std::optional<CallText> parse_call(std::string_view text) {
  std::size_t at = 64;
  std::size_t length = 0;
  std::size_t digits = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9) {
    length = length * 10 + static_cast<std::size_t>(text[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || at >= text.size() || text[at] != ':' || length > text.size() - at - 1) return std::nullopt;
  return CallText{text.substr(at + 1, length), text.substr(at + 1 + length)};
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  State& state = *static_cast<State*>(data);
  auto token = std::make_shared<CallToken>(reply, jsc_value_get_context(message));

  GBytes* bytes = jsc_value_is_string(message) ? jsc_value_to_string_as_bytes(message) : nullptr;
  gsize size = 0;
  const char* chars = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  const std::string_view text = chars ? std::string_view(chars, size) : std::string_view();
  // Only the window's own page, holding this run's key, reaches the dispatcher.
  if (!state.page_trusted) {
    post_answer(*token, false, "call refused: the page is not the app's own");
  } else if (text.size() < 64 || !same_secret(text.substr(0, 64), state.call_key)) {
    post_answer(*token, false, "call refused: missing or wrong call key");
  } else if (const std::optional<CallText> parsed = parse_call(text); !parsed) {
    post_answer(*token, false, "call refused: a call needs a command name and its arguments");
  } else {
    const bool handled =
        state.handlers.invoke(parsed->cmd, std::string(parsed->args),
                              [token](bool ok, std::string payload) { post_answer(*token, ok, std::move(payload)); });
    if (!handled) post_answer(*token, false, state.handlers.not_handled_text(parsed->cmd));
  }
  if (bytes) g_bytes_unref(bytes);
  // Awake anyway: answers that came in meanwhile go now, without a wake-up of their own.
  ready_answers().deliver_ready();
  return TRUE;
}

std::string bridge_script(const State& state) {
  std::string trusted = "[";
  for (const std::string& origin : state.spec.trusted_origins) trusted += js_string(origin) + ",";
  trusted += "]";
  // The key lives only in this closure; the send function is taken before any page script runs.
  return "(() => {\n"
         "  if (!" +
         trusted +
         ".includes(location.protocol + '//' + location.host)) return;\n"
         "  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zeltor;\n"
         "  if (!handler) return;\n"
         "  const send = handler.postMessage.bind(handler);\n"
         "  const key = " +
         js_string(state.call_key) +
         ";\n"
         "  const parse = JSON.parse;\n"
         "  const post = window.fetch.bind(window);\n"
         "  const head = new TextEncoder();\n"
         "  const ascii = /^[\\x00-\\x7f]*$/;\n"
         "  const bridge = Object.freeze({\n"
         "    invoke(cmd, argsJson) {\n"
         "      const name = String(cmd);\n"
         "      const length = ascii.test(name) ? name.length : head.encode(name).length;\n"
         "      return send(key + length + ':' + name + String(argsJson)).then((answer) => {\n"
         "        if (typeof answer === 'string') return parse(answer);\n"
         "        throw answer.error;\n"
         "      });\n"
         "    },\n"
         "    async invokeBytes(cmd, argsJson, bytes) {\n"
         "      const text = head.encode(key + String(argsJson));\n"
         "      const size = bytes ? bytes.byteLength : 0;\n"
         "      const body = new Uint8Array(4 + text.length + size);\n"
         "      new DataView(body.buffer).setUint32(0, text.length);\n"
         "      body.set(text, 4);\n"
         "      if (size) body.set(bytes, 4 + text.length);\n"
         "      let res;\n"
         "      try {\n"
         "        res = await post(" +
         js_string(std::string(kBridgeOrigin) + "/") +
         " + encodeURIComponent(String(cmd)), { method: 'POST', body, cache: 'no-store' });\n"
         "      } catch (e) {\n"
         "        throw 'call failed: ' + String(e);\n"
         "      }\n"
         "      if (res.status !== 200) throw await res.text();\n"
         "      if ((res.headers.get('content-type') || '').startsWith('application/octet-stream'))"
         " return new Uint8Array(await res.arrayBuffer());\n"
         "      return parse(await res.text());\n"
         "    },\n"
         "  });\n"
         "  Object.defineProperty(window, " +
         js_string(kBridgeGlobal) +
         ", { value: bridge });\n"
         "})();\n";
}

// Bytes calls: a POST to zeltor://ipc/<command> whose body is the length of a head (four bytes,
// high first), the head (this run's call key, then the arguments' JSON text) and the bytes. The
// answer is the JSON text of the value or the raw bytes (200), the command's error text (422) or a
// refusal (403), readable only by the app's own origin.
constexpr int kBytesOk = 200;
constexpr int kBytesFailed = 422;
constexpr int kBytesRefused = 403;
constexpr std::size_t kCallKeyHexLength = 64;

void finish_bytes_call(WebKitURISchemeRequest* request, int status, const char* content_type, std::string payload,
                       const std::string& allow_origin) {
  auto* owner = new std::string(std::move(payload));
  GBytes* bytes = g_bytes_new_with_free_func(
      owner->data(), owner->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (!allow_origin.empty()) soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

struct BytesAnswer {
  WebKitURISchemeRequest* request;  // one reference, released with the answer
  std::string allow_origin;
  bool ok = false;
  bool bytes = false;
  std::string payload;
};

gboolean deliver_bytes_answer(gpointer data) {
  auto* answer = static_cast<BytesAnswer*>(data);
  const char* type = !answer->ok     ? "text/plain; charset=utf-8"
                     : answer->bytes ? "application/octet-stream"
                                     : "application/json";
  finish_bytes_call(answer->request, answer->ok ? kBytesOk : kBytesFailed, type, std::move(answer->payload),
                    answer->allow_origin);
  return G_SOURCE_REMOVE;
}

void free_bytes_answer(gpointer data) {
  auto* answer = static_cast<BytesAnswer*>(data);
  g_object_unref(answer->request);
  delete answer;
}

// The whole request body; false when it cannot be read.
bool read_body(WebKitURISchemeRequest* request, std::string& body) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return true;  // no body at all
  bool ok = true;
  std::size_t done = 0;
  body.resize(64 * 1024);
  for (;;) {
    if (done == body.size()) body.resize(body.size() * 2);
    const gssize n = g_input_stream_read(stream, body.data() + done, body.size() - done, nullptr, nullptr);
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  body.resize(done);
  g_object_unref(stream);
  return ok;
}

void serve_bytes_call(State& state, WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const std::string origin = origin_header ? origin_header : "";
  // Only the window's own page, from the app's origin and holding this run's key, is served.
  bool trusted_origin = false;
  for (const std::string& t : state.spec.trusted_origins) trusted_origin = trusted_origin || origin == t;
  if (!trusted_origin || webkit_uri_scheme_request_get_web_view(request) != state.view || !state.page_trusted) {
    finish_bytes_call(request, kBytesRefused, "text/plain; charset=utf-8",
                      "call refused: the page is not the app's own", {});
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string body;
  if (!method || g_strcmp0(method, "POST") != 0 || !read_body(request, body)) {
    finish_bytes_call(request, kBytesRefused, "text/plain; charset=utf-8", "call refused: a bytes call is one POST",
                      origin);
    return;
  }
  std::size_t head_size = 0;
  if (body.size() >= 4) {
    for (int i = 0; i < 4; ++i) head_size = head_size << 8 | static_cast<unsigned char>(body[i]);
  }
  if (body.size() < 4 || head_size < kCallKeyHexLength || head_size > body.size() - 4 ||
      !same_secret(std::string_view(body).substr(4, kCallKeyHexLength), state.call_key)) {
    finish_bytes_call(request, kBytesRefused, "text/plain; charset=utf-8", "call refused: missing or wrong call key",
                      origin);
    return;
  }
  std::string args = body.substr(4 + kCallKeyHexLength, head_size - kCallKeyHexLength);
  body.erase(0, 4 + head_size);
  GFreeText cmd(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
  const std::string name = cmd.text && cmd.text[0] == '/' ? std::string(cmd.text + 1) : std::string();

  g_object_ref(request);
  auto token = std::make_shared<std::atomic<bool>>(false);
  auto reply = [request, origin, token](bool ok, bool bytes, std::string payload) {
    if (token->exchange(true)) return;
    g_main_context_invoke_full(nullptr, kAnswerPriority, deliver_bytes_answer,
                               new BytesAnswer{request, origin, ok, bytes, std::move(payload)}, free_bytes_answer);
  };
  if (!state.handlers.invoke_bytes || !state.handlers.invoke_bytes(name, std::move(args), std::move(body), reply)) {
    reply(false, false, state.handlers.not_handled_text(name));
  }
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  State& state = *static_cast<State*>(data);
  const std::string origin = origin_of(webkit_uri_scheme_request_get_uri(request));
  if (origin == kBridgeOrigin) {
    serve_bytes_call(state, request);
    return;
  }
  std::optional<WebAsset> asset;
  if (origin == kAppOrigin) {
    GFreeText path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
    if (path.text) asset = state.spec.serve(path.text);
  }
  if (!asset) {
    static constexpr char kNotFound[] = "not found";
    GInputStream* stream = g_memory_input_stream_new_from_data(kNotFound, sizeof kNotFound - 1, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof kNotFound - 1);
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    return;
  }
  auto* bytes_owner = new std::vector<std::uint8_t>(std::move(asset->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(
      bytes_owner->data(), bytes_owner->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
      bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  if (!asset->content_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", asset->content_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void hand_to_system(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "Zeltor could not hand %s to the system: %s\n", uri, error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

bool is_mailto(const char* uri) { return uri && g_ascii_strncasecmp(uri, "mailto:", 7) == 0; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  State& state = *static_cast<State*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) webkit_policy_decision_download(decision);
    else webkit_policy_decision_use(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (is_mailto(uri)) {
    hand_to_system(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Our own pages, and blob links of our own pages (downloads); nowhere else.
  const bool blank = uri && g_strcmp0(uri, "about:blank") == 0;
  const bool own_blob = uri && g_str_has_prefix(uri, "blob:") && state.trusted(uri + 5);
  if (state.trusted(uri) || own_blob || blank) webkit_policy_decision_use(decision);
  else webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  State& state = *static_cast<State*>(data);
  if (state.spec.developer_tools) return FALSE;
  // Editing stays; navigation, reload, new windows, downloads and the inspector go.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* it = items; it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
      case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT: break;
      default: webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu
}

// A download lands in the user's download folder under a name no file has yet.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder = special ? special : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(folder.c_str(), 0700);

  GFreeText base(g_path_get_basename(suggested && *suggested ? suggested : "download"));
  std::string name = base.str();
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  if (name.empty()) name = "download";
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);

  std::string path = folder + "/" + name;
  for (int n = 1; g_file_test(path.c_str(), G_FILE_TEST_EXISTS); ++n) {
    path = folder + "/" + stem + " (" + std::to_string(n) + ")" + extension;
  }
  GFreeText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri.text);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

WebKitWebView* on_automation_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<State*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  State& state = *static_cast<State*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state.spec.app_name.c_str());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_web_view), data);
}

void on_uri_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  State& state = *static_cast<State*>(data);
  state.page_trusted = state.trusted(webkit_web_view_get_uri(view));
}

void on_view_close(WebKitWebView*, gpointer data) {
  State& state = *static_cast<State*>(data);
  if (state.window) gtk_widget_destroy(state.window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  State& state = *static_cast<State*>(data);
  state.window = nullptr;
  state.view = nullptr;
  gtk_main_quit();
}

// Private folders for the web view's own profile, beside the user's other data.
std::string profile_folder(const char* base, const std::string& identifier) {
  std::string folder = std::string(base) + "/" + identifier + "/webview";
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

// Without a GPU render node WebKit composites through software GL, where every canvas of a screen
// becomes a layer and a frame of a full register takes seconds; drawing the page directly is
// far cheaper there. With a GPU the default (accelerated) stays.
bool gpu_render_node_present() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (dir == nullptr) return false;
  bool found = false;
  while (const gchar* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

void set_icons(GtkWindow* window, const std::vector<std::span<const std::uint8_t>>& icons) {
  GList* list = nullptr;
  for (std::span<const std::uint8_t> png : icons) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) list = g_list_append(list, g_object_ref(pixbuf));
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  if (list) gtk_window_set_icon_list(window, list);
  g_list_free_full(list, g_object_unref);
}

// The loop is ready: the window and its web view, then the setup step, in one callback.
gboolean on_loop_ready(gpointer data) {
  State& state = *static_cast<State*>(data);
  const WebAppSpec& spec = state.spec;

  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", profile_folder(g_get_user_data_dir(), spec.identifier).c_str(), "base-cache-directory",
      profile_folder(g_get_user_cache_dir(), spec.identifier).c_str(), nullptr);
  state.context = GRef<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(data_manager));
  g_object_unref(data_manager);
  WebKitWebContext* context = state.context.get();

  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request, &state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &state);
  if (spec.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &state);
  }

  state.content = GRef<WebKitUserContentManager>(webkit_user_content_manager_new());
  WebKitUserContentManager* content = state.content.get();
  g_signal_connect(content, "script-message-with-reply-received::zeltor", G_CALLBACK(on_call), &state);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "zeltor", nullptr)) {
    state.result = {WebAppEnd::StartFailed, "the command bridge could not be registered"};
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  WebKitUserScript* script = webkit_user_script_new(bridge_script(state).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, spec.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, spec.automation);
  if (!gpu_render_node_present()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            spec.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);
  g_signal_connect(state.view, "create", G_CALLBACK(on_create), &state);
  g_signal_connect(state.view, "context-menu", G_CALLBACK(on_context_menu), &state);
  g_signal_connect(state.view, "close", G_CALLBACK(on_view_close), &state);
  g_signal_connect(state.view, "notify::uri", G_CALLBACK(on_uri_changed), &state);

  state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(state.window);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_icons(window, spec.icons);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state.view));
  g_signal_connect(state.window, "destroy", G_CALLBACK(on_window_destroy), &state);
  gtk_widget_show_all(state.window);
  webkit_web_view_load_uri(state.view, spec.start_url.c_str());

  // Calls arrive only through this loop, so none is served before the setup step returns.
  std::string error = state.handlers.setup();
  if (!error.empty()) {
    state.result = {WebAppEnd::SetupFailed, std::move(error)};
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

WebApp::WebApp() : state_(std::make_unique<State>()) {
  std::uint8_t key[32];
  state_->key_error = fill_random(key);
  state_->call_key = hex(key);
}

WebApp::~WebApp() = default;

WebAppResult WebApp::run(WebAppSpec spec, WebAppHandlers handlers) {
  State& state = *state_;
  if (!state.key_error.empty()) return {WebAppEnd::StartFailed, "no call key: " + state.key_error};
  state.spec = std::move(spec);
  state.handlers = std::move(handlers);
  // No command-line options: GTK reads none either.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return {WebAppEnd::StartFailed, display && *display ? std::string("cannot open display ") + display
                                                        : "cannot open display (DISPLAY is not set)"};
  }
  g_idle_add_full(G_PRIORITY_HIGH, on_loop_ready, &state, nullptr);
  gtk_main();
  return state.result;
}

}  // namespace zeltor::platform
