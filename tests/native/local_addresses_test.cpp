// The PC's own IPv4 addresses for the pairing offer: the filter, the order, and the command.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/command_table.h"
#include "local_sync_server/ipv4_rules.h"
#include "local_sync_server/local_ipv4_probe.h"

namespace {

using nlohmann::json;

// Each text has to be a valid dotted address, because the parse result is dereferenced without a
// check. Order and repeats are kept, so a table row can feed unsorted or doubled input.
std::vector<std::uint32_t> addresses(std::initializer_list<const char*> texts) {
  std::vector<std::uint32_t> out;
  for (const char* text : texts) out.push_back(*zeltor::parse_dotted_ipv4(text));
  return out;
}

TEST(LocalAddressOrder, probe_found_addresses_lead_then_class_then_value) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> probe;
    std::vector<std::uint32_t> interfaces;
    std::vector<std::string> expected;
  } cases[] = {
      {"a probe-found address leads a better class",
       addresses({"10.0.0.7"}),
       addresses({"192.168.5.3", "10.0.0.7"}),
       {"10.0.0.7", "192.168.5.3"}},
      {"class order within the probe-found group",
       addresses({"10.0.0.7", "192.168.0.9"}),
       {},
       {"192.168.0.9", "10.0.0.7"}},
      {"loopback, link-local and zero are never answered",
       {},
       addresses({"169.254.10.1", "127.0.0.1", "0.0.0.0", "127.8.0.1", "0.1.2.3"}),
       {}},
      {"multicast and broadcast are never answered",
       addresses({"224.0.0.1"}),
       addresses({"239.1.1.1", "255.255.255.255"}),
       {}},
      {"a public address comes after every private one",
       {},
       addresses({"203.0.113.5", "172.16.0.1", "10.9.9.9", "192.168.200.1"}),
       {"192.168.200.1", "10.9.9.9", "172.16.0.1", "203.0.113.5"}},
      {"172.32 is other, 172.16 and 172.31 are their class",
       {},
       addresses({"172.32.0.1", "172.31.255.254", "172.16.0.1", "172.15.0.1"}),
       {"172.16.0.1", "172.31.255.254", "172.15.0.1", "172.32.0.1"}},
      {"one address from both sources is answered once",
       addresses({"192.168.1.20", "192.168.1.20"}),
       addresses({"192.168.1.20", "192.168.1.3", "192.168.1.3"}),
       {"192.168.1.20", "192.168.1.3"}},
      {"values compare octet by octet",
       {},
       addresses({"10.0.0.10", "10.0.0.9", "10.0.1.0", "10.0.0.255"}),
       {"10.0.0.9", "10.0.0.10", "10.0.0.255", "10.0.1.0"}},
      {"nothing up, nothing answered", {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Comparing whole vectors checks order, dropped entries and merged duplicates at once.
    EXPECT_EQ(zeltor::order_local_addresses(c.probe, c.interfaces), c.expected) << c.name;
  }
}

TEST(LocalAddressFilter, only_unusable_addresses_are_dropped) {
  struct Case {
    const char* address;
    bool passes;
  } cases[] = {
      {"0.0.0.0", false},         {"0.255.1.1", false},  {"127.0.0.1", false},       {"127.255.255.255", false},
      {"169.254.0.1", false},     {"169.253.0.1", true}, {"169.255.0.1", true},      {"224.0.0.1", false},
      {"239.255.255.255", false}, {"240.0.0.1", true},   {"255.255.255.255", false}, {"8.8.8.8", true},
      {"192.168.1.20", true},     {"1.0.0.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zeltor::passes_local_address_filter(*zeltor::parse_dotted_ipv4(c.address)), c.passes) << c.address;
  }
}

// The answer depends on the machine that runs the test, so the checks are properties of each entry
// and not fixed addresses. An empty array passes too, as a machine may have no usable interface.
TEST(LocalAddressCommand, answers_distinct_usable_dotted_addresses_and_never_fails) {
  const zeltor::CommandSpec* spec = zeltor::find_command("net_local_ipv4_addresses");
  // Fatal on purpose, since spec is dereferenced below.
  ASSERT_NE(spec, nullptr);
  nlohmann::json args = json::object();
  zeltor::CommandEnv env;
  const zeltor::CommandOutcome outcome = spec->body(args, env);
  ASSERT_TRUE(outcome.ok) << outcome.payload;
  const json answer = json::parse(outcome.payload);
  ASSERT_TRUE(answer.is_array());
  std::set<std::string> seen;
  for (const json& entry : answer) {
    ASSERT_TRUE(entry.is_string());
    const auto address = zeltor::parse_dotted_ipv4(entry.get<std::string>());
    ASSERT_TRUE(address) << entry;
    EXPECT_TRUE(zeltor::passes_local_address_filter(*address)) << entry;
    // insert gives false in second when the text is already in the set, which is how a repeated
    // address shows up.
    EXPECT_TRUE(seen.insert(entry.get<std::string>()).second) << entry;
  }
}

}  // namespace
