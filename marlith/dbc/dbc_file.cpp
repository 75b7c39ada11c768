/*
 * Reads a DBC file into a Dbc_Database: nodes, messages with their signals, message comments,
 * further senders and cycle times. Lexer cuts the text into tokens, and Parser handles one
 * statement after another with a single token of lookahead. Statements that do not matter here are
 * skipped, but an unknown keyword or a syntax error ends the reading with the line and what was
 * expected there. Comments, senders and attributes are attached by looking up a message already
 * read, so they take effect only after its BO_ line.
 */
#include "marlith/dbc/dbc_file.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/regular_file.h"

namespace marlith {

namespace {

// Large databases of whole vehicles run to a few megabytes.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
// Marks a 29-bit identifier in the file. Message() strips it into the `extended` flag and
// Find_Message() puts it back to compare.
constexpr std::uint32_t kExtendedMark = 0x80000000u;
constexpr std::uint32_t kMaxIdentifier29 = 0x1FFFFFFFu;
constexpr std::uint32_t kMaxIdentifier11 = 0x7FFu;
// The identifier of the pseudo-message VECTOR__INDEPENDENT_SIG_MSG.
constexpr std::uint32_t kIndependentSignals = 0xC0000000u;
constexpr std::string_view kCycleTime = "GenMsgCycleTime";

enum class Kind { Name, Number, Text, Punct, End };

// One piece of the text. `starts_line` is what separates statements that have no closing ";": it
// is set at column one, so "BO_" at the margin has it and an indented " SG_" does not.
struct Token {
  Kind kind = Kind::End;
  std::string text;  // a Text token holds the string without quotes and escapes
  int line = 0;
  bool starts_line = false;  // the first token of its line, at its first column
};

// Plain ASCII ranges, so the answer depends neither on the locale nor on the sign of char.
bool Name_Start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Cuts the text into tokens on demand, dropping blanks and "//" comments and counting lines from
// 1. It holds a view, so the text must outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {
    // A byte-order mark some editors put in front.
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    // The line begins after the mark; otherwise the first keyword would not count as standing at
    // column one.
    line_begin_ = at_;
  }

  // The next token; a string that does not end is an error token.
  std::optional<Token> Next(std::string& problem) {
    bool column_one = at_ == line_begin_;
    // line_start_ is true just for the first token of the file, which has no line break before it.
    // Later tokens become first of their line by passing one in the loop.
    bool first = line_start_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
        line_begin_ = at_;
        first = true;
        column_one = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
        column_one = false;
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
        // A comment line some tools write.
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
    line_start_ = false;
    Token token;
    token.line = line_;
    token.starts_line = first && column_one;
    // At the end of the text the token keeps its default kind, End, and a further call gives End
    // again.
    if (at_ >= text_.size()) return token;
    const char c = text_[at_];
    if (c == '"') {
      token.kind = Kind::Text;
      ++at_;
      // A text may run over several lines. line_ is counted on so that later tokens have the right
      // line, while this token keeps the line it started on.
      while (true) {
        if (at_ >= text_.size()) {
          problem = "a closing '\"' for the text that starts on line " + std::to_string(token.line);
          return std::nullopt;
        }
        const char d = text_[at_++];
        if (d == '"') break;
        if (d == '\n') ++line_;
        // The character after a backslash is taken as it stands, so a\"b gives a"b and the escaped
        // quote does not end the text.
        if (d == '\\' && at_ < text_.size()) {
          const char escaped = text_[at_++];
          if (escaped == '\n') ++line_;
          token.text += escaped;
        } else {
          token.text += d;
        }
      }
    } else if (Name_Start(c)) {
      token.kind = Kind::Name;
      const std::size_t start = at_;
      while (at_ < text_.size() && (Name_Start(text_[at_]) || Digit(text_[at_]))) ++at_;
      token.text = text_.substr(start, at_ - start);
    } else if (Digit(c) || ((c == '-' || c == '+' || c == '.') && at_ + 1 < text_.size() &&
                            (Digit(text_[at_ + 1]) || text_[at_ + 1] == '.'))) {
      // A sign belongs to a number only when a digit or a point follows directly. In "8@1+ (1,0)"
      // the "+" is therefore a Punct token, as Signal() needs it, while "-40" is one number.
      token.kind = Kind::Number;
      const std::size_t start = at_;
      if (c == '-' || c == '+') ++at_;
      while (at_ < text_.size() && (Digit(text_[at_]) || text_[at_] == '.')) ++at_;
      if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
        std::size_t exponent = at_ + 1;
        if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) ++exponent;
        // Without a digit after it, the "e" is left for the next token: "1e" gives the number 1
        // and the name e.
        if (exponent < text_.size() && Digit(text_[exponent])) {
          at_ = exponent;
          while (at_ < text_.size() && Digit(text_[at_])) ++at_;
        }
      }
      token.text = text_.substr(start, at_ - start);
    } else {
      token.kind = Kind::Punct;
      // Anything else is a token of one character, including a byte outside ASCII, and it is the
      // parser that refuses it where it does not fit.
      token.text = std::string(1, c);
      ++at_;
    }
    return token;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_begin_ = 0;
  int line_ = 1;
  bool line_start_ = true;
};

// The file's statements. Those read here have their own syntax; the others
// are skipped up to their ";", or up to the next statement that starts a
// line when they have none.
constexpr std::array<std::string_view, 36> kStatements = {"CAT_DEF_",
                                                          "CAT_",
                                                          "FILTER",
                                                          "NS_DESC_",
                                                          "EV_DATA_",
                                                          "ENVVAR_",
                                                          "VERSION",
                                                          "NS_",
                                                          "BS_",
                                                          "BU_",
                                                          "BO_",
                                                          "SG_",
                                                          "CM_",
                                                          "BA_DEF_",
                                                          "BA_DEF_DEF_",
                                                          "BA_",
                                                          "VAL_",
                                                          "VAL_TABLE_",
                                                          "BO_TX_BU_",
                                                          "EV_",
                                                          "ENVVAR_DATA_",
                                                          "SGTYPE_",
                                                          "SGTYPE_VAL_",
                                                          "BA_DEF_SGTYPE_",
                                                          "BA_SGTYPE_",
                                                          "SIG_TYPE_REF_",
                                                          "SIG_GROUP_",
                                                          "SIG_VALTYPE_",
                                                          "SIGTYPE_VALTYPE_",
                                                          "BA_DEF_REL_",
                                                          "BA_REL_",
                                                          "BA_DEF_DEF_REL_",
                                                          "BU_SG_REL_",
                                                          "BU_EV_REL_",
                                                          "BU_BO_REL_",
                                                          "SG_MUL_VAL_"};

bool Is_Statement(const Token& token) {
  return token.kind == Kind::Name && std::find(kStatements.begin(), kStatements.end(), token.text) != kStatements.end();
}

std::string Shown(const Token& token) {
  switch (token.kind) {
    case Kind::End:
      return "the end of the file";
    case Kind::Text:
      return "a text";
    default:
      return "'" + token.text + "'";
  }
}

// Recursive-descent parser for one run. token_ is the next token not yet used. The methods that
// return bool give false after setting problem_ and problem_line_, and callers pass that straight
// up to Run(), which makes the error of it; a partly filled database is never returned.
class Parser {
 public:
  Parser(std::string_view text, std::string_view file_name) : lexer_(text), file_name_(file_name) {}

  common::Result<Dbc_Database> Run() {
    if (!Advance()) return Failure();
    while (token_.kind != Kind::End) {
      if (!Statement()) return Failure();
    }
    return std::move(database_);
  }

 private:
  common::Error Failure() const {
    return common::Error{"\"" + std::string(file_name_) + "\", line " + std::to_string(problem_line_) + ": expected " +
                         problem_};
  }

  bool Fail(const std::string& expected) { return Fail_At(token_, expected); }

  // Takes the token at fault, for checks made when token_ has already moved past it, as with a
  // message length out of range.
  bool Fail_At(const Token& token, const std::string& expected) {
    problem_ = expected + ", found " + Shown(token);
    problem_line_ = token.line;
    return false;
  }

  bool Advance() {
    std::string problem;
    auto next = lexer_.Next(problem);
    if (!next) {
      problem_ = problem;
      // token_ is still the token before the unfinished text, so its line is reported here; the
      // wording itself names the line where the text starts.
      problem_line_ = token_.line;
      return false;
    }
    token_ = std::move(*next);
    return true;
  }

  bool Is(std::string_view punct) const { return token_.kind == Kind::Punct && token_.text == punct; }

  bool Expect_Punct(std::string_view punct) {
    if (!Is(punct)) return Fail("'" + std::string(punct) + "'");
    return Advance();
  }

  bool Take(Kind kind, std::string& out, const std::string& expected) {
    if (token_.kind != kind) return Fail(expected);
    // The text is copied first because Advance() replaces token_.
    out = token_.text;
    return Advance();
  }

  template <typename Integer>
  bool Take_Integer(Integer& out, const std::string& expected) {
    if (token_.kind != Kind::Number) return Fail(expected);
    const char* first = token_.text.data();
    const char* last = first + token_.text.size();
    // from_chars accepts no leading "+". The whole token must be used up and fit the type: "8.0",
    // "1e3" and, for an identifier, "-1" or 4294967296 are refused.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, out);
    if (error != std::errc() || end != last) return Fail(expected);
    return Advance();
  }

  // True while token_ still belongs to a statement begun on `line`. The line number is needed
  // because SG_ lines are usually indented: by starts_line alone, the next "SG_" would be read as
  // a receiver.
  bool Same_Line(int line) const { return token_.kind != Kind::End && token_.line == line && !token_.starts_line; }

  // Skips to the end of the statement: past its ";", or up to the next
  // statement that starts a line.
  bool Skip_Statement() {
    while (token_.kind != Kind::End) {
      if (Is(";")) return Advance();
      // Keeps a statement without ";" from swallowing the next one. A keyword further right does
      // not stop the skipping, nor does a ";" inside quotes, which is part of a Text token.
      if (token_.starts_line && Is_Statement(token_)) return true;
      if (!Advance()) return false;
    }
    return true;
  }

  bool End_Statement() {
    if (!Is(";")) return Fail("';'");
    return Advance();
  }

  // Reads one statement. The keyword and its line are saved before moving on, so the methods
  // called from here start at the token after the keyword.
  bool Statement() {
    if (token_.kind != Kind::Name) return Fail("a keyword");
    const std::string keyword = token_.text;
    const int line = token_.line;
    if (!Advance()) return false;
    if (keyword == "VERSION") {
      std::string version;
      return Take(Kind::Text, version, "the version text");
    }
    // The symbols listed under NS_ are spelled like statements (CM_, BA_), so nothing but their
    // indentation keeps them from being taken for one.
    if (keyword == "NS_" || keyword == "BS_") {
      if (!Expect_Punct(":")) return false;
      // The symbol list goes on over indented lines; the bit timing stays on
      // its line.
      while (token_.kind != Kind::End && !token_.starts_line && (keyword == "NS_" || token_.line == line)) {
        if (!Advance()) return false;
      }
      return true;
    }
    if (keyword == "BU_") return Nodes();
    if (keyword == "BO_") return Message(line);
    if (keyword == "SG_") return Signal(line);
    if (keyword == "CM_") return Comment();
    if (keyword == "BA_DEF_DEF_") return Attribute_Default();
    if (keyword == "BA_") return Attribute();
    if (keyword == "BO_TX_BU_") return More_Transmitters();
    if (keyword == "BA_DEF_") {
      // The kind of object is optional; without it the attribute belongs to the whole network. The
      // name must be there, the type and range after it are skipped.
      if (token_.kind == Kind::Name &&
          (token_.text == "BU_" || token_.text == "BO_" || token_.text == "SG_" || token_.text == "EV_")) {
        if (!Advance()) return false;
      }
      std::string name;
      if (!Take(Kind::Text, name, "the attribute's name in quotes")) return false;
      return Skip_Statement();
    }
    // VAL_, VAL_TABLE_ and the others: their contents matter nothing here.
    if (std::find(kStatements.begin(), kStatements.end(), keyword) == kStatements.end()) {
      // token_ is already past the keyword, so the message is put together here. Refusing unknown
      // words instead of skipping them keeps a file of another format from passing as an empty
      // database.
      problem_ = "a keyword such as BO_, SG_ or CM_, found '" + keyword + "'";
      problem_line_ = line;
      return false;
    }
    return Skip_Statement();
  }

  bool Nodes() {
    if (!Expect_Punct(":")) return false;
    // BU_ has no ";", so the list ends at a keyword at column one. Names on indented lines below
    // still belong to it.
    while (token_.kind == Kind::Name && !token_.starts_line) {
      database_.nodes.push_back(token_.text);
      if (!Advance()) return false;
    }
    return true;
  }

  // Reads a BO_ line and makes its message the current one, to which the SG_ lines that follow are
  // added.
  bool Message(int line) {
    Dbc_Message message;
    message.line = line;
    std::uint32_t identifier = 0;
    if (!Take_Integer(identifier, "the message's identifier")) return false;
    if (!Take(Kind::Name, message.name, "the message's name")) return false;
    if (!Expect_Punct(":")) return false;
    // Kept for the range check, since Take_Integer moves past the number.
    const Token size = token_;
    if (!Take_Integer(message.size, "the message's length in bytes")) return false;
    // 64 bytes is the most a CAN FD frame carries; classic CAN ends at 8.
    if (message.size < 0 || message.size > 64) return Fail_At(size, "a length of 0 to 64 bytes");
    if (!Take(Kind::Name, message.transmitter, "the name of the node that sends the message")) return false;
    // 2147483939 is 0x80000123: extended, with the identifier 0x123. Without the mark, 291 is the
    // 11-bit 0x123.
    message.extended = (identifier & kExtendedMark) != 0;
    message.identifier = identifier & ~kExtendedMark;
    // Signals of no message gather under this pseudo-message.
    current_.reset();
    // Must come before the range check: without the mark this identifier is 0x40000000, more than
    // 29 bits, and the whole file would be refused. current_ stays empty, so the signals below are
    // read and dropped.
    if (identifier == kIndependentSignals) return true;
    if (message.identifier > (message.extended ? kMaxIdentifier29 : kMaxIdentifier11)) {
      problem_ = "an identifier of 0 to " + std::string(message.extended ? "0x1FFFFFFF (29-bit)" : "0x7FF (11-bit)") +
                 ", found " + std::to_string(identifier);
      problem_line_ = line;
      return false;
    }
    database_.messages.push_back(std::move(message));
    // An index stays right when a later push_back moves the messages in memory.
    current_ = database_.messages.size() - 1;
    return true;
  }

  // Reads an SG_ line. "SG_ Speed : 8|16@1+ (0.1,0) [0|250] "km/h" Dash" gives start bit 8, 16
  // bits, little-endian and the receiver Dash. Sign, factor, offset, range and unit must be well
  // formed but are not stored.
  bool Signal(int line) {
    Dbc_Signal signal;
    if (!Take(Kind::Name, signal.name, "the signal's name")) return false;
    // A second name before the colon is the multiplexing mark, such as M for the switch or m0 for
    // a signal present at switch value 0.
    if (token_.kind == Kind::Name) {
      signal.multiplex = token_.text;
      if (!Advance()) return false;
    }
    if (!Expect_Punct(":")) return false;
    if (!Take_Integer(signal.start_bit, "the signal's start bit")) return false;
    if (!Expect_Punct("|")) return false;
    if (!Take_Integer(signal.size, "the signal's length in bits")) return false;
    if (!Expect_Punct("@")) return false;
    int order = 0;
    const Token order_token = token_;
    if (!Take_Integer(order, "0 or 1 for the byte order")) return false;
    if (order != 0 && order != 1) return Fail_At(order_token, "0 or 1 for the byte order");
    // In a DBC file 1 means Intel byte order, least significant byte first, and 0 Motorola.
    signal.little_endian = order == 1;
    if (!Is("+") && !Is("-")) return Fail("'+' or '-'");
    if (!Advance()) return false;
    std::string number;
    // The chain stops at the first part that fails, so the error names that part. `number` is
    // overwritten each time because the values are not used.
    if (!Expect_Punct("(") || !Take(Kind::Number, number, "the signal's factor") || !Expect_Punct(",") ||
        !Take(Kind::Number, number, "the signal's offset") || !Expect_Punct(")")) {
      return false;
    }
    if (!Expect_Punct("[") || !Take(Kind::Number, number, "the signal's minimum") || !Expect_Punct("|") ||
        !Take(Kind::Number, number, "the signal's maximum") || !Expect_Punct("]")) {
      return false;
    }
    std::string unit;
    if (!Take(Kind::Text, unit, "the signal's unit in quotes")) return false;
    // Receivers: names separated by commas, to the end of the line.
    while (Same_Line(line)) {
      // Commas merely separate: "A,B" and "A B" give the same two receivers.
      if (Is(",")) {
        if (!Advance()) return false;
        continue;
      }
      if (token_.kind != Kind::Name) return Fail("the name of a node that receives the signal");
      signal.receivers.push_back(token_.text);
      if (!Advance()) return false;
    }
    // An SG_ line before the first message or under the pseudo-message has been checked for syntax
    // but belongs nowhere.
    if (current_) database_.messages[*current_].signal_list.push_back(std::move(signal));
    return true;
  }

  // Looks a message up by the identifier as the file writes it, mark included, so an 11-bit 0x123
  // and a 29-bit 0x123 stay apart. Of two messages with the same identifier the first is found;
  // nullptr when none has been read yet.
  Dbc_Message* Find_Message(std::uint32_t dbc_identifier) {
    for (Dbc_Message& message : database_.messages) {
      if ((message.identifier | (message.extended ? kExtendedMark : 0u)) == dbc_identifier) return &message;
    }
    return nullptr;
  }

  bool Comment() {
    std::string text;
    if (token_.kind == Kind::Name && token_.text == "BO_") {
      if (!Advance()) return false;
      std::uint32_t identifier = 0;
      if (!Take_Integer(identifier, "the identifier of the message the comment is about")) return false;
      if (!Take(Kind::Text, text, "the comment in quotes")) return false;
      // A comment on an unknown message is ignored, not an error; a second one on the same message
      // replaces the first.
      if (Dbc_Message* message = Find_Message(identifier)) message->comment = text;
      return End_Statement();
    }
    // Comments on nodes, signals and environment variables are read for their syntax and dropped.
    // A signal is named by its message's identifier and its own name, the others by name alone. A
    // comment on the whole network has neither and goes straight to its text.
    if (token_.kind == Kind::Name && (token_.text == "BU_" || token_.text == "EV_" || token_.text == "SG_")) {
      const bool signal = token_.text == "SG_";
      if (!Advance()) return false;
      if (signal) {
        std::uint32_t identifier = 0;
        if (!Take_Integer(identifier, "the identifier of the signal's message")) return false;
      }
      std::string name;
      if (!Take(Kind::Name, name, "the name the comment is about")) return false;
    }
    if (!Take(Kind::Text, text, "the comment in quotes")) return false;
    return End_Statement();
  }

  // A number value of an attribute, when it is one.
  std::optional<std::int64_t> Whole_Number() const {
    if (token_.kind != Kind::Number) return std::nullopt;
    // Read as a double because tools also write whole values as "100.0" or "1e2"; both give 100,
    // and 12.7 gives 12. The range is checked before the cast, so the value fits. A quoted,
    // negative or larger value gives nullopt. The token is not used up; the caller's
    // Skip_Statement() passes it.
    double value = 0;
    const char* first = token_.text.data();
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, token_.text.data() + token_.text.size(), value);
    if (error != std::errc() || end != token_.text.data() + token_.text.size()) return std::nullopt;
    if (value < 0 || value > 4e9) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }

  bool More_Transmitters() {
    std::uint32_t identifier = 0;
    if (!Take_Integer(identifier, "the identifier of the message its senders are listed for")) return false;
    if (!Expect_Punct(":")) return false;
    std::vector<std::string> nodes;
    // The loop cannot run past the end of the file: the End token is neither ";" nor a name and
    // fails below.
    while (!Is(";")) {
      if (Is(",")) {
        if (!Advance()) return false;
        continue;
      }
      if (token_.kind != Kind::Name) return Fail("the name of a node that sends the message, or ';'");
      nodes.push_back(token_.text);
      if (!Advance()) return false;
    }
    if (Dbc_Message* message = Find_Message(identifier)) message->more_transmitters = std::move(nodes);
    return Advance();
  }

  bool Attribute_Default() {
    std::string name;
    if (!Take(Kind::Text, name, "the attribute's name in quotes")) return false;
    // Kept with the database and not copied into messages, so it does not matter whether it stands
    // before or after the BA_ lines.
    if (name == kCycleTime) database_.default_cycle_time = Whole_Number();
    return Skip_Statement();
  }

  bool Attribute() {
    std::string name;
    if (!Take(Kind::Text, name, "the attribute's name in quotes")) return false;
    // Stays null for attributes of the network, of nodes or signals, and for an unknown message;
    // the statement is then skipped without effect.
    Dbc_Message* message = nullptr;
    if (token_.kind == Kind::Name && token_.text == "BO_") {
      if (!Advance()) return false;
      std::uint32_t identifier = 0;
      if (!Take_Integer(identifier, "the identifier of the message the attribute is about")) return false;
      message = Find_Message(identifier);
    }
    if (message != nullptr && name == kCycleTime) message->cycle_time = Whole_Number();
    return Skip_Statement();
  }

  Lexer lexer_;
  // A view like the lexer's text: the caller's name must stay alive until Run() returns.
  std::string_view file_name_;
  Token token_;
  Dbc_Database database_;
  std::optional<std::size_t> current_;  // the message of the SG_ lines that follow
  std::string problem_;
  int problem_line_ = 0;
};

}  // namespace

// A message's own value wins over the default even when it is 0: with a default of 100, a message
// set to 0 has no cycle time, and one without a value has 100.
std::optional<std::int64_t> Cycle_Time_Of(const Dbc_Database& database, const Dbc_Message& message) {
  const std::optional<std::int64_t> time = message.cycle_time ? message.cycle_time : database.default_cycle_time;
  if (!time || *time <= 0) return std::nullopt;
  return time;
}

common::Result<Dbc_Database> Parse_Dbc(std::string_view text, std::string_view file_name) {
  return Parser(text, file_name).Run();
}

common::Result<Dbc_Database> Read_Dbc_File(const std::filesystem::path& file) {
  const auto read = common::Read_Regular_File(file, kMaxFileBytes);
  if (!read) return read.error();
  // A count that differs from the file's size means it was not read whole; parsing the part would
  // lose messages or report a misleading syntax error.
  if (read->bytes.size() != read->size) {
    return common::Error{"\"" + file.string() + "\" is too large for a CAN database (" + std::to_string(read->size) +
                         " bytes)"};
  }
  return Parse_Dbc(read->bytes, file.string());
}

}  // namespace marlith
