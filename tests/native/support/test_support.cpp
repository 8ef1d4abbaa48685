#include "support/test_support.h"

#include <cstdlib>
#include <stdexcept>

#include "host/command_dispatcher.h"
#include "host/command_table.h"

namespace zeltor::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zeltor-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) {
    had_value_ = true;
    old_value_ = old;
  }
  if (value) ::setenv(name_.c_str(), value, 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_value_) ::setenv(name_.c_str(), old_value_.c_str(), 1);
  else ::unsetenv(name_.c_str());
}

CommandOutcome call_table_command(std::string_view command, const nlohmann::json& args) {
  const CommandSpec* spec = find_command(command);
  std::string text = args.dump();
  CommandEnv env;
  return run_command(*spec, text, env);
}

}  // namespace zeltor::testing
