/*
 * Checks the harness that reads calls as JSON lines and writes one JSON answer line for each, at
 * two levels. The first tests run serve_call_lines in the test's own process over a string stream,
 * with a small command table and an Answers object that collects what is written. The later ones
 * start the real executable, through a shell, through run_harness or as a child on two pipes, and
 * look at its answers, its exit status and the database files it leaves. Answers may come in
 * another order than the calls, so several tests sort them by id first.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/ipc_harness.h"
#include "support/harness_run.h"
#include "support/test_support.h"

namespace {

using nlohmann::json;
using zeltor::CommandEnv;
using zeltor::CommandOutcome;

// The answers written so far, which a body can wait on.
struct Answers {
  // Guards lines while calls are being served. The tests read lines without it, but only after
  // serve_call_lines has returned.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<json> lines;

  void add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(json::parse(line));
    changed.notify_all();
  }
  void wait_for_id(int id) {
    std::unique_lock lock(mutex);
    // The whole list is searched at every wake, so an answer added before the wait began is found
    // too.
    changed.wait(lock, [&] {
      for (const json& a : lines) {
        if (a["id"] == id) return true;
      }
      return false;
    });
  }
};

// The table holds plain functions, which cannot capture a test's locals, so the body finds its
// Answers here. It must be set before the first call is served.
Answers* current_answers = nullptr;

// Finishes only once the call with id 2 has been answered.
CommandOutcome after_second_body(nlohmann::json&, CommandEnv&) {
  current_answers->wait_for_id(2);
  return CommandOutcome::value(json("late"));
}
CommandOutcome echo_body(nlohmann::json& args, CommandEnv&) { return CommandOutcome::value(args); }

// C++ has no arrays of length zero, so this holds one filler entry; kTable passes it with a count
// of 0.
constexpr zeltor::ArgSpec kNoArgs[] = {{"", zeltor::ArgType::Text, true}};
constexpr zeltor::ArgSpec kText[] = {{"text", zeltor::ArgType::Text}};
const zeltor::CommandSpec kTable[] = {
    {"after_second", {kNoArgs, 0}, false, after_second_body},
    {"echo", {kText, 1}, false, echo_body},
};

TEST(IpcHarness, answers_in_the_order_bodies_finish) {
  Answers answers;
  current_answers = &answers;
  // Call 1 blocks until answer 2 is recorded, so both bodies must be able to run at once. Run one
  // after the other, wait_for_id would not return and the test would hang.
  zeltor::CommandDispatcher dispatcher({}, kTable, 2);
  std::istringstream in(
      "{\"id\":1,\"cmd\":\"after_second\",\"args\":{}}\n"
      "{\"id\":2,\"cmd\":\"echo\",\"args\":{\"text\":\"hi\"}}\n");
  zeltor::serve_call_lines(
      in, [&](const std::string& line) { answers.add(line); }, dispatcher);
  ASSERT_EQ(answers.lines.size(), 2u);
  EXPECT_EQ(answers.lines[0], json::parse(R"({"id":2,"ok":true,"value":{"text":"hi"}})"));
  EXPECT_EQ(answers.lines[1], json::parse(R"({"id":1,"ok":true,"value":"late"})"));
}

// A null answer stands for the shared not-a-call error, which the checking loop builds.
struct LineCase {
  const char* line;
  const char* answer;
};

TEST(IpcHarness, a_line_that_is_no_call_gets_an_error_answer_and_serving_goes_on) {
  const std::string not_a_call = "not a call: expected {\"id\": <number>, \"cmd\": \"<name>\", \"args\": {...}}";
  const LineCase cases[] = {
      {"garbage", nullptr},
      {"{\"cmd\":\"echo\",\"args\":{}}", nullptr},
      {"{\"id\":\"7\",\"cmd\":\"echo\"}", nullptr},
      {"{\"id\":8,\"args\":{}}", nullptr},
      {"{\"id\":9,\"cmd\":\"echo\",\"args\":[1]}", nullptr},
      {"{\"id\":10,\"cmd\":\"nope\",\"args\":{}}", R"({"id":10,"ok":false,"error":"command nope not found"})"},
      {"{\"id\":11,\"cmd\":\"echo\"}",
       R"({"id":11,"ok":false,"error":"invalid args `text` for command `echo`: missing required key"})"},
      {"{\"id\":12,\"cmd\":\"echo\",\"args\":{\"text\":\"still serving\"}}",
       R"({"id":12,"ok":true,"value":{"text":"still serving"}})"},
  };
  std::string input;
  // The second newline puts a blank line after every case. The 8 cases must still give 8 answers,
  // so blank lines are passed over without one.
  for (const LineCase& c : cases) input += std::string(c.line) + "\n\n";
  std::istringstream in(input);
  Answers answers;
  zeltor::CommandDispatcher dispatcher({}, kTable, 1);
  zeltor::serve_call_lines(
      in, [&](const std::string& line) { answers.add(line); }, dispatcher);
  ASSERT_EQ(answers.lines.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The error answer repeats the id when the line had a numeric one: rows 3 and 4 give 8 and 9,
    // while a missing id or the string "7" gives null. The indexes follow the order of cases, so a
    // row added above them shifts both.
    const json expected = cases[i].answer ? json::parse(cases[i].answer)
                                          : json{{"id", i == 3   ? json(8)
                                                        : i == 4 ? json(9)
                                                                 : json(nullptr)},
                                                 {"ok", false},
                                                 {"error", not_a_call}};
    EXPECT_EQ(answers.lines[i], expected) << cases[i].line;
  }
}

TEST(IpcHarness, a_line_with_bytesB64_calls_the_bytes_form_and_bad_bytes_are_refused) {
  const std::string input =
      "{\"id\":13,\"cmd\":\"echo\",\"args\":{\"text\":\"x\"},\"bytesB64\":\"AAA\"}\n"
      "{\"id\":14,\"cmd\":\"echo\",\"args\":{\"text\":\"x\"},\"bytesB64\":\"\"}\n"
      "{\"id\":15,\"cmd\":\"echo\",\"args\":{\"text\":\"x\"},\"bytesB64\":7}\n";
  std::istringstream in(input);
  Answers answers;
  zeltor::CommandDispatcher dispatcher({}, kTable, 1);
  zeltor::serve_call_lines(
      in, [&](const std::string& line) { answers.add(line); }, dispatcher);
  // Keyed by id, so the order of the answers does not matter. The size check also catches a
  // repeated id, which would leave fewer than 3 entries.
  std::map<int, json> by_id;
  for (const json& a : answers.lines) by_id[a["id"].get<int>()] = a;
  ASSERT_EQ(by_id.size(), 3u);
  EXPECT_EQ(by_id[13]["error"], "not a call: bytesB64: invalid base64: length must be a multiple of 4");
  EXPECT_EQ(by_id[14]["error"], "command echo has no bytes form");
  EXPECT_EQ(by_id[15]["error"], "not a call: bytesB64: it must be a string");
}

// The real executable: the app's dispatcher and command bodies, no window.
TEST(IpcHarnessExecutable, serves_calls_per_line_and_exits_0_at_end_of_input) {
  zeltor::testing::TempFolder data;
  const std::string input =
      "{\"id\":1,\"cmd\":\"fs_read_blob\",\"args\":{}}\n"
      "this is not json\n"
      "{\"id\":3,\"cmd\":\"DB_OPEN\",\"args\":{}}\n"
      "{\"id\":4,\"cmd\":\"net_local_ipv4_addresses\",\"args\":{\"extra\":1}}\n";
  // popen with "r" gives the test only the child's output, so the input is fed from a file by
  // shell redirection.
  const std::string input_path = (data.path() / "calls.txt").string();
  FILE* f = std::fopen(input_path.c_str(), "w");
  std::fputs(input.c_str(), f);
  std::fclose(f);
  const std::string command =
      "env ZELTOR_DATA_DIR=" + (data.path() / "d").string() + " " + ZELTOR_IPC_HARNESS + " < " + input_path;
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::vector<json> answers;
  // fgets stops at a newline or a full buffer, so an answer has to fit in here whole to parse as
  // JSON.
  char buffer[65536];
  while (std::fgets(buffer, sizeof buffer, out)) answers.push_back(json::parse(buffer));
  const int status = ::pclose(out);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_EQ(answers.size(), 4u);
  std::map<std::string, json> by_id;
  // The id is dumped to text because one answer has no number: id 1 becomes the key "1" and a null
  // id the key "null".
  for (const json& a : answers) by_id[a["id"].dump()] = a;
  EXPECT_EQ(by_id["1"]["error"], "invalid args `sha256Hex` for command `fs_read_blob`: missing required key");
  EXPECT_EQ(by_id["null"]["ok"], false);
  EXPECT_EQ(by_id["3"]["error"], "command DB_OPEN not found");
  // Served: whatever the body answers, it is one answer with ok set.
  EXPECT_TRUE(by_id["4"].contains("ok"));
}

// Arguments nested far deeper than any call needs are taken as they came: each such line gets
// its one answer and the next line is served, whatever key holds the nesting.
TEST(IpcHarnessExecutable, lines_with_arguments_nested_65625_deep_are_answered_and_serving_goes_on) {
  constexpr std::size_t kDepth = 65625;
  const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
  std::string objects;
  for (std::size_t i = 0; i < kDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(kDepth, '}');
  // The nesting sits in a required key, in a key the command does not take, and ahead of the id
  // and cmd, which can then be found only by getting past it. The last line is plain and shows
  // that serving went on.
  const std::string input = "{\"id\":1,\"cmd\":\"fs_read_blob\",\"args\":{\"sha256Hex\":" + arrays + "}}\n" +
                            "{\"id\":2,\"cmd\":\"fs_read_blob\",\"args\":{\"extra\":" + objects +
                            ", \"sha256Hex\" : \"zz\"}}\n" + "{\"args\":{\"sql\":\"SELECT 1\",\"params\":" + arrays +
                            "},\"id\":3,\"cmd\":\"db_first\"}\n" +
                            "{\"id\":4,\"cmd\":\"fs_read_blob\",\"args\":{\"sha256Hex\":\"zz\"}}\n";
  zeltor::testing::TempFolder work;
  const zeltor::testing::HarnessRun run =
      zeltor::testing::run_harness(input, (work.path() / "d").string(), work.path().string());
  EXPECT_EQ(run.exit_status, 0);
  ASSERT_EQ(run.answers.size(), 4u);
  std::map<int, json> by_id;
  for (const json& a : run.answers) by_id[a["id"].get<int>()] = a;
  EXPECT_EQ(by_id[1]["error"], "invalid args `sha256Hex` for command `fs_read_blob`: expected a string, found array");
  const std::string short_hash = "invalid sha256_hex length: expected 64 hex characters, got 2";
  // The unknown key is passed over, so call 2 fails on the 2 characters of "zz" just as the plain
  // call 4 does.
  EXPECT_EQ(by_id[2]["error"], short_hash);
  EXPECT_EQ(by_id[3]["ok"], false) << by_id[3];
  EXPECT_EQ(by_id[4]["error"], short_hash);
}

// The harness as a child process, driven one call at a time.
class HarnessProcess {
 public:
  // Two pipes join parent and child. The parent closes the ends it gave away: if it kept the write
  // end of the child's output, fgets would not see the end of the stream when the child dies.
  explicit HarnessProcess(const std::filesystem::path& root) {
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    pid_ = ::fork();
    // The variables are set after the fork, so only the child sees them. If execl fails, _exit
    // leaves at once with 127 and the child does not run on into the test.
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::setenv("ZELTOR_DATA_DIR", (root / "d").c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
      ::execl(ZELTOR_IPC_HARNESS, ZELTOR_IPC_HARNESS, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    in_ = to_child[1];
    out_ = ::fdopen(from_child[0], "r");
  }
  // Sends one line and blocks for one answer. With a single call under way at a time, the fixed id
  // 1 is enough.
  json call(const std::string& cmd, const json& args = json::object()) {
    const std::string line = json{{"id", 1}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
    EXPECT_EQ(::write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    char buffer[65536];
    // At end of output the null value makes the caller's look-up of "ok" compare unequal to true,
    // so a dead child fails the test instead of parsing stale bytes.
    if (std::fgets(buffer, sizeof buffer, out_) == nullptr) return json();
    return json::parse(buffer);
  }
  // Ends the input and answers the exit status.
  int end() {
    ::close(in_);
    std::fclose(out_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // This is the raw wait status: 0 means a normal exit with code 0, and death by a signal gives
    // another value.
    return status;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  FILE* out_ = nullptr;
};

// At the end of its input the harness folds the store's log into the database and closes it.
TEST(IpcHarnessExecutable, closes_the_store_with_an_empty_log_at_end_of_input) {
  zeltor::testing::TempFolder root;
  const std::filesystem::path log = root.path() / "d" / "zeltor.db-wal";
  HarnessProcess first(root.path());
  EXPECT_EQ(first.call("db_open")["ok"], true);
  EXPECT_EQ(first.call("db_exec", {{"sql", "CREATE TABLE t(v)"}})["ok"], true);
  // 50 rows of 3000 random bytes put about 150000 bytes through the log before its size is
  // checked.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(first.call("db_run", {{"sql", "INSERT INTO t VALUES (randomblob(3000))"}})["ok"], true);
  }
  ASSERT_GT(std::filesystem::file_size(log), 0u);  // the commits are in the log so far
  EXPECT_EQ(first.end(), 0);
  // SQLite may remove the log on closing or leave it empty; both mean that nothing is waiting in
  // it.
  EXPECT_TRUE(!std::filesystem::exists(log) || std::filesystem::file_size(log) == 0);

  // A new process counts the rows, which shows that emptying the log moved the commits into the
  // database and did not drop them.
  HarnessProcess later(root.path());
  EXPECT_EQ(later.call("db_open")["ok"], true);
  EXPECT_EQ(later.call("db_first", {{"sql", "SELECT count(*) AS n FROM t"}})["value"], json::parse(R"({"n":50})"));
  EXPECT_EQ(later.end(), 0);
}

}  // namespace
