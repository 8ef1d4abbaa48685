#include "local_sync_server/http_message.h"

#include "files_and_dpapi/unicode_text.h"

namespace zeltor {
namespace {

bool is_token_char(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

std::string_view outcome_name(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::EmptyEof: return "EmptyEof";
    case ReadOutcome::BadRequest: return "BadRequest";
    case ReadOutcome::PayloadTooLarge: return "PayloadTooLarge";
    case ReadOutcome::IoTimeoutOrReset: return "IoTimeoutOrReset";
    case ReadOutcome::OverBudget: return "OverBudget";
  }
  return "IoTimeoutOrReset";
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_token_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) { return trim_unicode_space(text); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_header_value_text(std::string_view value) {
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E) || c >= 0x80)) return false;
  }
  return true;
}

std::vector<std::string_view> split_head_lines(std::string_view head) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = head.find("\r\n", start);
    if (at == std::string_view::npos) {
      lines.push_back(head.substr(start));
      return lines;
    }
    lines.push_back(head.substr(start, at - start));
    start = at + 2;
  }
}

bool parse_header_lines(const std::vector<std::string_view>& lines, HeaderList& out) {
  if (lines.size() > kMaxHeaderLines) return false;
  for (std::string_view line : lines) {
    if (line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, colon);
    if (!is_token(name)) return false;
    const std::string_view value = trim_blanks(line.substr(colon + 1));
    if (!is_header_value_text(value)) return false;
    out.emplace_back(ascii_lower(name), std::string(value));
  }
  return true;
}

FramingDecision decide_framing(const HeaderList& headers, std::uint64_t cap) {
  FramingDecision decision;
  auto fail = [&](ReadOutcome why) {
    decision.failure = why;
    return decision;
  };
  bool has_length = false;
  unsigned __int128 length = 0;
  bool has_transfer_encoding = false;
  bool chunked = false;
  for (const auto& [name, value] : headers) {
    if (name != "content-length") continue;
    if (value.empty()) return fail(ReadOutcome::BadRequest);
    unsigned __int128 number = 0;
    bool overflow = false;
    for (char c : value) {
      if (c < '0' || c > '9') return fail(ReadOutcome::BadRequest);
      const unsigned __int128 digit = static_cast<unsigned>(c - '0');
      const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
      if (number > (max - digit) / 10) overflow = true;
      else number = number * 10 + digit;
    }
    if (overflow) return fail(ReadOutcome::PayloadTooLarge);
    if (has_length && number != length) return fail(ReadOutcome::BadRequest);
    has_length = true;
    length = number;
  }
  for (const auto& [name, value] : headers) {
    if (name != "transfer-encoding") continue;
    has_transfer_encoding = true;
    const std::string lowered = ascii_lower(value);
    for (std::string_view element : split_at(lowered, ',')) {
      if (trim_blanks(element) == "chunked") chunked = true;
    }
  }
  if (has_transfer_encoding && has_length) return fail(ReadOutcome::BadRequest);
  if (has_transfer_encoding && !chunked) return fail(ReadOutcome::BadRequest);
  if (chunked) {
    decision.framing.kind = BodyFraming::Chunked;
    return decision;
  }
  if (has_length) {
    if (length > cap) return fail(ReadOutcome::PayloadTooLarge);
    decision.framing = {BodyFraming::Length, static_cast<std::uint64_t>(length)};
  }
  return decision;
}

}  // namespace zeltor
