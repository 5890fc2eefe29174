#pragma once
// Runs primetable, the tool the test environment names, as a whole process in a folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/table_fixtures.h"

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

/// The tool with these arguments, run in the folder; its output and status.
inline ToolRun RunTool(const ScratchFolder& folder, const std::string& arguments) {
  const char* tool = std::getenv("PRIMETABLE");
  EXPECT_NE(tool, nullptr) << "PRIMETABLE names the tool";
  if (tool == nullptr) return {};
  const std::string outPath = folder.File("stdout.txt"), errPath = folder.File("stderr.txt");
  const std::string command = "cd " + folder.path + " && " + tool + " " + arguments + " >" +
                              outPath + " 2>" + errPath;
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::vector<uint8_t> out = ReadBytes(outPath), err = ReadBytes(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}
