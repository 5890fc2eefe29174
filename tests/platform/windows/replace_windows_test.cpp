/*
 * Replaces tables through the write calls and looks at the folder afterwards. BeginTableFile puts
 * a temporary file beside the table; FinishTableFile then brings the new bytes into place, or
 * AbandonTableFile drops them and the old table stays. Each outcome names the step that failed,
 * with kDone for success, and DescribeWrite turns it into a message. The Write helper joins begin
 * and finish for the tests that need no pause between them.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::files::AbandonTableFile;
using platform::files::BeginTableFile;
using platform::files::DescribeWrite;
using platform::files::FinishTableFile;
using platform::files::TableFileWrite;
using platform::files::WriteOutcome;
using platform::files::WriteStep;

// A fresh folder in the Wine prefix's temporary folder, removed afterwards.
struct Folder {
  // The process id in the name separates programs running at once, and whatever an earlier run
  // left under the same id is cleared first.
  Folder() {
    path = std::filesystem::temp_directory_path() /
           ("table_writer_test_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~Folder() {
    // The error is taken and ignored because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string File(const char* name) const { return (path / name).string(); }
  // The directory gives its entries in no fixed order, so the tests compare the whole list only
  // where one name is expected and otherwise just its size.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::filesystem::path path;
};

// Read in binary, so that the pair 13, 10 isn't turned into a single 10. A file that can't be
// opened gives an empty vector.
std::vector<uint8_t> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WriteOutcome Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  TableFileWrite write;
  const WriteOutcome begun = BeginTableFile(path, write);
  // A write that didn't begin must not be finished; the caller gets the outcome of the step that
  // refused.
  if (begun.failed != WriteStep::kDone) return begun;
  return FinishTableFile(write, bytes);
}

TEST(TableWriterWindows, ReplacesTheTableWholeAndLeavesNoTemporaryFile) {
  Folder folder;
  // Bytes 26, 13 and 10 pass unchanged: the file is written in binary.
  const std::vector<uint8_t> first = {1, 26, 13, 10, 0, 255};
  // 70000 bytes are more than a 16-bit count can hold, and 0x1A is the byte 26 that ends a file
  // read in text mode.
  const std::vector<uint8_t> second(70000, 0x1A);
  ASSERT_EQ(Write(folder.File("PR.999"), first).failed, WriteStep::kDone);
  EXPECT_EQ(Contents(folder.File("PR.999")), first);
  ASSERT_EQ(Write(folder.File("PR.999"), second).failed, WriteStep::kDone);
  EXPECT_EQ(Contents(folder.File("PR.999")), second);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"PR.999"});
}

// Between begin and abandon the folder holds two files; afterwards the temporary one is gone and
// the three old bytes are unchanged.
TEST(TableWriterWindows, AnAbandonedWriteLeavesTheOldTable) {
  Folder folder;
  const std::vector<uint8_t> old = {7, 7, 7};
  ASSERT_EQ(Write(folder.File("PR.999"), old).failed, WriteStep::kDone);
  TableFileWrite write;
  ASSERT_EQ(BeginTableFile(folder.File("PR.999"), write).failed, WriteStep::kDone);
  EXPECT_EQ(folder.Names().size(), 2u) << "the temporary file beside the table";
  AbandonTableFile(write);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"PR.999"});
  EXPECT_EQ(Contents(folder.File("PR.999")), old);
}

TEST(TableWriterWindows, RefusalsNameTheirStep) {
  Folder folder;
  std::filesystem::create_directories(folder.path / "folder.999");
  // The target's name is taken by a folder, which must be refused and not replaced.
  const WriteOutcome intoFolder = Write(folder.File("folder.999"), {1});
  EXPECT_EQ(intoFolder.failed, WriteStep::kNotRegular);
  EXPECT_EQ(DescribeWrite(intoFolder, "folder.999"),
            "refusing to replace folder.999: it is not a regular file");
  // With its folder missing, the write already fails at the temporary file. The error is an errno
  // value, ENOENT, and no Windows code, so strerror gives the text for the message.
  const WriteOutcome missing = Write(folder.File("missing\\PR.999"), {1});
  EXPECT_EQ(missing.failed, WriteStep::kCreateTemporary);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(DescribeWrite(missing, "x"), std::string("cannot create a file beside x: ") +
                                             std::strerror(ENOENT));
  // Neither refusal may leave a temporary file behind or remove the folder that was in the way.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"folder.999"});
}

}  // namespace
