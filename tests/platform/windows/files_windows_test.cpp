/*
 * Runs the table file calls against real files and checks the handles, lengths, bytes and error
 * numbers they give. A call that fails returns kNoFile or -1 and puts its number in a Fault;
 * ErrorForWindowsError, tested on its own first, turns Windows codes into such numbers. Most file
 * tests work in a TableFolder of their own and close their handles before it goes, since Windows
 * can refuse to delete a file that is still open. The read-only table is the exception: its path
 * comes from the environment.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/windows/files_windows.h"

namespace {

// `existed` tells whether the file was there before the failed call, as one Windows code can need
// two numbers.
struct MappingCase {
  DWORD code;
  bool existed;
  int error;
};

TEST(ErrorForWindowsError, TheReportsErrorNumbers) {
  // ERROR_WRITE_PROTECT is the code whose number depends on `existed`: 70 for a missing file, 75
  // for an existing one. ERROR_ACCESS_DENIED gives 75 both ways. Codes without a number of their
  // own, such as ERROR_DISK_FULL, give 51, and so does ERROR_SUCCESS.
  const MappingCase cases[] = {
      {ERROR_ACCESS_DENIED, true, 75},       {ERROR_ACCESS_DENIED, false, 75},
      {ERROR_SHARING_VIOLATION, true, 75},   {ERROR_LOCK_VIOLATION, true, 75},
      {ERROR_WRITE_PROTECT, false, 70},      {ERROR_WRITE_PROTECT, true, 75},
      {ERROR_TOO_MANY_OPEN_FILES, false, 67}, {ERROR_NOT_READY, false, 71},
      {ERROR_NO_MEDIA_IN_DRIVE, false, 71},  {ERROR_WRONG_DISK, true, 71},
      {ERROR_CRC, true, 72},                 {ERROR_SEEK, true, 72},
      {ERROR_SECTOR_NOT_FOUND, true, 72},    {ERROR_NOT_DOS_DISK, true, 72},
      {ERROR_UNRECOGNIZED_MEDIA, true, 72},  {ERROR_READ_FAULT, true, 72},
      {ERROR_WRITE_FAULT, false, 72},        {ERROR_BAD_UNIT, true, 57},
      {ERROR_GEN_FAILURE, true, 57},         {ERROR_IO_DEVICE, true, 57},
      {ERROR_DEV_NOT_EXIST, false, 57},      {ERROR_DEVICE_NOT_CONNECTED, false, 57},
      {ERROR_PATH_NOT_FOUND, false, 51},     {ERROR_INVALID_NAME, false, 51},
      {ERROR_DISK_FULL, false, 51},          {ERROR_NOT_ENOUGH_MEMORY, false, 51},
      {ERROR_INVALID_HANDLE, true, 51},      {ERROR_SUCCESS, true, 51},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + (c.existed ? " existing" : " missing"));
    EXPECT_EQ(platform::files::ErrorForWindowsError(c.code, c.existed), c.error);
  }
}

// A fresh folder in the Wine prefix's temporary folder, removed afterwards.
struct TableFolder {
  // The process id keeps test programs that run side by side out of each other's folder. Ids are
  // used again, so a folder left by an earlier run is removed before the new one is made.
  TableFolder() {
    folder = std::filesystem::temp_directory_path() /
             ("table_file_test_" + std::to_string(GetCurrentProcessId()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  // The error_code form doesn't report a failed removal by throwing, which in a destructor would
  // end the whole test program.
  ~TableFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // The wide form is for CreateFileW; the calls under test take the narrow one.
  std::wstring Path(const char* name) const { return (folder / name).wstring(); }
  std::string Narrow(const char* name) const { return (folder / name).string(); }
  // Byte i holds i % 251. As 251 is not a divisor of 256, the pattern shifts from record to
  // record: the one at offset 256 starts with 5, the one at 512 with 10. A read from the wrong
  // record therefore shows.
  void Fill(const char* name, size_t length) const {
    std::ofstream out(folder / name, std::ios::binary);
    for (size_t i = 0; i < length; ++i) out.put(static_cast<char>(i % 251));
  }
  std::filesystem::path folder;
};

TEST(TableFileWindows, AMissingFileIsCreatedEmpty) {
  TableFolder tables;
  platform::files::Fault error;
  const platform::files::Handle file = platform::files::OpenOrCreate(tables.Narrow("PR.999").c_str(), error);
  ASSERT_NE(file, platform::files::kNoFile) << error.error;
  EXPECT_EQ(platform::files::Length(file, error), 0);
  platform::files::Close(file);
  EXPECT_TRUE(std::filesystem::exists(tables.folder / "PR.999"));
}

TEST(TableFileWindows, ReadsRecordsAtTheirOffsetsAndLeavesBytesBeyondTheEnd) {
  TableFolder tables;
  tables.Fill("PR.999", 600);
  platform::files::Fault error;
  const platform::files::Handle file = platform::files::OpenOrCreate(tables.Narrow("PR.999").c_str(), error);
  ASSERT_NE(file, platform::files::kNoFile);
  EXPECT_EQ(platform::files::Length(file, error), 600);
  struct ReadCase {
    std::int64_t offset;
    int expectedRead;
  };
  // The file has 600 bytes, so the record at 512 yields only 600 - 512 = 88. At the end or far
  // beyond it the count is 0, which is no error.
  for (const ReadCase c : {ReadCase{0, 256}, ReadCase{256, 256}, ReadCase{512, 88},
                           ReadCase{600, 0}, ReadCase{1 << 20, 0}}) {
    SCOPED_TRACE(c.offset);
    // The filler 0xEE shows whether a short read touched the buffer beyond the bytes it counted.
    std::vector<std::uint8_t> bytes(256, 0xEE);
    ASSERT_EQ(platform::files::ReadAt(file, c.offset, bytes.data(), 256, error), c.expectedRead);
    for (int i = 0; i < 256; ++i) {
      // For offset 512 and i = 3 the byte must be 515 % 251 = 13; from i = 88 on it must still be
      // the filler.
      const int expected = i < c.expectedRead ? static_cast<int>((c.offset + i) % 251) : 0xEE;
      ASSERT_EQ(bytes[i], expected) << "byte " << i;
    }
  }
  platform::files::Close(file);
}

// Windows checks sharing for each open handle, not each process, so two opens in one program meet
// the same conflict as two programs would.
TEST(TableFileWindows, TwoProgramsHoldTheSameTableAtOnce) {
  TableFolder tables;
  tables.Fill("PR.999", 256);
  platform::files::Fault error;
  const platform::files::Handle first = platform::files::OpenOrCreate(tables.Narrow("PR.999").c_str(), error);
  const platform::files::Handle second = platform::files::OpenOrCreate(tables.Narrow("PR.999").c_str(), error);
  EXPECT_NE(first, platform::files::kNoFile);
  EXPECT_NE(second, platform::files::kNoFile) << "error " << error.error;
  platform::files::Close(first);
  platform::files::Close(second);
}

TEST(TableFileWindows, RefusalsGiveTheirErrorNumbers) {
  TableFolder tables;
  std::filesystem::create_directories(tables.folder / "folder.999");
  const char* readOnly = std::getenv("PRIMESEEK_READ_ONLY_TABLE");
  // This has to stop the test: the path goes into a std::string below, which must not be built
  // from a null pointer.
  ASSERT_NE(readOnly, nullptr) << "the read-only table comes from the CTest fixture";
  // The share mode 0 refuses every other open of this file for reading or writing while the handle
  // lives, just as a program that keeps the table to itself would.
  const HANDLE held = CreateFileW(tables.Path("held.999").c_str(), GENERIC_READ | GENERIC_WRITE,
                                  0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct OpenCase {
    const char* what;
    std::string path;
    int error;
  };
  // A missing folder gives 51 and isn't created: OpenOrCreate makes the file only. The other three
  // rows name something that exists but can't be opened for use, and give 75.
  const OpenCase cases[] = {
      {"a read-only table", readOnly, 75},
      {"a folder of that name", tables.Narrow("folder.999"), 75},
      {"a table another program holds for itself", tables.Narrow("held.999"), 75},
      {"a folder that is missing", tables.Narrow("missing\\PR.999"), 51},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    platform::files::Fault error;
    EXPECT_EQ(platform::files::OpenOrCreate(c.path.c_str(), error), platform::files::kNoFile);
    EXPECT_EQ(error.error, c.error);
  }
  // Closed before `tables` goes out of scope, as the folder can't be removed while this file is
  // held.
  CloseHandle(held);
}

// The read-only table comes from the CTest fixture; root under Wine may write anything else.
TEST(TableFileWindows, OpenForReadingTakesAReadOnlyTableAndCreatesNothing) {
  const char* readOnly = std::getenv("PRIMESEEK_READ_ONLY_TABLE");
  ASSERT_NE(readOnly, nullptr) << "the read-only table comes from the CTest fixture";
  platform::files::Fault error;
  const platform::files::Handle file = platform::files::OpenForReading(readOnly, error);
  ASSERT_NE(file, platform::files::kNoFile) << "error " << error.error;
  // The fixture's table is 5 bytes long, so the length shows that the handle belongs to that file.
  EXPECT_EQ(platform::files::Length(file, error), 5);
  platform::files::Close(file);
  TableFolder tables;
  std::filesystem::create_directories(tables.folder / "folder.999");
  struct OpenCase {
    const char* name;
    int error;
  };
  for (const OpenCase c : {OpenCase{"PR.999", 51}, OpenCase{"folder.999", 75}}) {
    SCOPED_TRACE(c.name);
    // Cleared so that the number left by the previous row can't pass for this one's.
    error = {};
    EXPECT_EQ(platform::files::OpenForReading(tables.Narrow(c.name).c_str(), error), platform::files::kNoFile);
    EXPECT_EQ(error.error, c.error);
  }
  // Here lies the difference from OpenOrCreate: the failed open of PR.999 above must not have left
  // an empty file.
  EXPECT_FALSE(std::filesystem::exists(tables.folder / "PR.999"));
}

// A folder counts as present although it is no table, and a file inside a missing folder counts as
// absent.
TEST(TableFileWindows, AbsentOnlyWhereNothingOfThatNameIs) {
  TableFolder tables;
  tables.Fill("file.999", 1);
  std::filesystem::create_directories(tables.folder / "folder.999");
  struct Case {
    const char* name;
    bool absent;
  };
  const Case cases[] = {{"missing.999", true}, {"file.999", false}, {"folder.999", false},
                        {"missing\\PR.999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::files::Absent(tables.Narrow(c.name).c_str()), c.absent);
  }
}

// The test program's folder in the build tree holds no PR.999.
TEST(TableFileWindows, NoTableBesideTheProgramIsNoInstalledTable) {
  // Starting from -1 shows that the call itself sets the number to 0. kNoFile with error 0 thus
  // means that there is no installed table, as opposed to one that can't be opened.
  platform::files::Fault error{-1, -1};
  EXPECT_EQ(platform::files::OpenInstalled("PR.999", error), platform::files::kNoFile);
  EXPECT_EQ(error.error, 0);
}

// A handle number this test never opened stands in for a closed one. The result is -1 and not 0,
// because 0 is a valid answer for a read at the end or an empty file. The number 51 matches the
// mapping of ERROR_INVALID_HANDLE.
TEST(TableFileWindows, AClosedHandleFailsToRead) {
  platform::files::Fault error;
  std::uint8_t bytes[256];
  EXPECT_EQ(platform::files::ReadAt(platform::files::Handle{0x7ff0}, 0, bytes, 256, error), -1);
  EXPECT_EQ(error.error, 51);
  EXPECT_EQ(platform::files::Length(platform::files::Handle{0x7ff0}, error), -1);
  EXPECT_EQ(error.error, 51);
}

}  // namespace
