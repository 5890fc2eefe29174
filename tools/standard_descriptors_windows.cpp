#include "tools/standard_descriptors.h"

// The C runtime keeps descriptors 0 to 2 taken even when the process has no such handles,
// and the table is opened as a Windows handle: no file can stand in for them.
void OpenStandardDescriptors() {}
