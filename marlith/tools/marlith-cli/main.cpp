// marlith-cli: the configurator's image compiler, GSD generator, checks and
// text table without a window.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/regular_file.h"
#include "marlith/dbc/dbc_export.h"
#include "marlith/dbc/dbc_import.h"
#include "marlith/dbc/dbc_names.h"
#include "marlith/generators/bin_image.h"
#include "marlith/generators/bin_image_decoder.h"
#include "marlith/generators/gsd.h"
#include "marlith/generators/io_map.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/model/frame_lists.h"
#include "marlith/texts/language_check.h"
#include "marlith/texts/text_ids.h"
#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

namespace {

namespace fs = std::filesystem;

// Exit codes: 0 done, 1 a check found a fault, 2 nothing could be done.
constexpr int kExitOk = 0;
constexpr int kExitFault = 1;
constexpr int kExitError = 2;

// The raw string is printed as it stands, so its line breaks and indentation are the layout of the
// help. A closing parenthesis directly followed by a double quote inside the text would end the
// literal early. The options described here are parsed by hand in the Run functions, so a change
// to one needs a change to the other.
constexpr std::string_view kUsage =
    R"(Usage: marlith-cli COMMAND [ARGUMENTS]

Works on a configuration folder (the folder of one configuration inside the
workspace's PROJECTS folder, holding ParGen.xml, CAN_Rec_Frames.xml and
CAN_Send_Frames.xml) without opening a window.

Commands:
  image DIR -o FILE   Compile the 4096-byte configuration image of DIR into
                      FILE. Missing files and values take their defaults.
                      Without ParGen.xml that is the format's default image
                      (PROFIBUS address 0); stderr then says that an update
                      of DIR would be refused.
  decode IMAGE -o FOLDER [--force]
                      Turn a 4096-byte configuration image (bank1.bin, as read
                      from a converter) back into a configuration folder:
                      ParGen.xml, CAN_Rec_Frames.xml and CAN_Send_Frames.xml
                      as the editors write them, and a "bin" folder. Frames
                      are named after their CobID. The folder is created when
                      missing; one that holds a configuration is replaced
                      only with --force. A damaged image, or one the
                      configurator cannot make, is refused and nothing is
                      written. Values the editors would refuse to save are
                      named on stderr.
  gsd DIR -o FILE     Write the PROFIBUS GSD file of DIR to FILE, exactly as
                      named (no ".gsd" is added). ParGen.xml must exist.
  dbc DIR -o FILE [--node NAME]
                      Write the CAN frames of DIR as a CAN database (DBC
                      file) for CAN analysers: the converter is node NAME
                      (default Converter), each transmit frame a message it
                      sends (GenMsgCycleTime = Time when OnTimer is ticked),
                      each receive frame a message of another node
                      (Vector__XXX) that it receives. One 8-bit signal per
                      data byte, named after the PROFIBUS byte it lands in
                      (PB_IN_12, PB_OUT_3). Messages are named after their
                      Mnemonic when it is a valid DBC name, else RX_123 or
                      TX_18FF1234. Lists the checks refuse are refused.
  import-dbc FILE -o FOLDER [--node NAME] [--force]
                      Take the CAN frames of node NAME (default Converter)
                      from a CAN database (DBC file): the messages it sends
                      become transmit frames (OnTimer with Time = the
                      GenMsgCycleTime when the message has one, else
                      OnChange), those with a signal it receives become
                      receive frames (TimeOut 0); Mnemonic = the message's
                      name. Prints how many frames each list got and what
                      was left out: messages of other nodes (counted) and the
                      node's messages of more than 8 data bytes (named).
                      Writes CAN_Rec_Frames.xml and CAN_Send_Frames.xml of
                      FOLDER, made when missing; ParGen.xml is left alone.
                      Lists already there are replaced only with --force.
  map DIR [--json]    Print where each CAN frame's data bytes lie in the
                      PROFIBUS master's inputs (receive frames) and outputs
                      (transmit frames), as the converter will place them:
                      one line per frame (direction, row, COB-ID, type, Dim,
                      first and last PROFIBUS byte, swap groups as CAN byte
                      numbers), then both lengths. With --json one object:
                      {"inputs": {"length": N, "frames": [{"row", "cob_id",
                      "extended", "dim", "first", "last", "swap_groups"}]},
                      "outputs": {...}}; first and last are null for Dim 0.
  check DIR [--strict]
                      Run the confirm-time checks on the saved ParGen.xml,
                      CAN_Rec_Frames.xml and CAN_Send_Frames.xml of DIR. Prints
                      the first fault of each failing file, one line each, in
                      that order, with the built-in English texts; after each
                      frame list's fault, its warnings: two rows with the same
                      CobID and type, a SWAP group beyond the frame's
                      Dimension. Warnings count as faults only with --strict.
  texts [LANGFILE]    Print the 2000 built-in texts overlaid with LANGFILE
                      (a language file), one line each: INDEX<TAB>TEXT, UTF-8.
  check-language LANGFILE
                      Check a language file for translators. Prints one line
                      per fault, naming the line ("line N") or the text
                      ("STRnnnn"): lines that look like text lines but are not
                      read (bad index, missing blank or "=", no text), indices
                      outside 0..1999, indices set twice, unbalanced pilcrows,
                      placeholders (%d, %s, {0}, ...) that differ from the
                      English text, and texts in use the file leaves
                      untranslated. Texts set beyond those in use are fine.
  --help, -h          Show this help.

Exit status:
  0  done; for check: every file passed (warnings aside, unless --strict);
     for check-language: no fault
  1  check: at least one file has a fault (or, with --strict, a warning);
     check-language: at least one fault
  2  error: wrong arguments, DIR is not a folder, a file that is not
     well-formed XML (the message names the file and the parser's error),
     a list of more than 32 frames, a frame whose Dim is unusable for the
     GSD file, for dbc a list the checks refuse or a NAME that is no DBC
     name, for import-dbc a FILE that is not a CAN database (the message
     names the line and what was expected), a NAME the file does not name
     (the message lists its nodes), more than 30 frames for one list, or
     frame lists in FOLDER without --force, ParGen.xml missing for gsd, FILE cannot be written, or
     LANGFILE cannot be read; for decode: IMAGE refused (the message names
     it and says why), FOLDER holds a configuration and --force is missing,
     or FOLDER cannot be written.
     Nothing is written then.

Files are replaced atomically: an existing FILE stays intact on failure.
decode replaces FOLDER as a whole: on failure it keeps its old files, or is
not created.
)";

// For mistakes in the command line itself: it adds the pointer to the help. `Fail` serves errors
// met while doing the work and prints the message alone. Both give the same exit code, so a caller
// can return either directly.
int Usage_Error(const std::string& message) {
  std::cerr << "marlith-cli: " << message << "\nTry 'marlith-cli --help'.\n";
  return kExitError;
}

int Fail(const std::string& message) {
  std::cerr << message << "\n";
  return kExitError;
}

// Messages here use the built-in texts whatever language the configurator is set to, which keeps
// the output the same for scripts.
marlith::Text_Table English_Texts() {
  marlith::Text_Table texts;
  texts.Load_Default_Texts();
  return texts;
}

// Removes `flag` from the arguments; whether it was there.
bool Take_Flag(std::vector<std::string>& args, std::string_view flag) {
  const auto found = std::find(args.begin(), args.end(), flag);
  if (found == args.end()) return false;
  // Only the first occurrence goes. A repeated flag stays in the list, where `Parse_Dir_Output`
  // takes it for a positional argument.
  args.erase(found);
  return true;
}

// Removes `option` and the value after it from the arguments; the value,
// `fallback` when the option is not there, nullopt (with `problem` set)
// when it has no value.
std::optional<std::string> Take_Option(std::vector<std::string>& args, std::string_view option,
                                       std::string_view fallback, std::string& problem) {
  const auto found = std::find(args.begin(), args.end(), option);
  // A missing option is no problem: `problem` stays untouched and the caller gets a usable value.
  if (found == args.end()) return std::string(fallback);
  if (found + 1 == args.end()) {
    problem = "'" + std::string(option) + "' needs a value";
    return std::nullopt;
  }
  // Copied before the erase, which invalidates `found` and shifts the later arguments down.
  std::string value = *(found + 1);
  // Option and value leave together; a value left behind would be read as DIR or as an unexpected
  // argument.
  args.erase(found, found + 2);
  return value;
}

// DIR (or IMAGE) and "-o FILE" in any order after the command.
struct Dir_And_Output {
  // Despite its name this is the input file for `decode` and `import-dbc`, which parse with
  // `need_folder` off.
  fs::path dir;
  std::optional<fs::path> output;
};

// Walks the arguments once, then checks what was gathered. It knows no option but the output one,
// so callers must first remove their own with `Take_Flag` or `Take_Option`. `need_output` works
// both ways: when true the output is required, when false giving one is an error. On nullopt
// `problem` holds the text for `Usage_Error`. `input_name` only fills the message about a missing
// input.
std::optional<Dir_And_Output> Parse_Dir_Output(const std::vector<std::string>& args, bool need_output,
                                               std::string& problem, bool need_folder = true,
                                               std::string_view input_name = "configuration folder DIR") {
  Dir_And_Output parsed;
  bool have_dir = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "--output") {
      if (i + 1 >= args.size()) {
        problem = "'" + args[i] + "' needs a file name";
        return std::nullopt;
      }
      if (parsed.output) {
        problem = "only one output file";
        return std::nullopt;
      }
      // An empty name, as a quoted but unset shell variable gives, is caught here, before any work
      // is done.
      if (args[i + 1].empty()) {
        problem = "'" + args[i] + "' needs a file name, not an empty one";
        return std::nullopt;
      }
      // The increment steps over the file name, so the loop does not see it again as a positional
      // argument. With "-o out.bin DIR", index 0 takes index 1 as well and the next round reads
      // DIR.
      parsed.output = args[++i];
    } else if (!have_dir) {
      parsed.dir = args[i];
      // A separate flag rather than a test for an empty path: an empty argument also counts as the
      // input given.
      have_dir = true;
    } else {
      problem = "unexpected argument '" + args[i] + "'";
      return std::nullopt;
    }
  }
  if (!have_dir) {
    problem = "missing " + std::string(input_name);
    return std::nullopt;
  }
  if (need_output && !parsed.output) {
    problem = "missing '-o FILE'";
    return std::nullopt;
  }
  if (!need_output && parsed.output) {
    problem = "this command writes no file";
    return std::nullopt;
  }
  std::error_code ec;
  // The overload with an error code does not throw; a path that cannot be examined counts as no
  // folder.
  if (need_folder && !fs::is_directory(parsed.dir, ec)) {
    problem = "\"" + parsed.dir.string() + "\" is not a folder";
    return std::nullopt;
  }
  return parsed;
}

// Compiles the whole image in memory before the output is touched, so a configuration that does
// not compile leaves an existing file as it was.
int Run_Image(const std::vector<std::string>& args) {
  std::string problem;
  const auto parsed = Parse_Dir_Output(args, true, problem);
  if (!parsed) return Usage_Error(problem);
  const marlith::Configuration_Files files = marlith::Configuration_Files_In(parsed->dir);
  const auto image = marlith::Compile_Bin(files.pargen, files.receive, files.transmit);
  if (!image.ok()) return Fail(image.error().message);
  // A view into `image`, not a copy: `image` has to stay alive until the write is over.
  const std::string_view bytes(reinterpret_cast<const char*>(image->data()), image->size());
  if (auto written = common::Write_File_Atomically(*parsed->output, bytes); !written.ok()) {
    return Fail(written.error().message);
  }
  // The image is written all the same: scripts and checks build the
  // format's default image this way.
  if (const auto refused = marlith::Update_Refusal_Line(files.pargen, English_Texts())) std::cerr << *refused << "\n";
  // The refusal line is a notice only and does not change the exit code.
  return kExitOk;
}

int Run_Gsd(const std::vector<std::string>& args) {
  std::string problem;
  const auto parsed = Parse_Dir_Output(args, true, problem);
  if (!parsed) return Usage_Error(problem);
  const marlith::Configuration_Files files = marlith::Configuration_Files_In(parsed->dir);
  marlith::GSD_Layout layout;
  // The result has three outcomes: an error with its own message, an ok result holding false when
  // the communication parameters must be set first, and true when `layout` is filled. Testing
  // `ok()` alone would go on to write a GSD file in the second case.
  const auto loaded = marlith::Load_GSD_Modules(files.pargen, files.receive, files.transmit, layout);
  if (!loaded.ok()) return Fail(loaded.error().message);
  if (!loaded.value()) return Fail(English_Texts()[marlith::text::kGsdNeedsParameters]);
  if (auto written = marlith::Write_GSD(*parsed->output, layout); !written.ok()) return Fail(written.error().message);
  return kExitOk;
}

// Takes its arguments by value because `Take_Option` removes "--node" and its value from the list.
// The same holds for the other commands that take options out.
int Run_Dbc(std::vector<std::string> args) {
  std::string problem;
  // Must come before `Parse_Dir_Output`, which would take "--node" for the folder.
  const auto node = Take_Option(args, "--node", marlith::kDefaultDbcNode, problem);
  if (!node) return Usage_Error(problem);
  const auto parsed = Parse_Dir_Output(args, true, problem);
  if (!parsed) return Usage_Error(problem);
  const marlith::Configuration_Files files = marlith::Configuration_Files_In(parsed->dir);
  if (auto written = marlith::Write_Dbc(*parsed->output, files.receive, files.transmit, *node, English_Texts());
      !written.ok()) {
    return Fail(written.error().message);
  }
  return kExitOk;
}

// Reads the database, picks the node's frames, then writes the lists. Each step returns on
// failure, so the output folder is not touched until the first two have succeeded.
int Run_Import_Dbc(std::vector<std::string> args) {
  const bool force = Take_Flag(args, "--force");
  std::string problem;
  const auto node = Take_Option(args, "--node", marlith::kDefaultDbcNode, problem);
  if (!node) return Usage_Error(problem);
  // The input is a file here, so the folder test is turned off; a wrong path is left for the
  // reader to report.
  const auto parsed = Parse_Dir_Output(args, true, problem, false, "CAN database FILE");
  if (!parsed) return Usage_Error(problem);
  const auto database = marlith::Read_Dbc_File(parsed->dir);
  if (!database) return Fail(database.error().message);
  const auto imported = marlith::Import_Dbc(*database, *node, parsed->dir.string());
  if (!imported) return Fail(imported.error().message);
  // `force` is handed on rather than tested here: whether existing lists may be replaced is
  // settled in the call that writes them.
  if (auto written = marlith::Write_Imported_Lists(*parsed->output, *imported, force); !written) {
    return Fail(written.error().message);
  }
  std::cout << marlith::Import_Summary(*imported);
  std::cout.flush();
  return std::cout ? kExitOk : kExitError;
}

int Run_Map(std::vector<std::string> args) {
  const bool json = Take_Flag(args, "--json");
  std::string problem;
  // No output is allowed: the map goes to standard output, and "-o" is refused as a usage error.
  const auto parsed = Parse_Dir_Output(args, false, problem);
  if (!parsed) return Usage_Error(problem);
  const marlith::Configuration_Files files = marlith::Configuration_Files_In(parsed->dir);
  const auto map = marlith::Build_IO_Map(files.receive, files.transmit);
  if (!map.ok()) return Fail(map.error().message);
  std::cout << (json ? marlith::IO_Map_Json(*map) : marlith::IO_Map_Text(*map));
  // Flushing brings a failed write, such as a full disk behind a redirection, into the stream's
  // state before it is tested. Without it the command could return 0 for output that never
  // arrived.
  std::cout.flush();
  return std::cout ? kExitOk : kExitError;
}

// What the checks found in a configuration folder.
struct Check_Findings {
  // The three are kept apart because `Run_Check` weighs them differently: a fault fails the check,
  // a warning does so only with "--strict", and `error`, set when a file cannot be read, outranks
  // both.
  bool fault = false;
  bool warning = false;
  bool error = false;
};

// The confirm-time checks and the frame lists' warnings of the saved files:
// per file its first fault, then its warnings, one line each on `out`,
// prefixed by `prefix`. A file that cannot be read goes to stderr.
Check_Findings Check_Folder(const fs::path& dir, const marlith::Text_Table& texts, std::ostream& out,
                            std::string_view prefix) {
  const marlith::Configuration_Files files = marlith::Configuration_Files_In(dir);
  Check_Findings found;
  // The three lambdas write to `found` by reference, so each file's outcome adds to the same
  // record. No fault means no line.
  auto report = [&](const std::optional<std::string>& first_fault) {
    if (!first_fault) return;
    out << prefix << *first_fault << "\n";
    found.fault = true;
  };
  auto warn = [&](const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) out << prefix << warning << "\n";
    // The earlier value is kept in the test; otherwise a transmit list without warnings would wipe
    // out those of the receive list.
    found.warning = found.warning || !warnings.empty();
  };
  // Records the error without leaving the function, so one damaged file does not keep the others
  // from being checked.
  auto cannot_read = [&](const common::Error& error) {
    std::cerr << error.message << "\n";
    found.error = true;
  };

  // The order of these three blocks is the order of the printed lines, which the help text
  // promises.
  if (const auto params = marlith::Read_Communication_Parameters(files.pargen); params.ok()) {
    report(marlith::Controllo_Dati(*params, texts));
  } else {
    cannot_read(params.error());
  }
  if (const auto list = marlith::Read_Receive_Frames(files.receive); list.ok()) {
    // Warnings are looked for even when the list has a fault, so both can appear for one file, the
    // fault first.
    report(marlith::Controllo_dati(list->rows, texts));
    warn(marlith::Frame_List_Warnings(list->rows, texts));
  } else {
    cannot_read(list.error());
  }
  if (const auto list = marlith::Read_Transmit_Frames(files.transmit); list.ok()) {
    report(marlith::Controllo_dati(list->rows, texts));
    warn(marlith::Frame_List_Warnings(list->rows, texts));
  } else {
    cannot_read(list.error());
  }
  out.flush();
  return found;
}

int Run_Check(std::vector<std::string> args) {
  const bool strict = Take_Flag(args, "--strict");
  std::string problem;
  const auto parsed = Parse_Dir_Output(args, false, problem);
  if (!parsed) return Usage_Error(problem);
  // The empty prefix leaves the lines bare; `Run_Decode` uses the same function with "note: " and
  // standard error.
  const Check_Findings found = Check_Folder(parsed->dir, English_Texts(), std::cout, "");
  // Comes before the fault test: with an unreadable ParGen.xml and a fault in a frame list the
  // result is 2, not 1, since the check was not complete.
  if (found.error) return kExitError;
  // The condition as a whole picks the code, as `||` binds tighter than `?:`. With warnings only,
  // the result is 0 without "--strict" and 1 with it.
  return found.fault || (strict && found.warning) ? kExitFault : kExitOk;
}

int Run_Decode(std::vector<std::string> args) {
  const bool force = Take_Flag(args, "--force");
  std::string problem;
  const auto parsed = Parse_Dir_Output(args, true, problem, false, "configuration image IMAGE");
  if (!parsed) return Usage_Error(problem);
  const marlith::Text_Table texts = English_Texts();
  // The image is decoded in full before the folder is looked at, so a refused image changes
  // nothing on disk, even with "--force".
  const auto decoded = marlith::Decode_Bin_File(parsed->dir, texts);
  if (!decoded) return Fail(decoded.error().message);
  // Always set here, because the parse above required an output. The reference points into
  // `parsed`, which lives to the end of the function.
  const fs::path& folder = *parsed->output;
  // A folder that exists but holds no configuration needs no "--force".
  if (!force && marlith::Holds_Configuration(folder)) {
    return Fail("\"" + folder.string() + "\" already holds a configuration; --force replaces it");
  }
  if (const common::Status written = marlith::Write_Configuration_Folder(folder, *decoded); !written) {
    return Fail(written.error().message);
  }
  // What the image holds is written as it is; what the editors would not
  // save (an image built without ParGen.xml has PROFIBUS address 0) is named.
  static_cast<void>(Check_Folder(folder, texts, std::cerr, "note: "));
  // What the check found is dropped on purpose: its notes inform the user, while the decoding
  // itself has succeeded.
  return kExitOk;
}

// A language file's bytes; the error names the file and says why it cannot
// be read.
common::Result<std::string> Read_Language_Bytes(const std::string& name) {
  // Language files are a few hundred lines; anything this large is no
  // language file.
  constexpr std::uintmax_t kMaxLanguageBytes = 16u << 20;
  common::Result<common::Regular_File> read = common::Read_Regular_File(name, kMaxLanguageBytes);
  if (!read) return read.error();
  // The limit, 16 x 1048576 = 16777216 bytes, is itself still accepted; one byte more is refused.
  // The size is tested before the bytes are handed on, so an oversized file is never parsed.
  if (read->size > kMaxLanguageBytes) {
    return common::Error{name + " holds " + std::to_string(read->size) + " bytes, too many for a language file"};
  }
  // Moved out of the local result, which spares a copy of the file's contents.
  return std::move(read->bytes);
}

int Run_Texts(const std::vector<std::string>& args) {
  if (args.size() > 1) return Usage_Error("texts takes at most one language file");
  marlith::Text_Table texts;
  // The defaults have to come first: loading them refills the whole table and would erase the
  // overlay of a language file.
  texts.Load_Default_Texts();
  if (!args.empty()) {
    const common::Result<std::string> bytes = Read_Language_Bytes(args[0]);
    if (!bytes) return Fail(bytes.error().message);
    // Overlays only the texts the file sets; the others print in English.
    texts.Load_Language_Bytes(*bytes);
  }
  std::string out;
  // Goes through every index, used or not. One without a text prints as its number, a tab and a
  // single blank, so entries are never skipped.
  for (int i = 0; i < marlith::kTextCount; ++i) {
    out += std::to_string(i);
    out += '\t';
    out += texts[i];
    out += '\n';
  }
  std::cout << out;
  std::cout.flush();
  return std::cout ? kExitOk : kExitError;
}

int Run_Check_Language(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage_Error("check-language takes one language file");
  const common::Result<std::string> bytes = Read_Language_Bytes(args[0]);
  if (!bytes) return Fail(bytes.error().message);
  // The checker gets the raw bytes, not decoded text or a loaded table, because it reports on the
  // file's lines as they were written.
  const std::vector<marlith::Language_Finding> findings = marlith::Check_Language_File(*bytes);
  std::string out;
  for (const marlith::Language_Finding& finding : findings) out += marlith::Format_Finding(finding) + "\n";
  std::cout << out;
  std::cout.flush();
  // Tested before the verdict: if the findings could not be printed in full, the result is 2 and
  // no summary appears, so a cut-off list is not taken for the whole.
  if (!std::cout) return kExitError;
  // The summary goes to standard error, leaving only the findings on standard output for a script
  // to read.
  std::cerr << args[0] << ": " << (findings.empty() ? "no faults" : std::to_string(findings.size()) + " fault(s)")
            << "\n";
  return findings.empty() ? kExitOk : kExitFault;
}

}  // namespace

// Splits off the command and hands the rest to its function, whose return value becomes the exit
// code. Nothing else is parsed here, so each command decides by itself which options it knows.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage_Error("missing command");
  // A copy, not a reference: the erase below shifts the arguments down, and a reference to the
  // first would then name the one after the command.
  const std::string command = args.front();
  args.erase(args.begin());
  // Help goes to standard output with code 0, and arguments after it are ignored. Calling with no
  // command at all is an error instead.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "image") return Run_Image(args);
  if (command == "gsd") return Run_Gsd(args);
  if (command == "map") return Run_Map(args);
  if (command == "dbc") return Run_Dbc(args);
  if (command == "import-dbc") return Run_Import_Dbc(args);
  if (command == "check") return Run_Check(args);
  if (command == "decode") return Run_Decode(args);
  if (command == "texts") return Run_Texts(args);
  if (command == "check-language") return Run_Check_Language(args);
  // Reached only when no name matched. Commands are compared whole and case-sensitively, so
  // "Image" or "img" ends here.
  return Usage_Error("unknown command '" + command + "'");
}
