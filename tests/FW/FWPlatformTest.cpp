#include <gtest/gtest.h>

#include <cerrno>

#include "FWPlatform.h"

TEST(FWPlatformTest, ErrorTextIsTheSystemMessage) {
  struct Case {
    FWPlatform::ErrorCode code;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, "No such file or directory"},
      {ENOSPC, "No space left on device"},
      {EISDIR, "Is a directory"},
      {99999, "Unknown error 99999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.text, FWPlatform::ErrorText(c.code));
  }
}

TEST(FWPlatformTest, MissingErrors) {
  EXPECT_TRUE(FWPlatform::IsMissingError(ENOENT));
  EXPECT_TRUE(FWPlatform::IsMissingError(ENOTDIR));
  EXPECT_FALSE(FWPlatform::IsMissingError(EACCES));
  EXPECT_FALSE(FWPlatform::IsMissingError(0));
}

TEST(FWPlatformTest, FatAndHpfsStoreLocalTime) {
  struct Case {
    const char* name;
    bool local;
  };
  const Case cases[] = {
      {"vfat", true},  {"msdos", true},  {"hpfs", true},  {"VFAT", false},
      {"ext4", false}, {"exfat", false}, {"ntfs", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.local, FWPlatform::FileSystemStoresLocalTime(c.name));
  }
}

TEST(FWPlatformTest, FullPathPrefixesTheCurrentFolder) {
  const std::string current = FWPlatform::CurrentFolder();
  ASSERT_TRUE(current.starts_with('/'));
  const std::string folder = current == "/" ? current : current + "/";
  EXPECT_EQ(folder + "a/b", FWPlatform::FullPath("a/b"));
  EXPECT_EQ(folder + ".", FWPlatform::FullPath(""));
}
