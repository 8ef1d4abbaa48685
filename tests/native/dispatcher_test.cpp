#include <gtest/gtest.h>

#include "host/command_table.h"

namespace {

TEST(CommandTable, holds_the_21_commands) {
  EXPECT_EQ(zeltor::command_table().size(), 21u);
  EXPECT_NE(zeltor::find_command("db_run"), nullptr);
  EXPECT_EQ(zeltor::find_command("DB_RUN"), nullptr);
}

}  // namespace
