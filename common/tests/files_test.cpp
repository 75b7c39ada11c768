#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/kept_copy.h"
#include "common/testing/temp_folder.h"
#include "common/xml_file.h"

namespace fs = std::filesystem;

namespace {

class Files : public common::testing_support::Temp_Folder_Test {};

TEST_F(Files, AtomicWriteReplacesAndLeavesNoTemporary) {
  const fs::path target = dir_ / "a.xml";
  Write(target, std::string("old"));
  ASSERT_TRUE(common::Write_File_Atomically(target, "new content").ok());
  EXPECT_EQ(Read(target), "new content");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Files, FailedReplaceKeepsWhatWasThereAndLeavesNoTemporary) {
  // A folder in the way makes the final rename fail, as a full disk or a
  // read-only folder would make an earlier step fail.
  const fs::path target = dir_ / "bank1.bin";
  fs::create_directories(target / "inside");
  const common::Status s = common::Write_File_Atomically(target, "new");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message.find(target.string()), std::string::npos);
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

fs::perms Mode_Of(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }

std::size_t Entries_In(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST_F(Files, ReplacedFileKeepsItsPermissionBits) {
  // A read-only file may still be replaced: the folder is what is written.
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0444), fs::perms(0755)}) {
    const fs::path target = Write("kept.xml", "old");
    fs::permissions(target, mode);
    ASSERT_TRUE(common::Write_File_Atomically(target, "new").ok());
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(Mode_Of(target), mode);
    fs::remove(target);
  }
}

TEST_F(Files, NewFileGetsTheUsualModeLessTheUmask) {
  const mode_t before = ::umask(027);
  const common::Status s = common::Write_File_Atomically(dir_ / "fresh.xml", "x");
  ::umask(before);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(Mode_Of(dir_ / "fresh.xml"), fs::perms(0640));
}

TEST_F(Files, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directories(dir_ / "real");
  fs::create_directories(dir_ / "links");
  const fs::path real = Write("real/ParGen.xml", "old");
  const fs::path link = dir_ / "links" / "ParGen.xml";
  fs::create_symlink("../real/ParGen.xml", link);
  // A link to a link is followed to the end.
  const fs::path second = dir_ / "links" / "again.xml";
  fs::create_symlink("ParGen.xml", second);

  ASSERT_TRUE(common::Write_File_Atomically(second, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(second));
  EXPECT_EQ(fs::read_symlink(link), "../real/ParGen.xml");
  EXPECT_EQ(Read(real), "new");
  EXPECT_EQ(Entries_In(dir_ / "real"), 1u);
  EXPECT_EQ(Entries_In(dir_ / "links"), 2u);

  // A dangling link gets its target created.
  fs::remove(real);
  ASSERT_TRUE(common::Write_File_Atomically(link, "created").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(real), "created");
}

TEST_F(Files, NameNearTheLimitCanBeWritten) {
  const fs::path target = dir_ / std::string(250, 'n');
  Write(target, "old");
  ASSERT_TRUE(common::Write_File_Atomically(target, "new").ok());
  EXPECT_EQ(Read(target), "new");
  const fs::path longest = dir_ / std::string(255, 'm');
  ASSERT_TRUE(common::Write_File_Atomically(longest, "x").ok());
  EXPECT_EQ(Entries_In(dir_), 2u);
}

TEST_F(Files, StaleTemporariesOfThatFileAreRemoved) {
  const fs::path target = Write("ParGen.xml", "old");
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  struct Leftover {
    std::string name;
    bool old;
    bool removed;
  };
  const Leftover leftovers[] = {
      {".ParGen.xml.tmp-Ab3xYz", true, true},
      // Younger than a day: a write of another program may still be under way.
      {".ParGen.xml.tmp-Qw7erT", false, false},
      // Another file's leftover, and names that only look alike.
      {".Other.xml.tmp-Ab3xYz", true, false},
      {".ParGen.xml.tmp-Ab3xYz.keep", true, false},
      {"ParGen.xml.tmp-Ab3xYz", true, false},
  };
  for (const Leftover& leftover : leftovers) {
    Write(leftover.name, "crash");
    if (leftover.old) fs::last_write_time(dir_ / leftover.name, two_days_ago);
  }
  ASSERT_TRUE(common::Write_File_Atomically(target, "new").ok());
  for (const Leftover& leftover : leftovers) {
    EXPECT_EQ(fs::exists(dir_ / leftover.name), !leftover.removed) << leftover.name;
  }
}

// Each failure names its real cause, never an errno nobody set.
TEST_F(Files, FailedWritesSayWhy) {
  fs::create_directories(dir_ / "folder");
  const std::pair<fs::path, const char*> cases[] = {
      {dir_ / "no" / "a.bin", "No such file or directory"},
      {fs::path(), "Cannot write a file without a name"},
      {dir_ / "folder", "Is a directory"},
  };
  for (const auto& [target, cause] : cases) {
    SCOPED_TRACE(target.string());
    const common::Status s = common::Write_File_Atomically(target, "x");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message.find(cause), std::string::npos) << s.error().message;
    EXPECT_EQ(s.error().message.find("Success"), std::string::npos) << s.error().message;
  }
  const common::Status folder =
      common::Replace_Folder_Atomically(fs::path(), [](const fs::path&) { return common::Status::Ok(); });
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, "Cannot write a folder without a name");
}

// A damaged file is kept before anything replaces it, and an earlier copy
// is never written over.
TEST_F(Files, CopyBesideTakesTheFirstFreeName) {
  const fs::path file = Write("CAN_Rec_Frames.xml", "<Receive_Frames><row");
  for (const char* expected :
       {"CAN_Rec_Frames.xml.damaged", "CAN_Rec_Frames.xml.damaged-2", "CAN_Rec_Frames.xml.damaged-3"}) {
    const common::Result<fs::path> kept = common::Keep_Copy_Beside(file, ".damaged");
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    EXPECT_EQ(*kept, dir_ / expected);
    EXPECT_EQ(Read(*kept), "<Receive_Frames><row");
  }
  EXPECT_EQ(Read(file), "<Receive_Frames><row");
  fs::create_directories(dir_ / "folder.xml");
  const common::Result<fs::path> refused = common::Keep_Copy_Beside(dir_ / "folder.xml", ".damaged");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("is a folder, not a file"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "folder.xml.damaged"));
}

// What a folder holds, each file with its contents and each folder with a
// trailing "/", sorted: two folders compare equal when they hold the same.
std::string Tree_Of(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    if (entry.is_regular_file()) bytes << in.rdbuf();
    lines.push_back(entry.is_directory() ? name + "/" : name + "=" + bytes.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string tree;
  for (const std::string& line : lines) tree += line + "\n";
  return tree;
}

// The fill writes two files and fails at the third: the folder must come out
// wholly old (or still missing), never as a mix, and no fresh folder stays.
TEST_F(Files, FolderReplacementFailingPartWayLeavesTheOldFolder) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over an existing folder" : "into a new folder");
    const fs::path target = dir_ / (existing ? "Line 1" : "new") / "";
    if (existing) {
      fs::create_directories(dir_ / "Line 1" / "bin");
      Write("Line 1/a.xml", "old a");
      Write("Line 1/notes.txt", "mine");
    }
    const std::string before = existing ? Tree_Of(target) : "";
    const common::Status s = common::Replace_Folder_Atomically(target, [](const fs::path& fresh) -> common::Status {
      if (!common::Write_File_Atomically(fresh / "a.xml", "new a").ok()) return common::Error{"a.xml"};
      if (!common::Write_File_Atomically(fresh / "b.xml", "new b").ok()) return common::Error{"b.xml"};
      return common::Error{"Cannot write \"" + (fresh / "c.xml").string() + "\": Is a directory"};
    });
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, "Cannot write \"" + (target.parent_path() / "c.xml").string() + "\": Is a directory");
    if (existing) {
      EXPECT_EQ(Tree_Of(target), before);
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    // "Line 1" alone: no fresh folder and no old one set aside are left.
    EXPECT_EQ(Entries_In(dir_), 1u);
  }
}

TEST_F(Files, FolderReplacementKeepsWhatTheFillLeavesAlone) {
  fs::create_directories(dir_ / "real" / "bin");
  Write("real/a.xml", "old a");
  Write("real/bin/bank1.bin", "image");
  fs::permissions(dir_ / "real", fs::perms(0750));
  // A link to the folder stays a link, and the folder it points at is replaced.
  fs::create_directory_symlink("real", dir_ / "link");
  const common::Status s = common::Replace_Folder_Atomically(
      dir_ / "link", [](const fs::path& fresh) { return common::Write_File_Atomically(fresh / "a.xml", "new a"); });
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(Tree_Of(dir_ / "real"), "a.xml=new a\nbin/\nbin/bank1.bin=image\n");
  EXPECT_EQ(Mode_Of(dir_ / "real"), fs::perms(0750));
  EXPECT_EQ(Entries_In(dir_), 2u);
}

// What a crash in the middle of a replacement leaves: a hidden folder that
// no listing of configurations may show, removed a day later by the next
// replacement that puts a whole folder in place.
TEST_F(Files, FolderReplacementLeftoversAreNoFoldersOfTheUserAndGoLater) {
  fs::create_directories(dir_ / "Line 1");
  const auto two_days_ago = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const char* leftover : {".Line 1.tmp-Ab3xYz", ".Line 1.tmp-Qw7erT"}) {
    fs::create_directories(dir_ / leftover / "bin");
    Write(std::string(leftover) + "/a.xml", "crash");
    EXPECT_TRUE(common::Is_Temporary_Name(leftover)) << leftover;
  }
  fs::last_write_time(dir_ / ".Line 1.tmp-Ab3xYz", two_days_ago);
  for (const char* own : {"Line 1", ".hidden", ".Line 1.tmp-Ab3", "Line 1.tmp-Ab3xYz", ".a.tmp-Ab3xYz.keep"}) {
    EXPECT_FALSE(common::Is_Temporary_Name(own)) << own;
  }
  const common::Status s = common::Replace_Folder_Atomically(
      dir_ / "Line 1", [](const fs::path& fresh) { return common::Write_File_Atomically(fresh / "a.xml", "new a"); });
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_FALSE(fs::exists(dir_ / ".Line 1.tmp-Ab3xYz"));
  // Younger than a day: another program's replacement may be under way.
  EXPECT_TRUE(fs::exists(dir_ / ".Line 1.tmp-Qw7erT"));
}

TEST_F(Files, XmlReaderSkipsPrologAndNamesTheFileOnErrors) {
  const fs::path p = dir_ / "p.xml";
  EXPECT_FALSE(common::Read_Xml_File(p)->exists);

  Write(p, "<?xml version=\"1.0\"?><!-- by hand --><Par_Gen><A>1</A><!-- c --><B/>x</Par_Gen><!--SW_VERSION = 1.000-->");
  auto file = common::Read_Xml_File(p);
  ASSERT_TRUE(file.ok());
  EXPECT_STREQ(file->root.name(), "Par_Gen");
  EXPECT_EQ(common::Element_Children(file->root).size(), 2u);

  EXPECT_FALSE(common::Xml_File_Problem(p).has_value());

  Write(p, "<Par_Gen><A>1</Par_Gen>");
  auto bad = common::Read_Xml_File(p);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find(p.string()), std::string::npos);
  EXPECT_NE(bad.error().message.find("not well-formed"), std::string::npos);
  const std::optional<common::Xml_Problem> problem = common::Xml_File_Problem(p);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->kind, common::Xml_Problem::Kind::kNotWellFormed);
  EXPECT_EQ(problem->detail, "Start-end tags mismatch");
  EXPECT_EQ(problem->offset, 15);

  // A file that is there but no file to read says so, with the reason.
  fs::create_directories(dir_ / "ParGen.xml");
  auto folder = common::Read_Xml_File(dir_ / "ParGen.xml");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().message, (dir_ / "ParGen.xml").string() + " is a folder, not a file");
  EXPECT_EQ(common::Xml_File_Problem(dir_ / "ParGen.xml")->kind, common::Xml_Problem::Kind::kUnreadable);
  EXPECT_FALSE(common::Xml_File_Problem(dir_ / "missing.xml").has_value());
}

TEST_F(Files, XmlReaderRefusesWhatLiesBesideTheRoot) {
  struct Case {
    const char* bytes;
    const char* problem;
    std::size_t offset;
  };
  const Case cases[] = {
      {"<Par_Gen/><Par_Gen/>", "More than one document element", 11},
      {"<Par_Gen/>x", "Text outside the document element", 10},
      {"x<Par_Gen/>", "Text outside the document element", 0},
      {"<Par_Gen/><![CDATA[x]]>", "Text outside the document element", 19},
      {"<Par_Gen/>&amp;", "Text outside the document element", 10},
      {"<!-- only a comment -->", "No document element found", 0},
      {"", "No document element found", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const fs::path p = Write("p.xml", c.bytes);
    const auto file = common::Read_Xml_File(p);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().message, "\"" + p.string() + "\" is not well-formed XML: " + c.problem + " (at byte " +
                                        std::to_string(c.offset) + ")");
  }
  // Blanks, line ends, comments and processing instructions around the root
  // are well-formed.
  Write("p.xml", "\xEF\xBB\xBF\r\n<Par_Gen/>\r\n<!-- end --><?pi x?>\n");
  EXPECT_TRUE(common::Read_Xml_File(dir_ / "p.xml").ok());
}

TEST_F(Files, XmlWriterWritesRawWithoutDeclaration) {
  pugi::xml_document doc;
  doc.append_child("Root").append_child("A").text().set("1");
  doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.000");
  ASSERT_TRUE(common::Write_Xml_File(dir_ / "o.xml", doc).ok());
  EXPECT_EQ(Read(dir_ / "o.xml"), "<Root><A>1</A></Root><!--SW_VERSION = 1.000-->");
}

}  // namespace
