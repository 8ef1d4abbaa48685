#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

namespace zeltor {

// One value to bind, converted from JSON before any SQL is looked at.
struct SqlNull {};
using SqlBlob = std::vector<std::uint8_t>;
using SqlValue = std::variant<SqlNull, std::int64_t, double, std::string, SqlBlob>;

struct SqlParams {
  std::vector<SqlValue> values;
  std::string error;  // the first refused element's message
  bool ok() const { return error.empty(); }
};
SqlParams convert_params(const nlohmann::json* params);

// Binds values to positions 1, 2, 3 ...; the caller has checked the count.
int bind_params(sqlite3_stmt* statement, const std::vector<SqlValue>& values);

// Text made valid UTF-8: each maximal invalid subsequence becomes one U+FFFD.
std::string valid_utf8(std::string_view bytes);
// How many leading bytes are well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes);

// Writes rows as JSON text with members in ascending byte order of their names; when two columns
// share a name, the rightmost one wins.
class RowWriter {
 public:
  explicit RowWriter(sqlite3_stmt* statement);
  void append_row(std::string& out) const;

 private:
  sqlite3_stmt* statement_;
  struct Member {
    std::string key_json;  // the quoted name followed by ':'
    int column;
  };
  std::vector<Member> members_;
};

// A JSON string literal of text that is already valid UTF-8.
void append_json_string(std::string& out, std::string_view utf8);

}  // namespace zeltor
