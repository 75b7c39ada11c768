#include "marlith/texts/language_code.h"

#include <gtest/gtest.h>

namespace marlith {
namespace {

TEST(Language_Code, ShippedNamesAndTheirEnglishNames) {
  // The shipped files, by their file names.
  EXPECT_EQ(Language_Code("English"), "en");
  EXPECT_EQ(Language_Code("Deutsch"), "de");
  EXPECT_EQ(Language_Code("Italiano"), "it");
  EXPECT_EQ(Language_Code("Fran\xC3\xA7"
                          "ais"),
            "fr");
  EXPECT_EQ(Language_Code("Espa\xC3\xB1ol"), "es");
  // A translator's own file, named either way and in any letter case.
  EXPECT_EQ(Language_Code("german"), "de");
  EXPECT_EQ(Language_Code("FRANCAIS"), "fr");
  EXPECT_EQ(Language_Code("Nederlands"), "nl");
  EXPECT_EQ(Language_Code("Portugu\xC3\xAAs"), "pt_BR");
}

TEST(Language_Code, UnknownNamesHaveNone) {
  EXPECT_EQ(Language_Code(""), "");
  EXPECT_EQ(Language_Code("Klingon"), "");
  EXPECT_EQ(Language_Code("Deutsch2"), "");
  EXPECT_EQ(Language_Code("Long"), "");
}

}  // namespace
}  // namespace marlith
