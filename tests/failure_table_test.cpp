// The updater's failure table, which both programs read: each kind has its
// one row, the kinds of one exit code agree on what the code means, the
// help prints each code once as it always has, and the configurator names
// each code's cause with the row's text.
#include <gtest/gtest.h>

#include <set>

#include "busflash/auto/help_text.h"
#include "busflash/auto/status_rows.h"
#include "common/updater_failures.h"
#include "marlith/texts/text_table.h"
#include "marlith/update/update_outcome.h"

namespace {

using common::updater::Failure_Kind;
using common::updater::Failure_Row;
using common::updater::kFailures;

// A second row for a kind fails at the insert, and a kind without a row fails in the loop below.
// That loop counts from 0 to kStopped, so kStopped must stay the highest value for a newly added
// kind to be looked for.
TEST(Failure_Table, EveryKindHasOneRow) {
  std::set<int> kinds;
  for (const Failure_Row& row : kFailures) EXPECT_TRUE(kinds.insert(static_cast<int>(row.kind)).second);
  for (int kind = 0; kind <= static_cast<int>(Failure_Kind::kStopped); ++kind)
    EXPECT_TRUE(kinds.contains(kind)) << kind;
}

// Compares each row with every other, since several kinds may share an exit code. The code alone
// selects the help and the cause text, so rows sharing it must not differ in either.
TEST(Failure_Table, RowsOfOneExitCodeAgree) {
  for (const Failure_Row& a : kFailures) {
    for (const Failure_Row& b : kFailures) {
      if (a.exit.exit_code != b.exit.exit_code) continue;
      EXPECT_EQ(a.exit.help, b.exit.help) << a.exit.exit_code;
      EXPECT_EQ(a.exit.text_index, b.exit.text_index) << a.exit.exit_code;
    }
  }
}

// Every code a row gives exists in its status row.
TEST(Failure_Table, RowCodesAreTheRowsOwn) {
  for (const Failure_Row& row : kFailures) {
    // Pairs each code with the status row it is meant for, because the same number is looked up
    // separately per status row.
    const std::pair<busflash::Status_Row, int> codes[] = {{busflash::Status_Row::kInit, row.init_row},
                                                          {busflash::Status_Row::kFirmware, row.firmware_row},
                                                          {busflash::Status_Row::kProject, row.project_row}};
    for (const auto& [status_row, code] : codes) {
      // kRowKept is no status code of its own, so there is nothing to look up.
      if (code == common::updater::kRowKept) continue;
      EXPECT_TRUE(busflash::Row_Status(status_row, code).has_value())
          << static_cast<int>(row.kind) << " row " << static_cast<int>(status_row) << " code " << code;
    }
  }
}

// The comparison is literal, including indentation and line breaks, so any change to a row's help
// wording has to be made here too.
TEST(Failure_Table, TheHelpListsEachExitCodeOnceAsItAlwaysHas) {
  EXPECT_EQ(busflash::Exit_Codes_Help(),
            "Exit codes:\n"
            "  0    converter found, protection accepted, every requested step OK\n"
            "  2    usage error, neither FW nor PW requested, or a bit rate the interface\n"
            "       cannot set\n"
            "  3    no port chosen, the port did not open, no adapter answers on it, or it\n"
            "       failed outside a transfer\n"
            "  4    converter not found\n"
            "  5    protection word not accepted\n"
            "  6    firmware or project file missing, a file that cannot be read for the\n"
            "       comparison, or FILE that cannot be written\n"
            "  7    write or read error (file refused: no regular file, empty or too large;\n"
            "       block failed too often; port lost; firmware information that describes no\n"
            "       firmware)\n"
            "  8    read-back differs from the file\n"
            "  130  interrupted\n");
}

TEST(Failure_Table, TheConfiguratorNamesEachExitCodesCauseWithTheRowsText) {
  marlith::Text_Table english;
  english.Load_Default_Texts();
  for (const Failure_Row& row : kFailures) {
    // Only the exit code is passed on, not the failure kind, so kinds sharing a code must lead to
    // the same cause.
    const marlith::Outcome_Texts texts =
        marlith::Outcome_Text_Indices({marlith::Updater_Outcome::Kind::Exited, row.exit.exit_code, {}});
    EXPECT_EQ(texts.cause, row.exit.text_index) << row.exit.exit_code;
    // A matching index is not enough: the default texts loaded above must also hold words for it.
    EXPECT_FALSE(english[texts.cause].empty()) << row.exit.exit_code;
  }
}

}  // namespace
