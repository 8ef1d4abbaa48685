#include "store/sql_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "files_and_dpapi/strict_base64.h"

namespace zeltor {
namespace {

using nlohmann::json;

constexpr std::string_view kArrayRefused = "an array is not a parameter value";
constexpr std::string_view kObjectRefused = "an object parameter must be {\"$b64\": \"...\"}";

// Length of the well-formed UTF-8 sequence at `p`, or 0 with `invalid` set to the length of the
// maximal subpart to replace (at least 1).
std::size_t utf8_sequence(const unsigned char* p, std::size_t left, std::size_t& invalid) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) need = 1;
  else if (lead == 0xE0) need = 2, lo = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEC) need = 2;
  else if (lead == 0xED) need = 2, hi = 0x9F;
  else if (lead >= 0xEE && lead <= 0xEF) need = 2;
  else if (lead == 0xF0) need = 3, lo = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) need = 3;
  else if (lead == 0xF4) need = 3, hi = 0x8F;
  else {
    invalid = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= left) break;
    const unsigned char c = p[i];
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xBF;
    if (c < min || c > max) break;
  }
  if (i == need + 1) return i;
  invalid = i;
  return 0;
}

void append_double(std::string& out, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

SqlParams convert_params(const json* params) {
  SqlParams result;
  if (params == nullptr || params->is_null()) return result;
  result.values.reserve(params->size());
  for (const json& v : *params) {
    switch (v.type()) {
      case json::value_t::null:
      case json::value_t::discarded: result.values.emplace_back(SqlNull{}); break;
      case json::value_t::boolean: result.values.emplace_back(std::int64_t{v.get<bool>() ? 1 : 0}); break;
      case json::value_t::number_integer: result.values.emplace_back(v.get<std::int64_t>()); break;
      case json::value_t::number_unsigned: {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          result.values.emplace_back(static_cast<std::int64_t>(u));
        } else {
          result.values.emplace_back(static_cast<double>(u));
        }
        break;
      }
      case json::value_t::number_float: result.values.emplace_back(v.get<double>()); break;
      case json::value_t::string: result.values.emplace_back(v.get<std::string>()); break;
      case json::value_t::array: result.error = kArrayRefused; return result;
      case json::value_t::binary: result.error = kObjectRefused; return result;
      case json::value_t::object: {
        const auto it = v.find("$b64");
        if (v.size() != 1 || it == v.end() || !it->is_string()) {
          result.error = kObjectRefused;
          return result;
        }
        Base64Decoded decoded = decode_base64_strict(it->get_ref<const std::string&>(), Base64Strictness::Exact);
        if (!decoded.ok()) {
          result.error = "bad base64: " + decoded.error;
          return result;
        }
        result.values.emplace_back(std::move(decoded.bytes));
        break;
      }
    }
  }
  return result;
}

int bind_params(sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int position = static_cast<int>(i + 1);
    const SqlValue& v = values[i];
    int rc = SQLITE_OK;
    if (std::holds_alternative<SqlNull>(v)) {
      rc = sqlite3_bind_null(statement, position);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(statement, position, *n);
    } else if (const auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(statement, position, *d);
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      rc = sqlite3_bind_text64(statement, position, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
    } else {
      const SqlBlob& b = std::get<SqlBlob>(v);
      // A zero-length blob, not NULL, even when the vector holds no buffer.
      rc = b.empty() ? sqlite3_bind_zeroblob(statement, position, 0)
                     : sqlite3_bind_blob64(statement, position, b.data(), b.size(), SQLITE_STATIC);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

std::size_t valid_utf8_prefix(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::size_t invalid = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = utf8_sequence(p + i, n - i, invalid);
    if (len == 0) break;
    i += len;
  }
  return i;
}

std::string valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t invalid = 0;
  std::size_t i = valid_utf8_prefix(bytes);
  std::string out(bytes.substr(0, i));
  while (i < n) {
    const std::size_t len = utf8_sequence(p + i, n - i, invalid);
    if (len == 0) {
      out.append("\xEF\xBF\xBD");
      i += invalid;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

void append_json_string(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      default:
        out.append("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(utf8.substr(run));
  out.push_back('"');
}

RowWriter::RowWriter(sqlite3_stmt* statement) : statement_(statement) {
  // Names decided once per statement; a later column of the same name replaces the earlier one.
  std::map<std::string, int> by_name;
  const int count = sqlite3_column_count(statement);
  for (int column = 0; column < count; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    by_name[valid_utf8(name == nullptr ? "" : name)] = column;
  }
  members_.reserve(by_name.size());
  bool first = true;
  for (const auto& [name, column] : by_name) {
    std::string key = first ? "" : ",";
    first = false;
    append_json_string(key, name);
    key.push_back(':');
    members_.push_back({std::move(key), column});
  }
}

void RowWriter::append_row(std::string& out) const {
  out.push_back('{');
  for (const Member& member : members_) {
    out.append(member.key_json);
    const int column = member.column;
    switch (sqlite3_column_type(statement_, column)) {
      case SQLITE_INTEGER: append_integer(out, sqlite3_column_int64(statement_, column)); break;
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(statement_, column);
        if (std::isfinite(d)) append_double(out, d);
        else out.append("null");
        break;
      }
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        const std::string_view bytes(text == nullptr ? "" : text, static_cast<std::size_t>(size));
        // Most text is valid already; only a damaged one is copied while it is mended.
        if (valid_utf8_prefix(bytes) == bytes.size()) append_json_string(out, bytes);
        else append_json_string(out, valid_utf8(bytes));
        break;
      }
      case SQLITE_BLOB: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        out.append("{\"$b64\":\"");
        append_base64(out, std::span<const std::uint8_t>(data, data == nullptr ? 0 : static_cast<std::size_t>(size)));
        out.append("\"}");
        break;
      }
      default: out.append("null");
    }
  }
  out.push_back('}');
}

}  // namespace zeltor
