#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files_and_dpapi/unicode_text.h"

namespace zeltor {

// Why a read of an HTTP message could not deliver: the relay answers these with silence, 400,
// 413, silence and 503; the outbound client names them in its messages. OverBudget comes only
// from a reader whose body bytes are charged to the relay's shared budget.
enum class ReadOutcome { EmptyEof, BadRequest, PayloadTooLarge, IoTimeoutOrReset, OverBudget };
std::string_view outcome_name(ReadOutcome outcome);

inline constexpr std::size_t kMaxHeadBytes = 8192;
inline constexpr std::size_t kMaxHeaderLines = 64;
inline constexpr std::size_t kMaxChunkSizeLine = 256;
inline constexpr std::size_t kMaxTrailerLine = 1024;
inline constexpr std::size_t kMaxTrailerLines = 64;

// [name, value] in arrival order: names in ASCII lower case, values trimmed.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

bool is_token(std::string_view text);
// Unicode white space off both ends.
std::string_view trim_blanks(std::string_view text);
std::string ascii_lower(std::string_view text);
// TAB, 0x20-0x7E, or any byte of 0x80 and above.
bool is_header_value_text(std::string_view value);

// The head's lines, split at each CRLF.
std::vector<std::string_view> split_head_lines(std::string_view head);

// Parses header lines into the list; false on any broken rule (count, characters, name, value).
bool parse_header_lines(const std::vector<std::string_view>& lines, HeaderList& out);

enum class BodyFraming { None, Length, Chunked };
struct Framing {
  BodyFraming kind = BodyFraming::None;
  std::uint64_t length = 0;
};
struct FramingDecision {
  Framing framing;
  std::optional<ReadOutcome> failure;  // BadRequest or PayloadTooLarge
};
// Decides the body's framing from every header line; a declared length above `cap` is refused.
FramingDecision decide_framing(const HeaderList& headers, std::uint64_t cap);

}  // namespace zeltor
