#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/atomic_file.h"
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

TEST_F(Files, MissingFolderIsAnError) {
  const common::Status s = common::Write_File_Atomically(dir_ / "no" / "a.bin", "x");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message.find("No such file or directory"), std::string::npos);
}

TEST_F(Files, XmlReaderSkipsPrologAndNamesTheFileOnErrors) {
  const fs::path p = dir_ / "p.xml";
  EXPECT_FALSE(common::Read_Xml_File(p)->exists);

  Write(p, "<?xml version=\"1.0\"?><!-- by hand --><Par_Gen><A>1</A><!-- c --><B/>x</Par_Gen><!--SW_VERSION = 1.000-->");
  auto file = common::Read_Xml_File(p);
  ASSERT_TRUE(file.ok());
  EXPECT_STREQ(file->root.name(), "Par_Gen");
  EXPECT_EQ(common::Element_Children(file->root).size(), 2u);

  Write(p, "<Par_Gen><A>1</Par_Gen>");
  auto bad = common::Read_Xml_File(p);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find(p.string()), std::string::npos);
  EXPECT_NE(bad.error().message.find("not well-formed"), std::string::npos);
}

TEST_F(Files, XmlWriterWritesRawWithoutDeclaration) {
  pugi::xml_document doc;
  doc.append_child("Root").append_child("A").text().set("1");
  doc.append_child(pugi::node_comment).set_value("SW_VERSION = 1.000");
  ASSERT_TRUE(common::Write_Xml_File(dir_ / "o.xml", doc).ok());
  EXPECT_EQ(Read(dir_ / "o.xml"), "<Root><A>1</A></Root><!--SW_VERSION = 1.000-->");
}

}  // namespace
