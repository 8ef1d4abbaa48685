// The floor for the bridge benchmark: the same command bodies called in-process, through the
// dispatcher's decoding, with no window and no bridge. Prints one JSON line per case with the
// time of each call in milliseconds.
//   zeltor-bridge-inprocess-bench <data folder>

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/command_dispatcher.h"
#include "store/store_state.h"

namespace {

using nlohmann::json;

std::vector<double> time_calls(const char* command, const std::string& args_json, int calls, bool& ok) {
  const zeltor::CommandSpec* spec = zeltor::find_command(command);
  zeltor::StoreState store(".");
  zeltor::CommandEnv env{&store};
  std::vector<double> ms;
  for (int i = 0; i < calls; ++i) {
    std::string args = args_json;  // the call's own copy, as a bridge call brings
    const auto start = std::chrono::steady_clock::now();
    const zeltor::CommandOutcome outcome = zeltor::run_command(*spec, args, env);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ok = outcome.ok;
  }
  return ms;
}

// The same through a command's bytes form: the bytes stand in for its Base64 argument.
std::vector<double> time_bytes_calls(const char* command, const std::string& args_json, const std::string& bytes,
                                     int calls, bool& ok) {
  const zeltor::CommandSpec* spec = zeltor::find_command(command);
  zeltor::CommandEnv env{};
  std::vector<double> ms;
  for (int i = 0; i < calls; ++i) {
    std::string args = args_json;
    std::string data = bytes;  // the call's own copy
    const auto start = std::chrono::steady_clock::now();
    const zeltor::CommandOutcome outcome = zeltor::run_bytes_command(*spec, args, data, env);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ok = outcome.ok;
  }
  return ms;
}

std::string base64(const std::vector<unsigned char>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string sha256_hex(const std::vector<unsigned char>& bytes) {
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) out += {hex[b >> 4], hex[b & 15]};
  return out;
}

void print(const std::string& name, const std::vector<double>& ms, bool ok) {
  std::printf("%s\n", json{{"case", name}, {"ok", ok}, {"ms", ms}}.dump().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zeltor-bridge-inprocess-bench <data folder>\n");
    return 2;
  }
  ::setenv("ZELTOR_DATA_DIR", argv[1], 1);
  bool ok = false;
  const std::vector<double> trivial = time_calls("sync_server_status", "{}", 1000, ok);
  print("trivial", trivial, ok);
  const std::pair<const char*, std::size_t> sizes[] = {{"1KiB", 1024}, {"1MiB", 1 << 20}, {"16MiB", 16 << 20}};
  for (const auto& [label, size] : sizes) {
    // The same bytes the page makes: byte i is (i * 7 + 3) mod 251.
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + 3) % 251);
    const std::string sha = sha256_hex(bytes);
    const int calls = size < 4096 ? 200 : size < (4 << 20) ? 20 : 5;
    const std::vector<double> store =
        time_calls("fs_store_blob", json{{"sha256Hex", sha}, {"dataB64", base64(bytes)}}.dump(), calls, ok);
    print(std::string("store ") + label, store, ok);
    const std::vector<double> read = time_calls("fs_read_blob", json{{"sha256Hex", sha}}.dump(), calls, ok);
    print(std::string("read ") + label, read, ok);
    const std::string raw(bytes.begin(), bytes.end());
    print(std::string("store ") + label + " bytes",
          time_bytes_calls("fs_store_blob", json{{"sha256Hex", sha}}.dump(), raw, calls, ok), ok);
    print(std::string("read ") + label + " bytes",
          time_bytes_calls("fs_read_blob", json{{"sha256Hex", sha}}.dump(), "", calls, ok), ok);
  }
  return 0;
}
