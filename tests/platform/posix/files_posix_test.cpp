// The POSIX file access: how the system's refusals map onto the report's numbers, and what
// opening a name finds or creates.
#include "platform/posix/files_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/scratch_files.h"

namespace {

TEST(ErrorForErrno, SystemRefusalsMapOntoTheReportNumbers) {
  struct Case {
    int errnoValue;
    bool existed;
    int error;
  };
  const Case cases[] = {
      {EACCES, true, 75},     {EPERM, true, 75},  {EISDIR, true, 75},  {ETXTBSY, true, 75},
      {EROFS, true, 75},      {EROFS, false, 70}, {EMFILE, false, 67}, {ENFILE, false, 67},
      {EIO, true, 72},        {EBADMSG, true, 72}, {EMEDIUMTYPE, true, 72},
      {ENOMEDIUM, false, 71}, {ENXIO, true, 57},  {ENODEV, true, 57},  {ELOOP, false, 51},
      {ENAMETOOLONG, false, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    EXPECT_EQ(platform::files::ErrorForErrno(c.errnoValue, c.existed), c.error);
  }
}

TEST(TableFilePosix, AbsentOnlyWhereNothingOfThatNameIs) {
  ScratchFolder folder;
  WriteBytes(folder.File("file"), {1});
  std::filesystem::create_directory(folder.File("folder"));
  std::filesystem::create_symlink(folder.File("gone"), folder.File("dangling"));
  struct Case {
    std::string name;
    bool absent;
  };
  const Case cases[] = {
      {"missing", true}, {"file", false}, {"folder", false}, {"dangling", false},
      {"file/below", true},  // below a file nothing can be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::files::Absent(folder.File(c.name).c_str()), c.absent);
  }
}

TEST(TableFilePosix, OpenForReadingOpensReadOnlyAndCreatesNothing) {
  ScratchFolder folder;
  WriteBytes(folder.File("PR.999"), {1, 2, 3});
  platform::files::Fault error;
  const platform::files::Handle file = platform::files::OpenForReading(folder.File("PR.999").c_str(), error);
  ASSERT_NE(file, platform::files::kNoFile);
  EXPECT_EQ(fcntl(static_cast<int>(file), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(platform::files::Length(file, error), 3);
  platform::files::Close(file);
  struct Case {
    const char* name;
    int error;
  };
  std::filesystem::create_directory(folder.File("folder"));
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0644), 0);
  // A FIFO opens at once, without a writer, and holds no record.
  const Case cases[] = {{"missing", 51}, {"folder", 75}, {"fifo", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    error = {};
    const platform::files::Handle opened = platform::files::OpenForReading(folder.File(c.name).c_str(), error);
    EXPECT_EQ(opened == platform::files::kNoFile, c.error != 0);
    EXPECT_EQ(error.error, c.error);
    platform::files::Close(opened);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

// A missing file is created where its name is, and only there: a link that leads nowhere
// opens no file and makes none where it points, and a link to a file opens that file.
TEST(TableFilePosix, OpenOrCreateCreatesOnlyWhereTheNameIsFree) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.File("elsewhere"));
  WriteBytes(folder.File("elsewhere/table.999"), {1, 2, 3});
  std::filesystem::create_symlink(folder.File("elsewhere/table.999"), folder.File("to-table"));
  std::filesystem::create_symlink(folder.File("elsewhere/created_by_link.999"),
                                  folder.File("dangling"));
  std::filesystem::create_symlink(folder.File("missing/created_by_link.999"),
                                  folder.File("dangling-below-nothing"));
  struct Case {
    const char* name;
    std::int64_t length;  // -1: no file opens
  };
  const Case cases[] = {
      {"new", 0}, {"to-table", 3}, {"dangling", -1}, {"dangling-below-nothing", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::files::Fault fault;
    const platform::files::Handle file = platform::files::OpenOrCreate(folder.File(c.name).c_str(), fault);
    EXPECT_EQ(fault.error, 0);
    ASSERT_EQ(file != platform::files::kNoFile, c.length >= 0);
    if (file != platform::files::kNoFile) {
      EXPECT_EQ(platform::files::Length(file, fault), c.length);
    }
    platform::files::Close(file);
  }
  EXPECT_EQ(ReadBytes(folder.File("new")), std::vector<uint8_t>{});
  EXPECT_EQ(ReadBytes(folder.File("elsewhere/table.999")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(folder.File("elsewhere/created_by_link.999")));
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("dangling")));
}

// The tests run from the build tree, which holds no ../share/primeseek beside them.
TEST(TableFilePosix, ABuildTreeHasNoInstalledTable) {
  platform::files::Fault error{-1, -1};
  EXPECT_EQ(platform::files::OpenInstalled("PR.999", error), platform::files::kNoFile);
  EXPECT_EQ(error.error, 0);
}

}  // namespace
