#pragma once
// Runs primetable, the tool the test environment names, as a whole process in a folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scratch_files.h"

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

/// The path of the tool that the test environment names; empty, with a failure, when none.
inline std::string ToolPath() {
  const char* tool = std::getenv("PRIMETABLE");
  EXPECT_NE(tool, nullptr) << "PRIMETABLE names the tool";
  return tool == nullptr ? "" : tool;
}

/// The shell's command, run in the folder with its output to files there; its output and
/// status. The redirections, after those of the output files, take their place (">&-",
/// ">/dev/full").
inline ToolRun RunInFolder(const ScratchFolder& folder, const std::string& command,
                           const std::string& redirections = "") {
  const std::string outPath = folder.File("stdout.txt"), errPath = folder.File("stderr.txt");
  const std::string line = "cd " + folder.path + " && " + command + " >" + outPath + " 2>" +
                           errPath + " " + redirections;
  const int raw = std::system(line.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::vector<uint8_t> out = ReadBytes(outPath), err = ReadBytes(errPath);
  run.out.assign(out.begin(), out.end());
  run.err.assign(err.begin(), err.end());
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return run;
}

/// The tool with these arguments, run in the folder; its output and status.
inline ToolRun RunTool(const ScratchFolder& folder, const std::string& arguments,
                       const std::string& redirections = "") {
  const std::string tool = ToolPath();
  if (tool.empty()) return {};
  return RunInFolder(folder, tool + " " + arguments, redirections);
}
