// Runs the marlith-cli binary on small configuration folders and checks its
// exit codes, outputs and files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// POSIX leaves this variable undeclared in its headers, so it is declared here. Run hands it to
// posix_spawn, which gives the program under test the same environment as the test process.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// CLI_FIXTURES, like GENERATOR_DATA, LANGUAGE_FILES and MARLITH_CLI further down, is a macro that
// the build has to define as a path string.
const fs::path kFixtures = CLI_FIXTURES;
// The generators' golden files and the configurations they were made from.
const fs::path kGeneratorData = GENERATOR_DATA;

// What one call of Run observed. An exit status from WEXITSTATUS lies between 0 and 255, so the
// initial -1 can only mean that the program did not start or did not exit normally.
struct Run_Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Returns the file's exact bytes; binary mode rules out any newline translation. A file that
// cannot be opened reads as an empty string, so two absent files compare equal, and a test has to
// establish by size, exit code or existence that there was something to compare.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gives each test a folder of its own and a way to run the program. Tests share no files through
// it, so they can run in any order.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes that run at the same time apart, and the test name keeps
    // the tests of one process apart.
    work_ = fs::temp_directory_path() / ("marlith_cli_" + std::to_string(::getpid()) + "_" + info->name());
    // Process ids are reused, so a folder of this name may be left from a run that was killed
    // before TearDown.
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  // GoogleTest calls this after a failed ASSERT as well, so a failing test leaves no folder behind
  // either.
  void TearDown() override { fs::remove_all(work_); }

  // Starts the program with these arguments, waits for its end and collects what it printed. The
  // arguments come by value because the path is put in front of them and argv needs writable
  // characters.
  Run_Result Run(std::vector<std::string> args) {
    // The program's path becomes argv[0] and is also what posix_spawn starts; posix_spawn does not
    // search PATH, so it must be a usable path. It goes in before the pointers are taken, since an
    // insertion moves the strings.
    args.insert(args.begin(), MARLITH_CLI);
    std::vector<char*> argv;
    // These pointers refer into the strings of args, which must stay unchanged until the program
    // has been spawned.
    for (auto& a : args) argv.push_back(a.data());
    // argv has to end with a null pointer; posix_spawn takes no count.
    argv.push_back(nullptr);
    // Both streams go to files, so the program can print any amount without blocking on a full
    // pipe. The files lie in work_, so a test that uses work_ itself as a configuration folder has
    // them in there too.
    const fs::path out = work_ / "stdout.txt";
    const fs::path err = work_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the file as descriptor 1 before the program starts. O_TRUNC matters when a
    // test calls Run again: a shorter output would otherwise keep the tail of the longer one
    // before it.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Run_Result result;
    // posix_spawn returns an error number, zero on success, and does not report through errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    // A program ended by a signal fails WIFEXITED and keeps -1, so a crash cannot pass for an
    // expected exit code 2.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    // Read only after waitpid, when the program has ended and its output is complete.
    result.out = Read(out);
    result.err = Read(err);
    return result;
  }

  // The current test's scratch folder: created empty by SetUp, removed with its contents by
  // TearDown.
  fs::path work_;
};

TEST_F(Cli, ImageOfAFullConfigurationMatchesTheGoldenImage) {
  const fs::path dir = kGeneratorData / "full_configuration";
  const Run_Result r = Run({"image", dir.string(), "-o", (work_ / "bank1.bin").string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string bytes = Read(work_ / "bank1.bin");
  // The size comes first because Read gives an empty string for a missing file. Comparing with
  // EXPECT_TRUE keeps a mismatch from printing 4096 raw bytes into the log.
  ASSERT_EQ(bytes.size(), 4096u);
  EXPECT_TRUE(bytes == Read(kGeneratorData / "full_configuration_bank1.bin"));
}

// Here -o stands before the folder, in the image test after it; both orders have to work. The
// output name is taken as given, with no .gsd appended to device.txt.
TEST_F(Cli, GsdMatchesTheGoldenFileUnderTheExactName) {
  const fs::path dir = kGeneratorData / "mapping_true_8_4_2";
  const Run_Result r = Run({"gsd", "-o", (work_ / "device.txt").string(), dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Read(work_ / "device.txt") == Read(kGeneratorData / "mapping_true_8_4_2.gsd"));
  EXPECT_FALSE(fs::exists(work_ / "device.txt.gsd"));
}

TEST_F(Cli, GsdWithoutParGenAsksForTheParameters) {
  const Run_Result r = Run({"gsd", (kFixtures / "no_pargen").string(), "-o", (work_ / "x.gsd").string()});
  EXPECT_EQ(r.exit_code, 2);
  // The whole of stderr is compared, so the wording, the final newline and the absence of further
  // messages are all part of the contract.
  EXPECT_EQ(r.err, "Error! Please set the Set Communication Parameter before to create the GSD file\n");
  EXPECT_FALSE(fs::exists(work_ / "x.gsd"));
}

TEST_F(Cli, ErrorsLeaveAnExistingOutputAlone) {
  // The bad_dim folder is listed for gsd only: the image command accepts it, as
  // DecodedFoldersCompileToTheSameImage shows.
  const struct {
    const char* command;
    const char* folder;
    const char* named_file;
  } cases[] = {
      {"image", "malformed", "ParGen.xml"},
      {"gsd", "malformed", "ParGen.xml"},
      {"gsd", "bad_dim", "CAN_Rec_Frames.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.folder);
    const fs::path output = work_ / "out.bin";
    // The temporary stream is closed at the end of this statement, so "old" is on disk before the
    // program starts. The same form is used for the other input files below.
    std::ofstream(output) << "old";
    const Run_Result r = Run({c.command, (kFixtures / c.folder).string(), "-o", output.string()});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.named_file), std::string::npos) << r.err;
    EXPECT_EQ(Read(output), "old");
  }
}

// Every refusal says why: never "Success" for a cause nobody named.
TEST_F(Cli, FailuresNameTheirCause) {
  // A folder with a language file's name: it exists, so the last case must get a message of its
  // own instead of "No such file or directory".
  fs::create_directories(work_ / "a folder.lng");
  const struct {
    std::vector<std::string> args;
    const char* cause;
  } cases[] = {
      {{"gsd", (kFixtures / "valid").string(), "-o", ""}, "'-o' needs a file name, not an empty one"},
      {{"image", (kFixtures / "valid").string(), "--output", ""}, "'--output' needs a file name, not an empty one"},
      {{"gsd", (kFixtures / "valid").string(), "-o", (work_ / "no" / "x.gsd").string()}, "No such file or directory"},
      {{"texts", (work_ / "missing.lng").string()}, "missing.lng: No such file or directory"},
      {{"check-language", (work_ / "a folder.lng").string()}, "a folder.lng is a folder, not a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Run_Result r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
    // "Success" is what glibc's strerror gives for error number 0, so its appearance would mean
    // that a message was built without a real cause.
    EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
  }
}

TEST_F(Cli, ImageRefusesMoreThan32Frames) {
  std::string rows;
  // The COB-IDs run from 1 to 33 and each Dim is 8, values within the ranges the check command
  // names, so the number of rows is what must cause the refusal.
  for (int i = 0; i < 33; ++i) {
    rows += "<row COBID=\"" + std::to_string(i + 1) +
            "\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>";
  }
  std::ofstream(work_ / "CAN_Rec_Frames.xml") << "<Receive_Frames>" << rows << "</Receive_Frames>";
  const Run_Result r = Run({"image", work_.string(), "-o", (work_ / "bank1.bin").string()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("33"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "bank1.bin"));
}

TEST_F(Cli, ImageWithoutParGenIsTheDefaultImageAndSaysTheUpdateIsRefused) {
  const Run_Result r = Run({"image", (kFixtures / "no_pargen").string(), "-o", (work_ / "bank1.bin").string()});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  // Exit code 0 together with text on stderr: the missing file is a notice, not a failure, and the
  // image is still written.
  EXPECT_EQ(r.err, "\"" + (kFixtures / "no_pargen" / "ParGen.xml").string() +
                       "\" does not exist; an update of this configuration is refused: Error! Please set the Set "
                       "Communication Parameter before to update the device\n");
  const std::string bytes = Read(work_ / "bank1.bin");
  ASSERT_EQ(bytes.size(), 4096u);
  // The number is stored with its lowest byte first: 48 E8 01 00 is 0x0001E848, which is 125000.
  // The explicit length 4 is needed because the last byte is zero; without it the string would end
  // after three bytes.
  EXPECT_EQ(bytes.substr(0x800, 4), std::string("\x48\xE8\x01\x00", 4));  // 125000 bit/s
  EXPECT_EQ(bytes.substr(0x828, 4), std::string(4, '\0'));                // PROFIBUS address 0

  // The counterpart with a ParGen.xml: stderr stays empty, so the notice above depends on the
  // missing file.
  const Run_Result with_parameters =
      Run({"image", (kFixtures / "valid").string(), "-o", (work_ / "valid.bin").string()});
  EXPECT_EQ(with_parameters.exit_code, 0);
  EXPECT_EQ(with_parameters.err, "");
}

// Every configuration the golden files and fixtures hold comes back from
// its image as a folder that compiles to the same bytes.
TEST_F(Cli, DecodedFoldersCompileToTheSameImage) {
  const fs::path folders[] = {kGeneratorData / "full_configuration",
                              kGeneratorData / "mapping_true_8_4_2",
                              kFixtures / "valid",
                              kFixtures / "faults",
                              kFixtures / "bad_dim",
                              kFixtures / "no_pargen"};
  for (const fs::path& folder : folders) {
    SCOPED_TRACE(folder.filename().string());
    // Named after the source folder, so each image outlives its pass of the loop; no_pargen.bin is
    // decoded once more after it.
    const fs::path image = work_ / (folder.filename().string() + ".bin");
    // On the first pass the parent folder "decoded" does not exist either, so decode has to create
    // the whole path.
    const fs::path decoded = work_ / "decoded" / folder.filename();
    // Several of these folders hold values that check or gsd rejects, yet image must accept them
    // with exit code 0.
    ASSERT_EQ(Run({"image", folder.string(), "-o", image.string()}).exit_code, 0);
    const Run_Result r = Run({"decode", image.string(), "-o", decoded.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    for (const char* name : {"ParGen.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml", "bin"}) {
      EXPECT_TRUE(fs::exists(decoded / name)) << name;
    }
    // The same file is overwritten on each pass. The ASSERT on the exit code below stops the test
    // before a stale file could be compared.
    const fs::path again = work_ / "again.bin";
    const Run_Result image_again = Run({"image", decoded.string(), "-o", again.string()});
    ASSERT_EQ(image_again.exit_code, 0) << image_again.err;
    // This holds for no_pargen too: its first compilation gives a notice, but decode writes a
    // ParGen.xml, so the second has nothing to report.
    EXPECT_EQ(image_again.err, "");
    EXPECT_TRUE(Read(again) == Read(image));
  }
  // The default image's address 0 is written as it is, and named.
  const Run_Result notes = Run({"decode", (work_ / "no_pargen.bin").string(), "-o", (work_ / "notes").string()});
  EXPECT_EQ(notes.err, "note: Error PROFIBUS!! ID Device must be between 1 and 125\n");
  // The default image, which holds 125000 bit/s and address 0, must come back as CAN_BAUDRATE 5
  // and device 0. The comparison is for the exact text, including the version comment after the
  // closing tag.
  EXPECT_EQ(Read(work_ / "notes" / "ParGen.xml"),
            "<Par_Gen><CAN_BAUDRATE>5</CAN_BAUDRATE><PROFIBUS_ID_Device>0</PROFIBUS_ID_Device>"
            "<PROFIBUS_GDS_CAN_Mapping>0</PROFIBUS_GDS_CAN_Mapping></Par_Gen><!--SW_VERSION = 1.000-->");
}

TEST_F(Cli, DecodeRefusesWithAReasonAndWritesNothing) {
  std::string golden = Read(kGeneratorData / "full_configuration_bank1.bin");
  std::string damaged = golden;
  // Raises one byte of the parameter block from 0 to 1 and leaves the stored checksum alone. The
  // sum therefore grows by one, from 0x607 to 0x608, the two numbers in the expected message.
  damaged[0x900] = 1;
  // One byte short of the 4096 an image holds, the closest wrong size from below.
  std::ofstream(work_ / "short.bin", std::ios::binary) << golden.substr(0, 4095);
  std::ofstream(work_ / "damaged.bin", std::ios::binary) << damaged;
  const struct {
    const char* image;
    const char* reason;
  } cases[] = {
      {"short.bin", "\" is not a configuration image: it holds 4095 bytes, an image holds 4096\n"},
      {"damaged.bin",
       "\" is damaged: the checksum of its parameter block is 0x00000607, but its bytes add up to "
       "0x00000608\n"},
      {"missing.bin", ": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const fs::path image = work_ / c.image;
    const Run_Result r = Run({"decode", image.string(), "-o", (work_ / "out").string()});
    EXPECT_EQ(r.exit_code, 2);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. The
    // message for the missing file begins with the bare path, the other two with a quoted one.
    // Wrapping the name in std::string compares characters instead of pointers.
    EXPECT_EQ(r.err.rfind((c.image == std::string("missing.bin") ? "" : "\"") + image.string(), 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // The cases share this output folder, so one that created it would also make the following
    // ones fail.
    EXPECT_FALSE(fs::exists(work_ / "out"));
  }
}

TEST_F(Cli, DecodeReplacesAConfigurationOnlyWithForce) {
  const fs::path golden = kGeneratorData / "full_configuration_bank1.bin";
  const fs::path folder = work_ / "Line 1";
  fs::create_directories(folder);
  // A single one of the configuration files is enough for the folder to count as holding a
  // configuration.
  std::ofstream(folder / "CAN_Send_Frames.xml") << "<Transmit_Frames/>";
  const Run_Result refused = Run({"decode", golden.string(), "-o", folder.string()});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err, "\"" + folder.string() + "\" already holds a configuration; --force replaces it\n");
  EXPECT_EQ(Read(folder / "CAN_Send_Frames.xml"), "<Transmit_Frames/>");
  EXPECT_FALSE(fs::exists(folder / "ParGen.xml"));

  const Run_Result forced = Run({"decode", "--force", golden.string(), "-o", folder.string()});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  // The forced result is checked by compiling it again: the folder must give back the golden image
  // byte for byte.
  ASSERT_EQ(Run({"image", folder.string(), "-o", (work_ / "again.bin").string()}).exit_code, 0);
  EXPECT_TRUE(Read(work_ / "again.bin") == Read(golden));
}

// A write that fails at the third file leaves the folder wholly old: a
// folder where CAN_Send_Frames.xml must go makes that write fail.
TEST_F(Cli, DecodeFailingAtTheLastFileLeavesTheOldConfiguration) {
  const fs::path golden = kGeneratorData / "full_configuration_bank1.bin";
  // The extra level PROJECTS keeps stdout.txt and stderr.txt, which Run puts into work_, out of
  // the count of the parent folder's entries at the end.
  const fs::path folder = work_ / "PROJECTS" / "Line 1";
  // The inner folder makes CAN_Send_Frames.xml a folder that is not empty, so neither a rename
  // over it nor a plain rmdir can clear it away.
  fs::create_directories(folder / "CAN_Send_Frames.xml" / "inside");
  std::ofstream(folder / "ParGen.xml") << "<Par_Gen/>";
  std::ofstream(folder / "CAN_Rec_Frames.xml") << "<Receive_Frames/>";
  const Run_Result r = Run({"decode", "--force", golden.string(), "-o", folder.string()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "Cannot write \"" + (folder / "CAN_Send_Frames.xml").string() + "\": Is a directory\n");
  EXPECT_EQ(Read(folder / "ParGen.xml"), "<Par_Gen/>");
  EXPECT_EQ(Read(folder / "CAN_Rec_Frames.xml"), "<Receive_Frames/>");
  EXPECT_TRUE(fs::is_directory(folder / "CAN_Send_Frames.xml" / "inside"));
  // The three entries are the two old files and the blocking folder. A temporary file or a new
  // "bin" left inside would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  // Nothing of the attempt is left beside the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.parent_path()), fs::directory_iterator()), 1);
}

// Covers the three exit codes of check: 0 when it passes, 1 when faults are found or warnings
// count under --strict, and 2 when a file cannot be parsed.
TEST_F(Cli, CheckPrintsTheFirstFaultOfEachFile) {
  const Run_Result faults = Run({"check", (kFixtures / "faults").string()});
  EXPECT_EQ(faults.exit_code, 1);
  // The text is compared as a whole, so the order of the lines and the absence of further ones are
  // checked too.
  EXPECT_EQ(faults.out,
            "Error PROFIBUS!! ID Device must be between 1 and 125\n"
            "Error row 2!! CobID must be between 0 and 2047\n"
            "Error row 1!! Dimension must be between 1 and 8\n"
            "Warning! Transmit row 1: neither OnChange nor OnTimer is ticked: the converter never sends this frame\n");

  // Warnings follow their list's fault; they fail the check only when asked.
  const std::string warning =
      "Warning! Receive row 2: SWAP 0x05 joins data bytes up to byte 7, beyond the frame's Dimension 3\n";
  // SWAP 0x05 is 0x04 plus 0x01. Bit 0x01 belongs to no byte, as noted in the map cases below, so
  // it is 0x04 that reaches byte 7 of a frame with only 3.
  const Run_Result valid = Run({"check", (kFixtures / "valid").string()});
  EXPECT_EQ(valid.exit_code, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out, warning);
  // --strict changes the exit code only; the printed text stays the same.
  const Run_Result strict = Run({"check", "--strict", (kFixtures / "valid").string()});
  EXPECT_EQ(strict.exit_code, 1);
  EXPECT_EQ(strict.out, warning);

  const Run_Result malformed = Run({"check", (kFixtures / "malformed").string()});
  EXPECT_EQ(malformed.exit_code, 2);
  EXPECT_NE(malformed.err.find("ParGen.xml"), std::string::npos);
}

// The map's frames as worked out by hand from fixtures/map; the offsets
// are summed up here, not taken from the program.
struct Map_Case {
  // Either "input" or "output"; it selects the running offset in Place_By_Hand and the half of the
  // JSON the frame belongs to.
  const char* direction;
  // Counted from 1, starting anew for each direction.
  int row;
  // The COB-ID as the text form prints it, in hexadecimal however the file wrote it: decimal 291
  // appears as 0x123.
  const char* cob_id_text;
  // The same number for the JSON form, which prints it in decimal: 0x181 becomes 385.
  unsigned long cob_id;
  bool extended;
  // The length that takes effect, which is 8 where the file gives none.
  int dim;
  // Byte positions within the frame, first and last, both inclusive and counted from 1. A group
  // may span more than two bytes, as {1, 8} does.
  std::vector<std::pair<int, int>> swap_groups;
};

// Inputs come before outputs and rows ascend, because the test reads the printed lines in just
// this order.
const std::vector<Map_Case> kMapCases = {
    {"input", 1, "0x181", 0x181, false, 8, {{1, 2}}},
    // SWAP 0x03: bit 0x01 belongs to no byte; the group lies beyond Dim 4.
    {"input", 2, "0x18FF0001", 0x18FF0001, true, 4, {{7, 8}}},
    // Decimal COB-ID, no data bytes, two groups all the same.
    {"input", 3, "0x123", 291, false, 0, {{1, 2}, {3, 4}}},
    // No Dim attribute: the converter gets 8 bytes.
    {"input", 4, "0x7FF", 0x7FF, false, 8, {{1, 8}}},
    // Blanks around the type still make a 29-bit frame.
    {"input", 5, "0x1FFFFFFF", 0x1FFFFFFF, true, 2, {{2, 4}}},
    {"output", 1, "0x201", 0x201, false, 8, {}},
    {"output", 2, "0x18EF0010", 0x18EF0010, true, 2, {}},
};

struct Placed_Case {
  Map_Case frame;
  // Offsets in the direction's data area, counted from 0 and both inclusive. They stay empty for a
  // frame without data bytes.
  std::optional<int> first, last;
};

// Lays the frames of each direction end to end. Inputs of 8, 4, 0, 8 and 2 bytes give 0-7, 8-11,
// none, 12-19 and 20-21, so the length is 22; outputs of 8 and 2 give 0-7 and 8-9, so it is 10.
std::vector<Placed_Case> Place_By_Hand(int& input_length, int& output_length) {
  std::vector<Placed_Case> placed;
  input_length = 0;
  output_length = 0;
  for (const Map_Case& frame : kMapCases) {
    // A reference, so the addition below advances the caller's total for this direction and leaves
    // the other one alone.
    int& running = std::string(frame.direction) == "input" ? input_length : output_length;
    Placed_Case p{frame, std::nullopt, std::nullopt};
    // Without this test the frame of length 0 would get first 12 and last 11, a range that ends
    // before it starts.
    if (frame.dim > 0) {
      p.first = running;
      p.last = running + frame.dim - 1;
    }
    running += frame.dim;
    placed.push_back(p);
  }
  return placed;
}

// Splits at blanks of any number, so the comparisons don't depend on column widths. The heading
// "swap groups" therefore counts as two words.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST_F(Cli, MapPrintsEachFrameWhereTheConverterPutsIt) {
  int input_length = 0;
  int output_length = 0;
  const std::vector<Placed_Case> placed = Place_By_Hand(input_length, output_length);
  // Both lengths are also written out as numbers, so a mistake in Place_By_Hand shows up here and
  // not as a supposed fault of the program.
  ASSERT_EQ(input_length, 22);
  ASSERT_EQ(output_length, 10);

  const Run_Result text = Run({"map", (kFixtures / "map").string()});
  ASSERT_EQ(text.exit_code, 0) << text.err;
  std::istringstream lines(text.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(Words(line),
            (std::vector<std::string>{"direction", "row", "COB-ID", "type", "Dim", "first", "last", "swap", "groups"}));
  auto offset = [](const std::optional<int>& value) { return value ? std::to_string(*value) : std::string("-"); };
  for (const Placed_Case& p : placed) {
    ASSERT_TRUE(std::getline(lines, line));
    std::vector<std::string> expected = {p.frame.direction,
                                         std::to_string(p.frame.row),
                                         p.frame.cob_id_text,
                                         p.frame.extended ? "29-bit" : "11-bit",
                                         std::to_string(p.frame.dim),
                                         offset(p.first),
                                         offset(p.last)};
    // Each group is a word of its own, so the number of words varies: input row 3 ends with "1-2"
    // and "3-4".
    for (const auto& [first, last] : p.frame.swap_groups)
      expected.push_back(std::to_string(first) + "-" + std::to_string(last));
    if (p.frame.swap_groups.empty()) expected.push_back("-");
    EXPECT_EQ(Words(line), expected) << line;
  }
  std::getline(lines, line);
  EXPECT_EQ(line, "input length: " + std::to_string(input_length) + " bytes");
  std::getline(lines, line);
  EXPECT_EQ(line, "output length: " + std::to_string(output_length) + " bytes");
  // A failing getline means that nothing follows the two totals.
  EXPECT_FALSE(std::getline(lines, line));

  // Builds the expected JSON for one direction with the exact spacing and key order, since the
  // output is compared as text and not parsed.
  auto json_area = [&](const char* direction, int length) {
    std::string out = "{\"length\": " + std::to_string(length) + ", \"frames\": [";
    bool first_frame = true;
    for (const Placed_Case& p : placed) {
      if (std::string(p.frame.direction) != direction) continue;
      if (!first_frame) out += ", ";
      // A flag in place of the loop index, because frames of the other direction are skipped: the
      // first output is not the first element of placed.
      first_frame = false;
      auto json_offset = [](const std::optional<int>& value) {
        return value ? std::to_string(*value) : std::string("null");
      };
      out += "{\"row\": " + std::to_string(p.frame.row) + ", \"cob_id\": " + std::to_string(p.frame.cob_id) +
             ", \"extended\": " + (p.frame.extended ? "true" : "false") + ", \"dim\": " + std::to_string(p.frame.dim) +
             ", \"first\": " + json_offset(p.first) + ", \"last\": " + json_offset(p.last) + ", \"swap_groups\": [";
      for (std::size_t g = 0; g < p.frame.swap_groups.size(); ++g) {
        if (g > 0) out += ", ";
        out += "[" + std::to_string(p.frame.swap_groups[g].first) + ", " +
               std::to_string(p.frame.swap_groups[g].second) + "]";
      }
      out += "]}";
    }
    return out + "]}";
  };
  const Run_Result json = Run({"map", "--json", (kFixtures / "map").string()});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out, "{\"inputs\": " + json_area("input", input_length) +
                          ", \"outputs\": " + json_area("output", output_length) + "}\n");
}

TEST_F(Cli, MapOfMissingFilesIsEmptyAndBrokenFilesAreNamed) {
  // The folder exists but holds only the files Run captures output in. Absent frame lists count as
  // empty, not as an error.
  const Run_Result empty = Run({"map", work_.string(), "--json"});
  ASSERT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "{\"inputs\": {\"length\": 0, \"frames\": []}, \"outputs\": {\"length\": 0, \"frames\": []}}\n");

  // The text breaks off inside a tag, so the file exists but is not well-formed XML.
  std::ofstream(work_ / "CAN_Send_Frames.xml") << "<Transmit_Frames><row COBID=\"1\"";
  const Run_Result broken = Run({"map", work_.string()});
  EXPECT_EQ(broken.exit_code, 2);
  // An unreadable send list must suppress the whole map; no input half may be printed before the
  // failure is found.
  EXPECT_EQ(broken.out, "");
  EXPECT_NE(broken.err.find("CAN_Send_Frames.xml"), std::string::npos) << broken.err;

  // No folder, a folder that does not exist, and an option map does not take. Unlike a missing
  // frame list, a missing folder is an error.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"map"}, std::vector<std::string>{"map", (work_ / "missing").string()},
        std::vector<std::string>{"map", work_.string(), "-o", "x"}}) {
    const Run_Result r = Run(wrong);
    EXPECT_EQ(r.exit_code, 2) << wrong.back();
    EXPECT_NE(r.err.find("--help"), std::string::npos);
  }
}

TEST_F(Cli, TextsPrintsTheWholeTableOverlaid) {
  const Run_Result builtin = Run({"texts"});
  ASSERT_EQ(builtin.exit_code, 0);
  // One line for each index from 0 to 1999, which also means that no text brings a line break of
  // its own.
  EXPECT_EQ(std::count(builtin.out.begin(), builtin.out.end(), '\n'), 2000);
  EXPECT_EQ(builtin.out.rfind("0\tBegin\n1\tStep 1\n", 0), 0u);
  // Blanks at the end of a text are part of it and must not be trimmed; index 99 below consists of
  // a single blank.
  EXPECT_NE(builtin.out.find("\n9\tNone Configuration Opened \n"), std::string::npos);
  EXPECT_NE(builtin.out.find("\n99\t \n"), std::string::npos);

  const Run_Result german = Run({"texts", (kFixtures / "Deutsch.lng").string()});
  ASSERT_EQ(german.exit_code, 0);
  EXPECT_NE(german.out.find("\n15\tNeue Konfiguration\n"), std::string::npos);
  EXPECT_NE(german.out.find("\n306\t von \n"), std::string::npos);
  EXPECT_NE(german.out.find("\n318\t?\n"), std::string::npos);
  // The bytes are UTF-8: C3 BC is the u with two dots, E2 82 AC the euro sign.
  EXPECT_NE(german.out.find("\n104\tAbbrechen f\xC3\xBCr \xE2\x82\xAC\n"), std::string::npos);
  EXPECT_NE(german.out.find("\n1999\t \n"), std::string::npos);

  EXPECT_EQ(Run({"texts", (work_ / "none.lng").string()}).exit_code, 2);
}

// The shipped files must pass the translators' check; a file with faults
// names each one and exits 1.
TEST_F(Cli, CheckLanguageNamesEachFaultAndPassesTheShippedFiles) {
  // The literal is split because a hex escape takes in as many hex digits as follow; unsplit, the
  // "a" of "ais" would become part of \xA7.
  for (const char* name : {"English.lng", "Deutsch.lng", "Italiano.lng", "Fran\xC3\xA7" "ais.lng",
                           "Espa\xC3\xB1" "ol.lng"}) {
    const Run_Result shipped = Run({"check-language", (fs::path(LANGUAGE_FILES) / name).string()});
    EXPECT_EQ(shipped.exit_code, 0) << name << "\n" << shipped.out;
    EXPECT_EQ(shipped.out, "") << name;
  }

  const fs::path faulty = work_ / "faulty.lng";
  std::ofstream(faulty, std::ios::binary) << "STR0015 = Neu\nSTR0015 = Neu\nSTR12=x\n";
  const Run_Result r = Run({"check-language", faulty.string()});
  EXPECT_EQ(r.exit_code, 1);
  // Only the start is compared, because the list of untranslated texts goes on beyond STR0000.
  EXPECT_EQ(r.out.rfind("line 2, STR0015: set twice, first on line 1; this line wins\n"
                        "line 3, STR0001: missing blank before \"=\": the line sets index 1, not the index written\n"
                        "STR0000: not translated (English: \"Begin\")\n",
                        0),
            0u)
      << r.out;
  // An index that is set twice is a fault but still counts as translated.
  EXPECT_EQ(r.out.find("STR0015: not translated"), std::string::npos);

  EXPECT_EQ(Run({"check-language", (work_ / "none.lng").string()}).exit_code, 2);
  EXPECT_EQ(Run({"check-language", work_.string()}).exit_code, 2);
}

TEST_F(Cli, ArgumentsAndHelp) {
  const Run_Result help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word :
       {"image DIR -o FILE", "gsd DIR -o FILE", "map DIR [--json]", "check DIR [--strict]",
        "decode IMAGE -o FOLDER [--force]", "texts [LANGFILE]", "check-language LANGFILE",
        "dbc DIR -o FILE [--node NAME]", "import-dbc FILE -o FOLDER [--node NAME] [--force]", "Exit status"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // Calls that are refused for their arguments: missing or surplus ones, options without a value,
  // an unknown command and a missing folder. Each must exit with 2 and point to --help.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate"},
      {"image", (kFixtures / "valid").string()},
      {"image", "-o"},
      {"check", (kFixtures / "valid").string(), "extra"},
      {"check", (work_ / "missing").string()},
      {"texts", "a.lng", "b.lng"},
      {"check-language"},
      {"check-language", "a.lng", "b.lng"},
      {"decode", (kGeneratorData / "full_configuration_bank1.bin").string()},
      {"decode", "-o", (work_ / "out").string()},
      {"dbc", (kFixtures / "valid").string()},
      {"dbc", (kFixtures / "valid").string(), "-o", (work_ / "x.dbc").string(), "--node"},
      {"import-dbc", "-o", (work_ / "out").string()},
      {"import-dbc", "plant.dbc"},
  };
  for (const auto& args : wrong) {
    const Run_Result r = Run(args);
    // The first case has no arguments, so args[0] may be read only after the check for empty.
    EXPECT_EQ(r.exit_code, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(r.err.find("--help"), std::string::npos);
  }
}

}  // namespace
