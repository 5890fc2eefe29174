#pragma once
// The tool's whole-file access: table_io_posix.cpp or table_io_windows.cpp, chosen by the build.
#include <cstdint>
#include <string>
#include <vector>

/// Writes a temporary file beside path and renames it to path; false with a message on failure.
bool WriteTableFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

/// The whole file's bytes; false with a message on failure.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
