#pragma once
// Arguments and paths as the programs' messages quote them: a name typed by the user may
// hold any bytes, and those that a terminal would take as controls must not reach it.
#include <string>
#include <string_view>

/// The bytes as a message shows them. Printable ASCII and valid UTF-8 of printable
/// characters stay as they are, so that a UTF-8 file name reads as itself. Control
/// characters (C0, DEL and the C1 controls U+0080 to U+009F) and bytes that are no valid
/// UTF-8 are shown as \xhh, one escape a byte, in lowercase hex. A backslash stays a
/// backslash (Windows paths read as typed), except before an x, where it is \x5c: so every
/// \x in the result is an escape.
std::string ShownArgument(std::string_view bytes);
