#pragma once

#include <string>
#include <string_view>

#include "store/sqlite_handles.h"

namespace zeltor {

inline constexpr std::string_view kSqlEmpty = "SQL is empty or comment only";
inline constexpr std::string_view kMultipleStatements = "Multiple statements provided";

// Exactly one statement: text after it may hold only white space, comments and semicolons.
struct PreparedStatement {
  Statement statement;
  std::string error;
  bool plain_access = false;  // the guard saw only reads, writes and function calls
  bool ok() const { return error.empty(); }
};
PreparedStatement prepare_single(sqlite3* db, std::string_view sql);

// Runs each statement of the text in turn, stepping it once; stops at the first failure, whose
// message is answered (the statements before it keep their effect). Empty text on success.
std::string run_batch(sqlite3* db, std::string_view sql);

// The engine's message for a failed preparation of `text`, with " in <text> at offset <n>" when
// the engine knows where in the text the fault lies.
std::string prepare_failure(sqlite3* db, std::string_view text);

// The engine's message for a failed step, or the guard's refusal when it refused the step.
std::string step_failure(sqlite3* db);

}  // namespace zeltor
