/*
 * Tests the DBC reader and the import built on it. One stored database is parsed and checked field
 * by field, then imported for different nodes; short texts written in place cover the syntax
 * errors and the cycle time rules. The stored file is shared, so a change to it can break the
 * parser test and the import test together.
 */
#include "marlith/dbc/dbc_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "marlith/dbc/dbc_import.h"

namespace marlith {
namespace {

// Read in binary mode so the parser gets the line ends just as stored. A file that cannot be
// opened gives an empty string, and the test then fails at its own expectations.
std::string Data_File(const char* name) {
  std::ifstream in(std::string(DBC_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A file as the tools write it: multi-line comments with escaped quotes,
// value tables, multiplexed and big-endian signals, a CAN FD message, the
// pseudo-message of independent signals, statements read by nothing here.
TEST(Dbc_File, ReadsWhatTheToolsWrite) {
  const auto database = Parse_Dbc(Data_File("vector_style.dbc"), "plant.dbc");
  ASSERT_TRUE(database.ok()) << database.error().message;
  EXPECT_EQ(database->nodes, (std::vector<std::string>{"Converter", "Engine", "Dash"}));
  // The pseudo-message is not among the four. This has to stop the test on a mismatch, because the
  // indexes 0 to 3 are used below.
  ASSERT_EQ(database->messages.size(), 4u);
  const Dbc_Message& engine = database->messages[0];
  // Counted from 1; adding or removing lines above this message in the stored file changes the
  // number.
  EXPECT_EQ(engine.line, 17);
  EXPECT_EQ(engine.identifier, 0x181u);
  EXPECT_FALSE(engine.extended);
  EXPECT_EQ(engine.name, "EngineData");
  EXPECT_EQ(engine.size, 8);
  EXPECT_EQ(engine.transmitter, "Engine");
  EXPECT_EQ(engine.comment, "Engine data,\ntwo lines");
  ASSERT_EQ(engine.signal_list.size(), 3u);
  EXPECT_EQ(engine.signal_list[0].receivers, (std::vector<std::string>{"Converter", "Dash"}));
  EXPECT_EQ(engine.signal_list[1].multiplex, "M");
  EXPECT_EQ(engine.signal_list[2].multiplex, "m0");
  EXPECT_FALSE(engine.signal_list[2].little_endian);
  EXPECT_EQ(engine.signal_list[2].start_bit, 31);

  const Dbc_Message& setpoints = database->messages[1];
  EXPECT_TRUE(setpoints.extended);
  // Bit 31 only marks the identifier as extended and is taken off: 0x99000011 in the file reads as
  // 0x19000011.
  EXPECT_EQ(setpoints.identifier, 0x19000011u);
  EXPECT_EQ(setpoints.cycle_time, 100);
  EXPECT_EQ(database->messages[2].more_transmitters, (std::vector<std::string>{"Dash", "Converter"}));
  EXPECT_EQ(database->messages[3].size, 64);
  // A default of 0 is kept as a value, distinct from a file without one. Cycle_Time_Of is what
  // treats it as no cycle time.
  EXPECT_EQ(database->default_cycle_time, 0);
}

// `message` is the error after the word "line", so it starts with the line number.
struct Malformed_Case {
  const char* name;
  const char* text;
  const char* message;
};

// GoogleTest finds this by its name and the argument's type, and then shows a failing case by
// name.
void PrintTo(const Malformed_Case& c, std::ostream* os) { *os << c.name; }

class Dbc_Malformed : public ::testing::TestWithParam<Malformed_Case> {};

TEST_P(Dbc_Malformed, NamesTheLineAndWhatWasExpected) {
  const auto database = Parse_Dbc(GetParam().text, "x.dbc");
  ASSERT_FALSE(database.ok());
  EXPECT_EQ(database.error().message, std::string("\"x.dbc\", line ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dbc_Malformed,
    ::testing::Values(
        Malformed_Case{"message_without_colon", "VERSION \"\"\n\nBO_ 100 Foo 8 Node\n", "3: expected ':', found '8'"},
        Malformed_Case{"message_without_identifier", "BO_ Foo: 8 Node\n",
                       "1: expected the message's identifier, found 'Foo'"},
        Malformed_Case{"negative_identifier", "BO_ -1 Foo: 8 Node\n",
                       "1: expected the message's identifier, found '-1'"},
        Malformed_Case{"standard_identifier_too_large", "BO_ 2048 Foo: 8 Node\n",
                       "1: expected an identifier of 0 to 0x7FF (11-bit), found 2048"},
        Malformed_Case{"length_beyond_can_fd", "BO_ 1 Foo: 65 Node\n",
                       "1: expected a length of 0 to 64 bytes, found '65'"},
        Malformed_Case{"signal_without_byte_order", "BO_ 1 Foo: 8 Node\n SG_ S : 0|8 (1,0) [0|255] \"\" Node\n",
                       "2: expected '@', found '('"},
        Malformed_Case{"signal_without_sign", "BO_ 1 Foo: 8 Node\n SG_ S : 0|8@1 (1,0) [0|255] \"\" Node\n",
                       "2: expected '+' or '-', found '('"},
        Malformed_Case{"signal_without_unit", "BO_ 1 Foo: 8 Node\n SG_ S : 0|8@1+ (1,0) [0|255] Node\n",
                       "2: expected the signal's unit in quotes, found 'Node'"},
        Malformed_Case{"comment_without_semicolon", "CM_ BO_ 1 \"text\"\nBO_ 1 Foo: 8 Node\n",
                       "2: expected ';', found 'BO_'"},
        Malformed_Case{"text_that_never_ends", "VERSION \"\"\nCM_ \"never\n\nends\n",
                       "2: expected a closing '\"' for the text that starts on line 2"},
        Malformed_Case{"not_a_statement", "VERSION \"\"\nHELLO WORLD;\n",
                       "2: expected a keyword such as BO_, SG_ or CM_, found 'HELLO'"},
        Malformed_Case{"number_at_statement_start", "42\n", "1: expected a keyword, found '42'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Dbc_Import, TakesTheNodesMessagesAndCountsTheRest) {
  const auto database = Parse_Dbc(Data_File("vector_style.dbc"), "plant.dbc");
  ASSERT_TRUE(database.ok());
  // The four messages are split without a remainder: one received, two sent, one too long and none
  // of other nodes.
  const auto imported = Import_Dbc(*database, "Converter", "plant.dbc");
  ASSERT_TRUE(imported.ok()) << imported.error().message;
  ASSERT_EQ(imported->receive.size(), 1u);
  EXPECT_EQ(imported->receive[0].mnemonic, "EngineData");
  EXPECT_EQ(imported->receive[0].dim, 8);
  EXPECT_EQ(imported->receive[0].time_out, 0u);
  // Setpoints, and DashOnly, which BO_TX_BU_ says the converter sends too.
  ASSERT_EQ(imported->transmit.size(), 2u);
  EXPECT_EQ(imported->transmit[1].mnemonic, "DashOnly");
  EXPECT_TRUE(imported->transmit[0].on_timer);
  EXPECT_FALSE(imported->transmit[0].on_change);
  EXPECT_EQ(imported->transmit[0].time, 100u);
  EXPECT_EQ(imported->not_classic, std::vector<std::string>{"FD_Big"});
  EXPECT_EQ(imported->others, 0);

  // For another node, the same file says other things.
  const auto dash = Import_Dbc(*database, "Dash", "plant.dbc");
  ASSERT_TRUE(dash.ok());
  // DashOnly counts as sent for this node too. It has no cycle time above 0, since the file's
  // default is 0, and so goes out on change.
  EXPECT_EQ(dash->transmit.size(), 1u);
  EXPECT_TRUE(dash->transmit[0].on_change);
  EXPECT_EQ(dash->receive.size(), 1u);

  const auto unknown = Import_Dbc(*database, "Gateway", "plant.dbc");
  ASSERT_FALSE(unknown.ok());
  // The nodes are listed in file order, to let the user pick a valid one.
  EXPECT_EQ(unknown.error().message, "\"plant.dbc\" names no node \"Gateway\"; its nodes: Converter, Engine, Dash");
}

TEST(Dbc_Import, ADefaultCycleTimeMakesEverySentMessageCyclic) {
  std::string text = "BU_: Converter\nBA_DEF_DEF_ \"GenMsgCycleTime\" 50;\n";
  // 31 messages are one more than a list holds. Their identifiers run from 0x100 to 0x11E.
  for (int i = 0; i < 31; ++i)
    text += "BO_ " + std::to_string(0x100 + i) + " M" + std::to_string(i) + ": 2 Converter\n";
  // 256 is 0x100, the message M0. Its own 0 wins over the default of 50, so M0 alone loses the
  // timer, while M1 keeps the 50 checked below.
  text += "BA_ \"GenMsgCycleTime\" BO_ 256 0;\n";
  const auto database = Parse_Dbc(text, "many.dbc");
  ASSERT_TRUE(database.ok()) << database.error().message;
  EXPECT_FALSE(Frame_Of(*database, database->messages[0], true).on_timer);
  EXPECT_EQ(Frame_Of(*database, database->messages[1], true).time, 50u);
  // Frame_Of works on single messages and knows no limit; the list length is first checked here.
  const auto imported = Import_Dbc(*database, "Converter", "many.dbc");
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error().message, "\"many.dbc\": 31 messages for the transmit list; a frame list holds at most 30");
}

}  // namespace
}  // namespace marlith
