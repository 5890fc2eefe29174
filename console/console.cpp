/*
 * Picks the glyph table by number and starts the platform with it.
 */
#include "console/console.h"

#include "codepage/codepage.h"
#include "platform/console_device.h"

std::string StartConsole(int codePage) { return platform::Start(CodePageFor(codePage)); }
