#pragma once
// Standard input, output and error made sure before primetable opens anything:
// standard_descriptors_posix.cpp or standard_descriptors_windows.cpp.

/// Gives each of descriptors 0 to 2 that the caller left closed the null device, so that
/// no file the tool opens takes its number and receives what is meant for the terminal.
void OpenStandardDescriptors();
