#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/command_dispatcher.h"
#include "host/command_table.h"
#include "store/store_state.h"

namespace {

using nlohmann::json;
using zeltor::CommandDispatcher;
using zeltor::CommandEnv;
using zeltor::CommandOutcome;
using zeltor::CommandSpec;

// Answers with the arguments as the body received them.
CommandOutcome echo_body(json& args, CommandEnv&) { return CommandOutcome::value(args); }

// The real command's keys and types, with a body that shows what it was given.
CommandSpec echoing(std::string_view name) {
  CommandSpec spec = *zeltor::find_command(name);
  spec.body = echo_body;
  return spec;
}

CommandOutcome run(std::string_view name, std::string args, CommandEnv env = {}) {
  static zeltor::StoreState store("/nonexistent");
  if (env.store == nullptr) env.store = &store;
  return zeltor::run_command(echoing(name), args, env);
}

// Waits for one answer handed to a dispatcher's reply.
struct AnswerBox {
  std::promise<CommandOutcome> promise;
  std::future<CommandOutcome> future = promise.get_future();
  CommandDispatcher::Reply reply() {
    return [this](CommandOutcome outcome) { promise.set_value(std::move(outcome)); };
  }
  CommandOutcome get() {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
  }
};

TEST(CommandNames, every_one_of_the_21_is_handled_and_only_exactly_by_its_bytes) {
  const std::vector<std::string> names = {"db_open",
                                          "db_exec",
                                          "db_run",
                                          "db_all",
                                          "db_first",
                                          "db_begin",
                                          "db_commit",
                                          "db_rollback",
                                          "dpapi_seal_key",
                                          "dpapi_open_key",
                                          "fs_store_blob",
                                          "fs_read_blob",
                                          "fs_import_file",
                                          "fs_export_file",
                                          "sync_server_start",
                                          "sync_server_stop",
                                          "sync_server_status",
                                          "sync_server_poll_requests",
                                          "sync_server_respond",
                                          "sync_http_request",
                                          "net_local_ipv4_addresses"};
  ASSERT_EQ(zeltor::command_table().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(zeltor::command_table()[i].name, names[i]) << "table order";
    EXPECT_NE(zeltor::find_command(names[i]), nullptr) << names[i];
  }
}

TEST(CommandNames, near_misses_are_not_handled_and_the_answer_names_them) {
  const std::string not_commands[] = {
      "DB_RUN",
      "Db_run",
      " db_run",
      "db_run ",
      "\tdb_run",
      "",
      "db_ru",
      "db_runn",
      "sync_server_poll_requestsx",  // 26 bytes
      std::string("db_run\0", 7),
  };
  CommandDispatcher dispatcher;
  for (const std::string& name : not_commands) {
    EXPECT_EQ(zeltor::find_command(name), nullptr) << '"' << name << '"';
    bool replied = false;
    EXPECT_FALSE(dispatcher.dispatch(name, "{}", [&](CommandOutcome) { replied = true; })) << name;
    EXPECT_FALSE(replied);
    EXPECT_EQ(zeltor::unknown_command_text(name), "command " + name + " not found");
  }
}

struct ArgumentCase {
  const char* command;
  const char* args;
  const char* refusal;  // nullptr: served
  const char* served;   // the arguments the body sees, when served
};

TEST(CommandArguments, are_decoded_by_key_and_json_type_in_table_order) {
  const ArgumentCase cases[] = {
      {"db_run", R"({"sql":"SELECT 1"})", nullptr, R"({"sql":"SELECT 1"})"},
      {"db_run", R"({"sql":"SELECT 1","params":null})", nullptr, R"({"sql":"SELECT 1"})"},
      {"db_run", R"({"sql":"SELECT ?","params":[1]})", nullptr, R"({"params":[1],"sql":"SELECT ?"})"},
      {"db_run", R"({"sql":"x","extra":true})", nullptr, R"({"extra":true,"sql":"x"})"},
      {"db_run", R"({})", "invalid args `sql` for command `db_run`: missing required key", nullptr},
      {"db_run", R"({"sql":null})", "invalid args `sql` for command `db_run`: missing required key", nullptr},
      {"db_run", R"({"sql":7})", "invalid args `sql` for command `db_run`: expected a string, found number", nullptr},
      {"db_run", R"({"sql":"x","params":{}})",
       "invalid args `params` for command `db_run`: expected an array, found object", nullptr},
      // The first key of the table is checked first.
      {"dpapi_seal_key", R"({"secretHex":1})", "invalid args `name` for command `dpapi_seal_key`: missing required key",
       nullptr},
      {"sync_server_start", R"({"preferredPort":65535})", nullptr, R"({"preferredPort":65535})"},
      {"sync_server_start", R"({"preferredPort":0,"bindLoopbackOnly":null})", nullptr, R"({"preferredPort":0})"},
      {"sync_server_start", R"({"preferredPort":65536})",
       "invalid args `preferredPort` for command `sync_server_start`: expected an integer from 0 to 65535, found number",
       nullptr},
      {"sync_server_start", R"({"preferredPort":-1})",
       "invalid args `preferredPort` for command `sync_server_start`: expected an integer from 0 to 65535, found number",
       nullptr},
      {"sync_server_start", R"({"bindLoopbackOnly":"yes"})",
       "invalid args `bindLoopbackOnly` for command `sync_server_start`: expected a boolean, found string", nullptr},
      {"sync_server_poll_requests", R"({})", nullptr, R"({})"},
      {"sync_server_poll_requests", R"({"waitMs":0})", nullptr, R"({"waitMs":0})"},
      {"sync_server_poll_requests", R"({"waitMs":-5})",
       "invalid args `waitMs` for command `sync_server_poll_requests`: expected a non-negative integer, found number",
       nullptr},
      {"sync_server_poll_requests", R"({"waitMs":1.5})",
       "invalid args `waitMs` for command `sync_server_poll_requests`: expected a non-negative integer, found number",
       nullptr},
      {"sync_server_respond", R"({"requestId":1,"status":200})",
       "invalid args `bodyB64` for command `sync_server_respond`: missing required key", nullptr},
      {"sync_server_respond", R"({"requestId":0,"status":65535,"bodyB64":""})", nullptr,
       R"({"bodyB64":"","requestId":0,"status":65535})"},
      {"sync_server_respond", R"({"requestId":-1,"status":200,"bodyB64":""})",
       "invalid args `requestId` for command `sync_server_respond`: expected a non-negative integer, found number",
       nullptr},
      {"sync_server_respond", R"({"requestId":1.5,"status":200,"bodyB64":""})",
       "invalid args `requestId` for command `sync_server_respond`: expected a non-negative integer, found number",
       nullptr},
      {"sync_server_respond", R"({"requestId":1,"status":65536,"bodyB64":""})",
       "invalid args `status` for command `sync_server_respond`: expected an integer from 0 to 65535, found number",
       nullptr},
      {"sync_server_respond", R"({"requestId":1,"status":-1,"bodyB64":""})",
       "invalid args `status` for command `sync_server_respond`: expected an integer from 0 to 65535, found number",
       nullptr},
      {"sync_server_respond", R"({"requestId":1,"status":"200","bodyB64":""})",
       "invalid args `status` for command `sync_server_respond`: expected an integer from 0 to 65535, found string",
       nullptr},
      {"sync_http_request", R"({"url":"http://10.0.0.1/","method":"GET","headers":[["a","b"]]})", nullptr,
       R"({"headers":[["a","b"]],"method":"GET","url":"http://10.0.0.1/"})"},
      {"sync_http_request", R"({"url":"u","method":"GET","headers":[["a"]]})",
       "invalid args `headers` for command `sync_http_request`: expected an array of [string, string] pairs, found array",
       nullptr},
      {"db_open", R"([1])", "invalid args for command `db_open`: the arguments must be one JSON object", nullptr},
      {"db_open", R"({"sql":)", "invalid args for command `db_open`: the arguments must be one JSON object", nullptr},
  };
  for (const ArgumentCase& c : cases) {
    const CommandOutcome outcome = run(c.command, c.args);
    if (c.refusal) {
      EXPECT_FALSE(outcome.ok) << c.command << " " << c.args;
      EXPECT_EQ(outcome.payload, c.refusal) << c.command << " " << c.args;
    } else {
      EXPECT_TRUE(outcome.ok) << c.command << " " << c.args << ": " << outcome.payload;
      EXPECT_EQ(json::parse(outcome.payload), json::parse(c.served)) << c.command << " " << c.args;
    }
  }
}

TEST(CommandArguments, the_argument_text_is_wiped_once_parsed) {
  std::string args = R"({"name":"db_key","secretHex":"00112233"})";
  CommandEnv env;
  zeltor::run_command(echoing("dpapi_seal_key"), args, env);
  EXPECT_EQ(args.find("00112233"), std::string::npos);
}

TEST(CommandArguments, a_store_command_without_registered_state_is_refused_before_its_body) {
  std::string args = R"({"sql":"SELECT 1"})";
  CommandEnv no_state;
  const CommandOutcome outcome = zeltor::run_command(echoing("db_run"), args, no_state);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.payload, "state not managed for command `db_run`");
}

TEST(CommandArguments, a_relay_command_without_registered_state_is_refused) {
  for (const char* name : {"sync_server_start", "sync_server_stop", "sync_server_status", "sync_server_poll_requests",
                           "sync_server_respond"}) {
    std::string args = R"({"requestId":1,"status":200,"bodyB64":""})";
    CommandEnv no_state;
    const CommandOutcome outcome = zeltor::run_command(*zeltor::find_command(name), args, no_state);
    EXPECT_FALSE(outcome.ok) << name;
    EXPECT_EQ(outcome.payload, std::string("state not managed for command `") + name + "`");
  }
}

// Bodies for a dispatcher of our own: one that waits to be released, one that answers at once,
// one that fails by throwing.
std::mutex gate_mutex;
std::condition_variable gate_cv;
bool gate_open = false;

CommandOutcome waiting_body(json&, CommandEnv&) {
  std::unique_lock lock(gate_mutex);
  gate_cv.wait(lock, [] { return gate_open; });
  return CommandOutcome::value(json("slow"));
}
CommandOutcome quick_body(json&, CommandEnv&) { return CommandOutcome::value(json("quick")); }
CommandOutcome throwing_body(json&, CommandEnv&) { throw std::runtime_error("disk on fire"); }
CommandOutcome throwing_anything_body(json&, CommandEnv&) { throw 42; }

constexpr zeltor::ArgSpec kNoArgs[] = {{"", zeltor::ArgType::Text, true}};
const CommandSpec kTestTable[] = {
    {"wait_cmd", {kNoArgs, 0}, false, waiting_body},
    {"quick_cmd", {kNoArgs, 0}, false, quick_body},
    {"throw_cmd", {kNoArgs, 0}, false, throwing_body},
    {"throw_any", {kNoArgs, 0}, false, throwing_anything_body},
};

TEST(CommandDispatch, two_calls_in_flight_are_both_served_and_the_second_may_answer_first) {
  gate_open = false;
  CommandDispatcher dispatcher({}, kTestTable, 2);
  AnswerBox slow, quick;
  ASSERT_TRUE(dispatcher.dispatch("wait_cmd", "{}", slow.reply()));
  ASSERT_TRUE(dispatcher.dispatch("quick_cmd", "{}", quick.reply()));
  EXPECT_EQ(quick.get().payload, "\"quick\"");
  EXPECT_EQ(slow.future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  {
    std::lock_guard lock(gate_mutex);
    gate_open = true;
  }
  gate_cv.notify_all();
  EXPECT_EQ(slow.get().payload, "\"slow\"");
}

TEST(CommandDispatch, a_body_that_throws_is_answered_with_a_text_and_the_next_call_is_served) {
  CommandDispatcher dispatcher({}, kTestTable, 1);
  AnswerBox fault, any_fault, next;
  ASSERT_TRUE(dispatcher.dispatch("throw_cmd", "{}", fault.reply()));
  ASSERT_TRUE(dispatcher.dispatch("throw_any", "{}", any_fault.reply()));
  ASSERT_TRUE(dispatcher.dispatch("quick_cmd", "{}", next.reply()));
  const CommandOutcome failed = fault.get();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.payload, "command throw_cmd failed: internal error: disk on fire");
  EXPECT_EQ(any_fault.get().payload, "command throw_any failed: internal error");
  const CommandOutcome served = next.get();
  EXPECT_TRUE(served.ok);
  EXPECT_EQ(served.payload, "\"quick\"");
}

TEST(CommandDispatch, runs_bodies_off_the_calling_thread) {
  CommandDispatcher dispatcher({}, kTestTable, 1);
  std::promise<std::thread::id> worker;
  ASSERT_TRUE(
      dispatcher.dispatch("quick_cmd", "{}", [&](CommandOutcome) { worker.set_value(std::this_thread::get_id()); }));
  EXPECT_NE(worker.get_future().get(), std::this_thread::get_id());
}

}  // namespace
