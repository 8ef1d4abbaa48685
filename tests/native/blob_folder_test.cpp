#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files_and_dpapi/blob_folder.h"
#include "files_and_dpapi/strict_base64.h"
#include "support/harness_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeltor::testing::ScopedEnv;
using zeltor::testing::TempFolder;

constexpr const char* kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(StrictBase64, encodes_the_standard_vectors_with_padding) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(zeltor::encode_base64(bytes_of(plain)), encoded);
    const zeltor::Base64Decoded back = zeltor::decode_base64_strict(encoded);
    EXPECT_TRUE(back.ok()) << encoded;
    EXPECT_EQ(back.bytes, bytes_of(plain)) << encoded;
  }
  EXPECT_EQ(zeltor::encode_base64(std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}), "+/+/");
  EXPECT_EQ(zeltor::decode_base64_strict("+/+/").bytes, (std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}));
}

TEST(StrictBase64, refuses_every_fault_with_its_own_message) {
  struct Case {
    std::string text;
    std::string message;  // empty: decodes to `bytes`
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"", "", {}},
      {" \t\r\n", "", {}},
      {" AAAA\r\n", "", {0, 0, 0}},
      {"AAE=", "", {0, 1}},
      {"AA==", "", {0}},
      {"AAA", "invalid base64: length must be a multiple of 4", {}},
      {"AAAAA", "invalid base64: length must be a multiple of 4", {}},
      {"AB==", "invalid base64: non-zero trailing bits before '=='", {}},
      {"AAB=", "invalid base64: non-zero trailing bits before '='", {}},
      {"AA+=", "invalid base64: non-zero trailing bits before '='", {}},
      {"AA/=", "invalid base64: non-zero trailing bits before '='", {}},
      {"AA==AAAA", "invalid base64: '=' padding only permitted in final quartet", {}},
      {"AAA=AAAA", "invalid base64: '=' padding only permitted in final quartet", {}},
      {"A=AA", "invalid base64: malformed '=' padding", {}},
      {"=AAA", "invalid base64: malformed '=' padding", {}},
      {"AA=A", "invalid base64: malformed '=' padding", {}},
      {"A AA", "invalid base64 character", {}},
      {"AA\nA", "invalid base64 character", {}},
      {"AA-_", "invalid base64 character", {}},
      {"AA*=", "invalid base64 character", {}},
      {"AAA\xc3", "invalid base64 character", {}},
      {"A\xc3\xa9"
       "A",
       "invalid base64 character",
       {}},
      {"\vAAAA", "invalid base64: length must be a multiple of 4", {}},
  };
  for (const Case& c : cases) {
    const zeltor::Base64Decoded decoded = zeltor::decode_base64_strict(c.text);
    EXPECT_EQ(decoded.error, c.message) << "text: " << c.text;
    if (c.message.empty()) {
      EXPECT_EQ(decoded.bytes, c.bytes) << "text: " << c.text;
    }
  }
}

TEST(Sha256HexRule, checks_length_then_digits_and_lowers_the_case) {
  const std::string upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
  EXPECT_EQ(zeltor::check_sha256_hex(upper).hex, kEmptySha);
  EXPECT_EQ(zeltor::check_sha256_hex(kEmptySha).hex, kEmptySha);
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {upper.substr(0, 63), "invalid sha256_hex length: expected 64 hex characters, got 63"},
      {upper + "0", "invalid sha256_hex length: expected 64 hex characters, got 65"},
      {"", "invalid sha256_hex length: expected 64 hex characters, got 0"},
      // 64 bytes, so the digit rule is the one that refuses it.
      {std::string(31, 'a') + "\xc3\xa9" + std::string(31, 'a'),
       "invalid sha256_hex: contains non-hexadecimal character"},
      {"g" + upper.substr(1), "invalid sha256_hex: contains non-hexadecimal character"},
      {upper.substr(0, 63) + " ", "invalid sha256_hex: contains non-hexadecimal character"},
  };
  for (const Case& c : cases) EXPECT_EQ(zeltor::check_sha256_hex(c.text).error, c.message) << c.text;
}

TEST(ConstantTimeEqual, compares_whole_texts) {
  EXPECT_TRUE(zeltor::constant_time_equal("abc", "abc"));
  EXPECT_FALSE(zeltor::constant_time_equal("abc", "abd"));
  EXPECT_FALSE(zeltor::constant_time_equal("abc", "ab"));
  EXPECT_TRUE(zeltor::constant_time_equal("", ""));
}

class BlobFolder : public ::testing::Test {
 protected:
  TempFolder root;
  fs::path data = root.path() / "data";
  ScopedEnv data_env{"ZELTOR_DATA_DIR", data.c_str()};

  zeltor::CommandOutcome call(std::string_view command, const json& args) {
    return zeltor::testing::call_table_command(command, args);
  }
  json store(const std::string& sha, const std::string& b64) {
    const zeltor::CommandOutcome out = call("fs_store_blob", {{"sha256Hex", sha}, {"dataB64", b64}});
    return out.ok ? json::parse(out.payload) : json(out.payload);
  }
  zeltor::CommandOutcome read(const std::string& sha) { return call("fs_read_blob", {{"sha256Hex", sha}}); }
};

TEST_F(BlobFolder, stores_once_then_finds_the_intact_copy_then_repairs_a_damaged_one) {
  const std::string text = "the document's bytes";
  const std::string sha = zeltor::sha256_hex_of(bytes_of(text));
  const std::string b64 = zeltor::encode_base64(bytes_of(text));
  const fs::path file = data / "blobs" / sha.substr(0, 2) / sha;

  const zeltor::CommandOutcome first = call("fs_store_blob", {{"sha256Hex", sha}, {"dataB64", b64}});
  ASSERT_TRUE(first.ok) << first.payload;
  // Members in this fixed order.
  EXPECT_EQ(first.payload, "{\"sha256\":\"" + sha + "\",\"byteSize\":" + std::to_string(text.size()) +
                               ",\"relPath\":\"blobs/" + sha.substr(0, 2) + "/" + sha + "\",\"path\":\"" +
                               file.string() + "\",\"alreadyExisted\":false}");
  EXPECT_EQ(read_text(file), text);

  struct stat before {};
  ::stat(file.c_str(), &before);
  EXPECT_EQ(store(sha, b64)["alreadyExisted"], true);
  struct stat after {};
  ::stat(file.c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino) << "an intact blob is not rewritten";

  std::ofstream(file, std::ios::binary | std::ios::trunc) << "the document's bytez";
  const zeltor::CommandOutcome damaged = read(sha);
  EXPECT_FALSE(damaged.ok);
  EXPECT_EQ(damaged.payload, "stored blob integrity verification failed for " + sha + ": on-disk sha256 is " +
                                 zeltor::sha256_hex_of(bytes_of("the document's bytez")));
  EXPECT_EQ(read_text(file), "the document's bytez") << "a damaged blob is left in place by a read";

  EXPECT_EQ(store(sha, b64)["alreadyExisted"], false);
  EXPECT_EQ(read_text(file), text);
  const zeltor::CommandOutcome repaired = read(sha);
  ASSERT_TRUE(repaired.ok) << repaired.payload;
  EXPECT_EQ(json::parse(repaired.payload), b64);
}

TEST_F(BlobFolder, stores_the_empty_blob_and_lowers_an_upper_case_hash) {
  std::string upper = kEmptySha;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const json info = store(upper, "");
  ASSERT_TRUE(info.is_object()) << info;
  EXPECT_EQ(info["sha256"], kEmptySha);
  EXPECT_EQ(info["byteSize"], 0);
  EXPECT_TRUE(fs::is_regular_file(data / "blobs" / "e3" / kEmptySha));
  EXPECT_EQ(fs::file_size(data / "blobs" / "e3" / kEmptySha), 0u);
  const zeltor::CommandOutcome back = read(upper);
  ASSERT_TRUE(back.ok) << back.payload;
  EXPECT_EQ(back.payload, "\"\"");
}

TEST_F(BlobFolder, refuses_bad_input_and_writes_nothing) {
  const std::string sha_of_abc = zeltor::sha256_hex_of(bytes_of("abc"));
  EXPECT_EQ(store(sha_of_abc, "YWJk"),
            "blob sha256 mismatch: expected " + sha_of_abc + ", computed " + zeltor::sha256_hex_of(bytes_of("abd")));
  EXPECT_EQ(store(sha_of_abc, "YWJ"), "invalid base64: length must be a multiple of 4");
  EXPECT_EQ(store(sha_of_abc.substr(1), "YWJj"), "invalid sha256_hex length: expected 64 hex characters, got 63");
  EXPECT_FALSE(fs::exists(data / "blobs"));

  const zeltor::CommandOutcome missing = read(sha_of_abc);
  EXPECT_EQ(missing.payload, "cannot read blob " + (data / "blobs" / sha_of_abc.substr(0, 2) / sha_of_abc).string() +
                                 ": No such file or directory (os error 2)");
  EXPECT_EQ(read("zz").payload, "invalid sha256_hex length: expected 64 hex characters, got 2");
}

TEST_F(BlobFolder, a_folder_at_the_blob_path_is_not_taken_for_the_blob) {
  const std::string sha = zeltor::sha256_hex_of(bytes_of("abc"));
  fs::create_directories(data / "blobs" / sha.substr(0, 2) / sha);
  const json refused = store(sha, "YWJj");
  ASSERT_TRUE(refused.is_string());
  EXPECT_TRUE(refused.get<std::string>().starts_with("cannot atomically rename ")) << refused;
  EXPECT_TRUE(read(sha).payload.starts_with("cannot read blob ")) << read(sha).payload;
}

// What sits in a blob's place is read only when it is a regular file: a link (to a device, which
// would be read without end, or even to the right bytes) or a special file is refused at once,
// and the next store puts a regular file back in its place.
TEST_F(BlobFolder, a_blob_path_that_is_no_regular_file_is_refused_at_once_and_replaced_by_a_store) {
  const std::string text = "abc";
  const std::string sha = zeltor::sha256_hex_of(bytes_of(text));
  const fs::path file = data / "blobs" / sha.substr(0, 2) / sha;
  const fs::path outside = root.path() / "outside";
  std::ofstream(outside, std::ios::binary) << text;

  struct Case {
    const char* what;
    void (*make)(const fs::path& file, const fs::path& outside);
    const char* error;  // the operating system's text after the path
  } cases[] = {
      {"link to /dev/zero", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); },
       "Too many levels of symbolic links (os error 40)"},
      {"link to the right bytes", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o, f); },
       "Too many levels of symbolic links (os error 40)"},
      {"FIFO", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "Invalid argument (os error 22)"},
      {"socket",
       [](const fs::path& f, const fs::path&) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", f.c_str());
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(s);
       },
       "No such device or address (os error 6)"},
  };
  for (const Case& c : cases) {
    fs::remove_all(data);
    fs::create_directories(file.parent_path());
    c.make(file, outside);
    const auto start = std::chrono::steady_clock::now();
    const zeltor::CommandOutcome refused = read(sha);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(refused.ok) << c.what;
    EXPECT_EQ(refused.payload, "cannot read blob " + file.string() + ": " + c.error) << c.what;
    EXPECT_LT(seconds, 1.0) << c.what;

    EXPECT_EQ(store(sha, "YWJj")["alreadyExisted"], false) << c.what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.what;
    EXPECT_EQ(read_text(outside), text) << c.what << ": the link's target is left alone";
    const zeltor::CommandOutcome back = read(sha);
    EXPECT_TRUE(back.ok) << c.what << ": " << back.payload;
  }
}

// The same through the real harness: the refusal comes at once and the process stays small.
TEST_F(BlobFolder, a_link_to_dev_zero_is_refused_by_the_harness_in_little_time_and_memory) {
  const std::string sha = zeltor::sha256_hex_of(bytes_of("abc"));
  const fs::path file = data / "blobs" / sha.substr(0, 2) / sha;
  fs::create_directories(file.parent_path());
  fs::create_symlink("/dev/zero", file);
  const zeltor::testing::HarnessRun run =
      zeltor::testing::run_harness("{\"id\":1,\"cmd\":\"fs_read_blob\",\"args\":{\"sha256Hex\":\"" + sha + "\"}}\n",
                                   data.string(), root.path().string());
  std::printf("harness: %.1f ms start to exit, peak %ld KiB\n", run.seconds * 1000, run.peak_rss_kib);
  EXPECT_EQ(run.exit_status, 0);
  ASSERT_EQ(run.answers.size(), 1u);
  EXPECT_EQ(run.answers[0]["ok"], false);
  EXPECT_TRUE(run.answers[0]["error"].get<std::string>().starts_with("cannot read blob ")) << run.answers[0];
  EXPECT_LT(run.peak_rss_kib, 50 * 1024);
  EXPECT_LT(run.seconds, 1.0);
}

TEST_F(BlobFolder, the_data_folder_error_comes_first) {
  ScopedEnv traversal("ZELTOR_DATA_DIR", "x/../y");
  EXPECT_EQ(store("bad", "bad"), "ZELTOR_DATA_DIR must not contain parent directory traversal");
  EXPECT_EQ(read("bad").payload, "ZELTOR_DATA_DIR must not contain parent directory traversal");
}

}  // namespace
