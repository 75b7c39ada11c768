#include "marlith/update/update_record.h"

#include <gtest/gtest.h>

#include "common/testing/temp_folder.h"

namespace marlith {
namespace {

using Kind = Updater_Outcome::Kind;
using Update_Record_Test = common::testing_support::Temp_Folder_Test;

// What is written is read back; a run still watched when it was written is
// still running to whoever reads it later, since nothing watches it then.
TEST_F(Update_Record_Test, ReadsBackWhatWasWritten) {
  struct Case {
    Update_Record written;
    Kind read_kind;
  };
  const Case cases[] = {
      {{{Kind::Exited, 0, {}}, true, "2024-05-02T14:32:07"}, Kind::Exited},
      {{{Kind::Exited, 4, {}}, false, "2024-05-02T14:33:00"}, Kind::Exited},
      {{{Kind::Signalled, 9, {}}, false, "2024-05-02T14:34:00"}, Kind::Signalled},
      {{{Kind::Not_Started, 0, "No such file or directory"}, false, "2024-05-02T14:35:00"}, Kind::Not_Started},
      {{{Kind::Running, 0, {}}, false, "2024-05-02T14:36:00"}, Kind::Still_Running},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Write_Update_Record(dir_, c.written).ok());
    const std::optional<Update_Record> read = Read_Update_Record(dir_);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->outcome.kind, c.read_kind);
    EXPECT_EQ(read->outcome.code, c.written.outcome.code);
    EXPECT_TRUE(read->outcome.reason.empty());
    EXPECT_EQ(read->configuration_only, c.written.configuration_only);
    EXPECT_EQ(read->time, c.written.time);
  }
}

// No record, or one that cannot be read: no line rather than a wrong one.
TEST_F(Update_Record_Test, MissingOrDamagedGivesNone) {
  EXPECT_FALSE(Read_Update_Record(dir_).has_value());
  for (const char* bytes :
       {"<Last_Update><Outcome>exited</Outcome>", "<Last_Update><Outcome>maybe</Outcome></Last_Update>"}) {
    Write(std::string(kUpdateRecordFileName), bytes);
    EXPECT_FALSE(Read_Update_Record(dir_).has_value()) << bytes;
  }
}

}  // namespace
}  // namespace marlith
