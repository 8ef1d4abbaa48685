/*
 * Runs the path rules, the import and export functions and the table commands built on them
 * against real files, checking the exact answers and what is left on disk. A table of cases first
 * pins the text-only path rules. The fixture for the file tests owns a temporary folder and sends
 * JSON arguments through the command table; the fixture derived from it points two environment
 * variables into that folder and then seals a key, so the guarded folders exist before the test
 * body starts. The last test takes the same route with raw bytes instead of base64. The tests need
 * Linux, because they read /proc and create FIFOs and Unix sockets.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "files_and_dpapi/key_sealer.h"
#include "files_and_dpapi/strict_base64.h"
#include "files_and_dpapi/user_files.h"
#include "files_and_dpapi/user_path_rules.h"
#include "host/command_dispatcher.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeltor::UserPathMode;
using zeltor::testing::ScopedEnv;
using zeltor::testing::TempFolder;

// These texts are compared whole with what user_path_error and the export command return, so a
// change of wording there must be made here as well.
constexpr const char* kEmpty = "file path must not be empty";
constexpr const char* kNul = "file path must not contain NUL bytes";
constexpr const char* kDevice = "raw Windows device namespace paths are not permitted";
constexpr const char* kDirectory = "file path must name a file, not a directory";
constexpr const char* kTraversal = "path traversal ('..') is not permitted";
constexpr const char* kStream = "alternate data stream ':' in path component is not permitted";
constexpr const char* kNoName = "file path must include a valid file name";
constexpr const char* kTrailing = "file name must not end with a trailing dot or space on Windows";
constexpr const char* kReserved = "file name must not use a reserved Windows device name";
constexpr const char* kUnsupported =
    "unsupported export file extension (expected .pdf, .zltbackup, .zip, .zltsync, or image/document export)";

// Binary mode and stream-buffer iterators keep whitespace and NUL bytes, so the result is the
// exact file content. A file that cannot be opened also reads as an empty string, so callers that
// care about existence must check it separately.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Several paths break more than one rule, and the expected message shows which rule answers first.
// "//./COM1" also ends in a reserved name but is reported as a device path, and "/docs/." ends
// with a dot but is reported as having no file name. Reordering the rules would change these
// answers.
TEST(UserPathRules, refuse_paths_in_rule_order) {
  // The accepted rows mark where a rule ends. ".." is refused as a whole component, with "/" or
  // "\" as separator, while "..x" and "x...pdf" pass. Reserved names are matched without regard to
  // case on the trimmed part before the first dot, so "aux.tar.gz" and " con .txt" are refused but
  // "CONSOLE.txt" is not.
  struct Case {
    // Being a std::string with an explicit length, the NUL row can carry all 13 bytes; built from
    // the bare literal it would end at "/docs/a" and miss the rule.
    std::string path;
    // Blocked extensions are refused in both modes, and before the export list is consulted:
    // "run.Ps1" for export answers "blocked", not "unsupported". Import takes other types such as
    // .md, while export needs a listed one. A leading dot alone starts no extension, so ".env"
    // imports but cannot be exported, whereas "..env" has the blocked extension ".env".
    UserPathMode mode;
    std::string message;  // empty: accepted
  } cases[] = {
      {"   ", UserPathMode::Import, kEmpty},
      {"\t\xc2\xa0\xe3\x80\x80", UserPathMode::Import, kEmpty},
      {std::string("/docs/a\0b.pdf", 13), UserPathMode::Import, kNul},
      {"//./COM1", UserPathMode::Import, kDevice},
      {"\\\\.\\COM1", UserPathMode::Import, kDevice},
      {"//?/docs/a.pdf", UserPathMode::Import, ""},
      {"/docs/", UserPathMode::Import, kDirectory},
      {"/docs\\", UserPathMode::Import, kDirectory},
      {"/", UserPathMode::Import, kDirectory},
      {"/docs/../x.pdf", UserPathMode::Import, kTraversal},
      {"../x.pdf", UserPathMode::Import, kTraversal},
      {"/docs\\..\\x.pdf", UserPathMode::Import, kTraversal},
      {"/docs/..x/x...pdf", UserPathMode::Import, ""},
      {"/docs/a.pdf:hidden", UserPathMode::Import, kStream},
      {"/docs:x/a.pdf", UserPathMode::Import, kStream},
      // A desktop path is a single odd file name here; its colon still refuses it.
      {"C:\\docs\\a.pdf", UserPathMode::Import, kStream},
      {"/docs/.", UserPathMode::Import, kNoName},
      {"/docs/ \xc2\xa0", UserPathMode::Import, kNoName},
      {"/docs/bad\xff.pdf", UserPathMode::Import, kNoName},
      {"/docs/report.", UserPathMode::Import, kTrailing},
      {"/docs/report ", UserPathMode::Import, kTrailing},
      {"/docs/NUL.pdf", UserPathMode::Import, kReserved},
      {"/docs/com1.txt", UserPathMode::Import, kReserved},
      {"/docs/aux.tar.gz", UserPathMode::Import, kReserved},
      {"docs/ con .txt", UserPathMode::Import, kReserved},
      {"/docs/CONSOLE.txt", UserPathMode::Import, ""},
      {"/x/setup.EXE", UserPathMode::Import, "file extension '.exe' is blocked for security"},
      {"/x/key.dpapi", UserPathMode::Import, "file extension '.dpapi' is blocked for security"},
      {"/x/run.Ps1", UserPathMode::Export, "file extension '.ps1' is blocked for security"},
      {"/x/..env", UserPathMode::Import, "file extension '.env' is blocked for security"},
      {"/x/.env", UserPathMode::Import, ""},
      {"/x/notes.md", UserPathMode::Import, ""},
      {"relative.pdf", UserPathMode::Import, ""},
      {"/out/report.PDF", UserPathMode::Export, ""},
      {"/out/a.zltsync", UserPathMode::Export, ""},
      {"/out/b.zltbackup", UserPathMode::Export, ""},
      {"/out/photo.jpeg", UserPathMode::Export, ""},
      {"/out/notes.md", UserPathMode::Export, kUnsupported},
      {"/out/README", UserPathMode::Export, kUnsupported},
      {"/out/.env", UserPathMode::Export, kUnsupported},
      {"/out/.pdf", UserPathMode::Export, kUnsupported},
  };
  for (const Case& c : cases) {
    // The path and mode are streamed into the failure text because all rows share this one
    // assertion.
    EXPECT_EQ(zeltor::user_path_error(c.path, c.mode), c.message)
        << "path: " << c.path << (c.mode == UserPathMode::Export ? " (export)" : " (import)");
  }
}

class UserFiles : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so files made under this folder are not
  // shared between tests.
  TempFolder root;

  // Success and failure both arrive in the outcome's payload: JSON when ok is true, the plain
  // error text otherwise. That is why refusals can be compared with payload directly.
  zeltor::CommandOutcome call(std::string_view command, const json& args) {
    return zeltor::testing::call_table_command(command, args);
  }
  // The stream creates the empty file first because resize_file needs an existing one. Growing it
  // fills the new range with zeros without writing them out, which keeps files of half a gibibyte
  // cheap to make.
  fs::path sparse_file(const std::string& name, std::uintmax_t size) {
    const fs::path p = root.path() / name;
    std::ofstream(p).close();
    fs::resize_file(p, size);
    return p;
  }
};

TEST_F(UserFiles, import_answers_the_bytes_as_base64) {
  const fs::path file = root.path() / "letter.pdf";
  std::ofstream(file, std::ios::binary) << "%PDF-1.4 hello";
  const zeltor::CommandOutcome out = call("fs_import_file", {{"srcPath", file.string()}});
  ASSERT_TRUE(out.ok) << out.payload;
  // The payload is a JSON string, so it is parsed to remove the quotes before it is compared with
  // the encoded bytes.
  EXPECT_EQ(json::parse(out.payload), zeltor::encode_base64(std::vector<std::uint8_t>{
                                          '%', 'P', 'D', 'F', '-', '1', '.', '4', ' ', 'h', 'e', 'l', 'l', 'o'}));

  std::ofstream(root.path() / "empty.txt").close();
  // An empty file is a valid import: the payload is the two quote characters of an empty JSON
  // string, not an error.
  EXPECT_EQ(call("fs_import_file", {{"srcPath", (root.path() / "empty.txt").string()}}).payload, "\"\"");

  // A link to an ordinary file is followed, and the answer is the same as for its target.
  fs::create_symlink(file, root.path() / "link.pdf");
  EXPECT_EQ(call("fs_import_file", {{"srcPath", (root.path() / "link.pdf").string()}}).payload, out.payload);

  // No such file exists, yet the answer is the extension message, so the path rules run before the
  // disk is consulted.
  EXPECT_EQ(call("fs_import_file", {{"srcPath", "/x/setup.exe"}}).payload,
            "file extension '.exe' is blocked for security");
}

TEST_F(UserFiles, import_takes_a_file_of_exactly_the_limit_and_refuses_one_byte_more) {
  const fs::path at_limit = sparse_file("at-limit.bin", zeltor::kImportSizeLimit);
  const zeltor::ImportedFile accepted = zeltor::import_user_file(at_limit.string());
  ASSERT_TRUE(accepted.ok()) << accepted.error;
  // Base64 turns every started group of 3 bytes into 4 characters. For 536870912 bytes that is
  // 178956971 groups, or 715827884 characters, the last group being padded.
  EXPECT_EQ(accepted.data_b64.size(), (zeltor::kImportSizeLimit + 2) / 3 * 4);
  // The file holds zeros, and three zero bytes encode as "AAAA".
  EXPECT_TRUE(accepted.data_b64.starts_with("AAAA"));

  const fs::path over = sparse_file("over.bin", zeltor::kImportSizeLimit + 1);
  EXPECT_EQ(zeltor::import_user_file(over.string()).error,
            "import file exceeds maximum allowed size (536870913 bytes > 536870912 bytes)");
}

TEST_F(UserFiles, import_reads_no_more_than_one_byte_past_the_limit) {
  // A pseudo-file reports size 0 but has content: the bytes read, not the size, decide.
  const zeltor::ImportedFile status = zeltor::import_user_file("/proc/self/status");
  ASSERT_TRUE(status.ok()) << status.error;
  EXPECT_FALSE(status.data_b64.empty());
  // The message says 17 bytes although the pseudo-file is longer, which shows that reading stops
  // at limit plus one. That one extra byte is enough to tell "too large" from "exactly full".
  const zeltor::ImportedFile limited = zeltor::import_user_file("/proc/self/status", 16);
  EXPECT_EQ(limited.error, "import file exceeds maximum allowed size (17 bytes > 16 bytes)");

  const fs::path small = root.path() / "small.txt";
  // The text is 17 characters long: one too many for a limit of 16, and an exact fit for the limit
  // of 17 below.
  std::ofstream(small) << "0123456789abcdefg";
  EXPECT_EQ(zeltor::import_user_file(small.string(), 16).error,
            "import file exceeds maximum allowed size (17 bytes > 16 bytes)");
  EXPECT_TRUE(zeltor::import_user_file(small.string(), 17).ok());
}

TEST_F(UserFiles, import_refuses_what_is_not_a_regular_file_without_blocking) {
  // Opening a FIFO for reading normally waits for a writer. None ever comes here, so an import
  // that opened it in the ordinary way would hang the test.
  const fs::path fifo = root.path() / "pipe.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = root.path() / "folder.pdf";
  fs::create_directories(folder);
  const fs::path socket_path = root.path() / "sock.txt";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
  // Binding is what creates the socket's entry in the file system; no listener is needed for the
  // path to exist.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // /dev/zero never reaches an end and /dev/null reads as empty, so neither may be treated as a
  // file with content. The folder has a .pdf name to get past the path rules and be refused for
  // its type.
  for (const fs::path& p : {fifo, folder, socket_path, fs::path("/dev/zero"), fs::path("/dev/null")}) {
    EXPECT_EQ(zeltor::import_user_file(p.string()).error, "import path is not a regular file: " + p.string());
  }
  ::close(sock);

  // A missing file gets the system's own reason with its error number, not the "not a regular
  // file" message.
  const fs::path missing = root.path() / "missing.pdf";
  EXPECT_EQ(zeltor::import_user_file(missing.string()).error,
            "cannot access import file " + missing.string() + ": No such file or directory (os error 2)");
}

TEST_F(UserFiles, export_writes_replaces_and_answers_path_and_size) {
  // Neither parent folder exists yet, so this also covers their creation; the upper-case extension
  // must be accepted as well.
  const fs::path target = root.path() / "new" / "deeper" / "report.PDF";
  const zeltor::CommandOutcome first = call("fs_export_file", {{"destPath", target.string()}, {"dataB64", "aGVsbG8="}});
  ASSERT_TRUE(first.ok) << first.payload;
  // Comparing the raw text pins the key order and the compact form. The path goes through the JSON
  // dump so that it is quoted and escaped as in the answer.
  EXPECT_EQ(first.payload, "{\"path\":" + json(target.string()).dump() + ",\"byteSize\":5}");
  EXPECT_EQ(read_text(target), "hello");

  const zeltor::CommandOutcome again = call("fs_export_file", {{"destPath", target.string()}, {"dataB64", "aGk="}});
  EXPECT_EQ(json::parse(again.payload)["byteSize"], 2);
  // Two bytes replace the earlier five; "hillo" here would mean that the old content was
  // overwritten in place without being cut.
  EXPECT_EQ(read_text(target), "hi");

  const fs::path empty = root.path() / "empty.txt";
  EXPECT_EQ(json::parse(call("fs_export_file", {{"destPath", empty.string()}, {"dataB64", ""}}).payload)["byteSize"],
            0);
  // file_size throws for a missing file, so this also proves that empty data still creates one.
  EXPECT_EQ(fs::file_size(empty), 0u);

  EXPECT_EQ(call("fs_export_file", {{"destPath", target.string()}, {"dataB64", "aGk"}}).payload,
            "invalid base64: length must be a multiple of 4");
  EXPECT_EQ(call("fs_export_file", {{"destPath", (root.path() / "notes.md").string()}, {"dataB64", ""}}).payload,
            kUnsupported);
  // The refused export with bad base64 must not have touched the content written before it.
  EXPECT_EQ(read_text(target), "hi");
  EXPECT_FALSE(fs::exists(root.path() / "notes.md"));
}

TEST_F(UserFiles, export_over_a_folder_fails_and_leaves_no_temporary_file) {
  const fs::path folder = root.path() / "out" / "taken.pdf";
  // A folder at the target path makes the final rename fail, which is the step where an already
  // written temporary file could be left behind.
  fs::create_directories(folder);
  const zeltor::ExportedFile refused = zeltor::export_user_file(folder.string(), "aGk=");
  EXPECT_TRUE(refused.error.starts_with("cannot atomically rename ")) << refused.error;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root.path() / "out")) ++entries;
  // The one entry is the folder taken.pdf itself; a leftover temporary file beside it would make
  // the count 2.
  EXPECT_EQ(entries, 1u);
}

// The sealing secret, its folder and the data folder's keys/ are out of the file commands' reach
// however the path gets there: as written, through "." parts, or through links to the file or to
// a folder on the way. Export into those folders is refused too and writes nothing.
class SealedKeyFolders : public UserFiles {
 protected:
  // Declaration order matters from here on: the paths are built from the inherited root, and the
  // two environment settings take their values from the paths. Destruction runs the other way, so
  // the environment objects go before the paths and the folder.
  fs::path data = root.path() / "data";
  fs::path config = root.path() / "config";
  ScopedEnv data_env{"ZELTOR_DATA_DIR", data.c_str()};
  ScopedEnv config_env{"XDG_CONFIG_HOME", config.c_str()};
  fs::path secret_folder = config / "dev.zeltor.desktop";
  fs::path keys = data / "keys";

  void SetUp() override {
    // Sealing makes the per-user secret and keys/ as the app does.
    const std::uint8_t key[32] = {1};
    // This must come before the streams and links below: opening an output stream does not create
    // missing folders. A fatal failure in SetUp also keeps the test body from running.
    ASSERT_TRUE(zeltor::seal_key(data, zeltor::kDatabaseKeyName, key).ok());
    ASSERT_TRUE(fs::is_regular_file(secret_folder / "user_seal_secret"));
    std::ofstream(secret_folder / "notes.txt") << "beside the secret";
    std::ofstream(keys / "copy.txt") << "beside the keys";
    // Three ways in by link: an innocent-looking name for the secret file itself, and one folder
    // link for each guarded folder.
    fs::create_symlink(secret_folder / "user_seal_secret", root.path() / "innocent.pdf");
    fs::create_symlink(secret_folder, root.path() / "settings");
    fs::create_symlink(keys, root.path() / "stash");
  }
};

TEST_F(SealedKeyFolders, import_and_export_refuse_every_way_into_the_key_folders) {
  const std::string refusal =
      "file path lies in a folder of sealed keys or of their sealing secret, which the file commands do not reach: ";
  // The extension rules accept these names, so the refusal comes from the folder check. Joining
  // paths does not normalise them, so the "." parts reach the command as written. missing.txt does
  // not exist and still gets the refusal, not an access error, so the answer does not tell whether
  // a name exists there.
  const fs::path imports[] = {
      secret_folder / "user_seal_secret",
      secret_folder / "notes.txt",
      config / "." / "dev.zeltor.desktop" / "." / "user_seal_secret",
      root.path() / "innocent.pdf",
      root.path() / "settings" / "user_seal_secret",
      keys / "copy.txt",
      root.path() / "stash" / "copy.txt",
      keys / "missing.txt",
  };
  for (const fs::path& p : imports) {
    // The refusal repeats the path as the caller gave it, not the folder that a link resolves to.
    EXPECT_EQ(call("fs_import_file", {{"srcPath", p.string()}}).payload, refusal + p.string());
  }
  // The key file itself: refused by its extension before anything else is looked at.
  EXPECT_EQ(call("fs_import_file", {{"srcPath", (keys / "db_key.dpapi").string()}}).payload,
            "file extension '.dpapi' is blocked for security");

  // All names carry an exportable extension, as otherwise the unsupported-type message would
  // answer first. The path under new/deeper has parents that do not exist, so the check must also
  // work for folders not yet made.
  const fs::path exports[] = {
      secret_folder / "user_seal_secret.txt", root.path() / "settings" / "x.json", keys / "x.json",
      keys / "new" / "deeper" / "x.json",     root.path() / "stash" / "x.json",
  };
  for (const fs::path& p : exports) {
    EXPECT_EQ(call("fs_export_file", {{"destPath", p.string()}, {"dataB64", "aGk="}}).payload, refusal + p.string());
  }
  EXPECT_FALSE(fs::exists(secret_folder / "user_seal_secret.txt"));
  // This covers the export through the stash link too, since both paths name the same file.
  EXPECT_FALSE(fs::exists(keys / "x.json"));
  // The refusal must come before parent folders are created, or an empty folder would remain
  // inside keys.
  EXPECT_FALSE(fs::exists(keys / "new"));
}

TEST_F(SealedKeyFolders, the_rest_of_the_data_folder_and_other_keys_folders_stay_usable) {
  std::ofstream(data / "letter.pdf") << "%PDF";
  EXPECT_TRUE(call("fs_import_file", {{"srcPath", (data / "letter.pdf").string()}}).ok);
  // The name "keys" is guarded under the data folder, not wherever it occurs.
  fs::create_directories(root.path() / "keys");
  std::ofstream(root.path() / "keys" / "mine.txt") << "the user's own keys folder";
  EXPECT_TRUE(call("fs_import_file", {{"srcPath", (root.path() / "keys" / "mine.txt").string()}}).ok);
  EXPECT_TRUE(call("fs_export_file", {{"destPath", (data / "out.json").string()}, {"dataB64", "aGk="}}).ok);
  EXPECT_TRUE(
      call("fs_export_file", {{"destPath", (config / "other-app" / "x.json").string()}, {"dataB64", "aGk="}}).ok);
  // A name that only starts like the secret's folder is another folder.
  EXPECT_TRUE(
      call("fs_export_file", {{"destPath", (config / "dev.zeltor.desktop2" / "x.json").string()}, {"dataB64", "aGk="}})
          .ok);
}

// The bytes forms run the same rules and bodies, with the file's bytes unencoded both ways.
TEST_F(SealedKeyFolders, the_bytes_forms_import_and_export_raw_bytes_under_the_same_rules) {
  // Same table entries as the JSON route, but the file content travels in a separate argument and
  // not in a dataB64 field. The command name must be in the table, because the lookup result is
  // dereferenced at once.
  auto bytes_call = [](std::string_view command, const json& args, std::string bytes) {
    zeltor::CommandEnv env;
    std::string args_json = args.dump();
    return zeltor::run_bytes_command(*zeltor::find_command(command), args_json, bytes, env);
  };
  // The explicit length keeps the bytes after the NUL: 4 for "%PDF", 3 escaped ones and 6 for "
  // bytes" make 13. NUL and 0xff would expose any handling as C string or UTF-8 text.
  const std::string content("%PDF\0\xff\x01 bytes", 13);
  const fs::path target = root.path() / "out" / "letter.pdf";
  const zeltor::CommandOutcome exported = bytes_call("fs_export_file", {{"destPath", target.string()}}, content);
  ASSERT_TRUE(exported.ok) << exported.payload;
  EXPECT_EQ(json::parse(exported.payload)["byteSize"], content.size());
  EXPECT_EQ(read_text(target), content);

  const zeltor::CommandOutcome imported = bytes_call("fs_import_file", {{"srcPath", target.string()}}, "");
  ASSERT_TRUE(imported.ok) << imported.payload;
  // The flag marks a payload of raw file bytes, unlike the quoted base64 string of the JSON form.
  EXPECT_TRUE(imported.bytes);
  EXPECT_EQ(imported.payload, content);

  const std::string refusal =
      "file path lies in a folder of sealed keys or of their sealing secret, which the file commands do not reach: ";
  // This is the link to the sealing secret, so the raw route has to resolve links as well.
  const fs::path secret = root.path() / "innocent.pdf";
  EXPECT_EQ(bytes_call("fs_import_file", {{"srcPath", secret.string()}}, "").payload, refusal + secret.string());
  EXPECT_EQ(bytes_call("fs_export_file", {{"destPath", (keys / "x.json").string()}}, content).payload,
            refusal + (keys / "x.json").string());
  EXPECT_EQ(bytes_call("fs_export_file", {{"destPath", (root.path() / "notes.md").string()}}, content).payload,
            kUnsupported);
  EXPECT_FALSE(fs::exists(keys / "x.json"));
}

}  // namespace
