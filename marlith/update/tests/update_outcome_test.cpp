#include "marlith/update/update_outcome.h"

#include <gtest/gtest.h>

#include "marlith/texts/text_ids.h"
#include "marlith/texts/text_table.h"

namespace marlith {
namespace {

struct Outcome_Case {
  Updater_Outcome outcome;
  const char* line;   // the English line, {0} the cause where there is one
  const char* cause;  // nullptr: none
};

// The updater's exit codes (its failure table) by their English causes; a
// code that may leave the converter in its boot-loader says so.
TEST(Updater_Outcome_Texts, EveryExitCodeHasItsCause) {
  Text_Table english;
  english.Load_Default_Texts();
  using Kind = Updater_Outcome::Kind;
  const Outcome_Case cases[] = {
      {{Kind::Exited, 0, {}}, "Last update: OK, {0}", nullptr},
      {{Kind::Exited, 2, {}},
       "Last update failed: {0}, {1}",
       "wrong arguments, or a bit rate the CAN interface cannot set"},
      {{Kind::Exited, 3, {}},
       "Last update failed: {0}, {1}",
       "the port could not be used; the converter may be left in its boot-loader: run the update again"},
      {{Kind::Exited, 4, {}}, "Last update failed: {0}, {1}", "converter not found"},
      {{Kind::Exited, 5, {}}, "Last update failed: {0}, {1}", "protection word not accepted"},
      {{Kind::Exited, 6, {}}, "Last update failed: {0}, {1}", "firmware or configuration file missing"},
      {{Kind::Exited, 7, {}},
       "Last update failed: {0}, {1}",
       "write or read error; the converter may be left in its boot-loader with its firmware or configuration "
       "incomplete: run the update again"},
      {{Kind::Exited, 8, {}}, "Last update failed: {0}, {1}", "read-back differs from the file"},
      {{Kind::Exited, 130, {}},
       "Last update failed: {0}, {1}",
       "the updater was closed during the update; the converter may be left in its boot-loader with its firmware or "
       "configuration incomplete: run the update again"},
      {{Kind::Exited, 1, {}}, "Last update failed: {0}, {1}", "the updater ended with code {0}"},
      {{Kind::Signalled, 9, {}}, "Last update failed: {0}, {1}", "the updater was stopped by signal {0}"},
      {{Kind::Not_Started, 0, "No such file or directory"},
       "Last update failed: {0}, {1}",
       "the updater could not be started"},
      {{Kind::Still_Running, 0, {}},
       "Last update: the updater was still running when the wait ended after 150 s, {0}",
       nullptr},
      {{Kind::Running, 0, {}}, "Last update: the updater is still running, started {0}", nullptr},
  };
  for (const Outcome_Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.outcome.kind)) + "/" + std::to_string(c.outcome.code));
    const Outcome_Texts texts = Outcome_Text_Indices(c.outcome);
    EXPECT_EQ(english[texts.line], c.line);
    if (c.cause == nullptr) {
      EXPECT_EQ(texts.cause, 0);
    } else {
      EXPECT_EQ(english[texts.cause], c.cause);
    }
  }
}

// An exit keeps its code, a signal its number; a program collected by
// someone else has ended all the same, with no code to tell.
TEST(Updater_Outcome_Texts, EndStatusBecomesTheOutcome) {
  using Kind = Updater_Outcome::Kind;
  struct Case {
    std::optional<Child_Program::End_Status> status;
    Kind kind;
    int code;
  };
  const Case cases[] = {
      {Child_Program::End_Status{false, 0}, Kind::Exited, 0},
      {Child_Program::End_Status{false, 4}, Kind::Exited, 4},
      {Child_Program::End_Status{true, 9}, Kind::Signalled, 9},
      {std::nullopt, Kind::Exited, -1},
  };
  for (const Case& c : cases) {
    const Updater_Outcome outcome = Ended_Outcome(c.status);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_TRUE(outcome.reason.empty());
  }
}

// The cause goes into the line, its code into the cause, the time last,
// wherever a language puts them.
TEST(Updater_Outcome_Texts, LineFillsCauseCodeAndTime) {
  Text_Table english;
  english.Load_Default_Texts();
  using Kind = Updater_Outcome::Kind;
  const std::pair<Updater_Outcome, std::string> cases[] = {
      {{Kind::Exited, 0, {}}, "Last update: OK, 14:05"},
      {{Kind::Exited, 4, {}}, "Last update failed: converter not found, 14:05"},
      {{Kind::Exited, 1, {}}, "Last update failed: the updater ended with code 1, 14:05"},
      {{Kind::Signalled, 9, {}}, "Last update failed: the updater was stopped by signal 9, 14:05"},
      {{Kind::Still_Running, 0, {}},
       "Last update: the updater was still running when the wait ended after 150 s, 14:05"},
  };
  for (const auto& [outcome, line] : cases) EXPECT_EQ(Outcome_Line(outcome, false, english, "14:05"), line);

  Text_Table reordered = english;
  reordered.Set(text::kLastUpdateFailed, "{1}: {0}");
  EXPECT_EQ(Outcome_Line({Kind::Exited, 4, {}}, false, reordered, "14:05"), "14:05: converter not found");
}

// A run that wrote the configuration alone says so when it went well; a
// failure reads the same whatever was asked.
TEST(Updater_Outcome_Texts, ConfigurationOnlySaysSoWhenOk) {
  Text_Table english;
  english.Load_Default_Texts();
  using Kind = Updater_Outcome::Kind;
  EXPECT_EQ(Outcome_Line({Kind::Exited, 0, {}}, true, english, "14:05"), "Last update: OK, configuration only, 14:05");
  EXPECT_EQ(Outcome_Line({Kind::Exited, 4, {}}, true, english, "14:05"),
            "Last update failed: converter not found, 14:05");
}

// Only a run that got past its port remembers it for the next update.
TEST(Updater_Outcome_Texts, PortIsRememberedOnlyOnceItOpened) {
  using Kind = Updater_Outcome::Kind;
  const std::pair<Updater_Outcome, bool> cases[] = {
      {{Kind::Exited, 0, {}}, true},   {{Kind::Exited, 4, {}}, true},         {{Kind::Exited, 5, {}}, true},
      {{Kind::Exited, 6, {}}, true},   {{Kind::Exited, 7, {}}, true},         {{Kind::Exited, 8, {}}, true},
      {{Kind::Exited, 2, {}}, false},  {{Kind::Exited, 3, {}}, false},        {{Kind::Exited, 130, {}}, false},
      {{Kind::Exited, -1, {}}, false}, {{Kind::Signalled, 9, {}}, false},     {{Kind::Not_Started, 0, "x"}, false},
      {{Kind::Running, 0, {}}, false}, {{Kind::Still_Running, 0, {}}, false},
  };
  for (const auto& [outcome, opened] : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(outcome.kind)) + "/" + std::to_string(outcome.code));
    EXPECT_EQ(Opened_The_Port(outcome), opened);
  }
}

}  // namespace
}  // namespace marlith
