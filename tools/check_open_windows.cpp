#include "tools/check_open.h"

#include <fcntl.h>
#include <io.h>

// Binary, or the runtime would end the file at its first byte 26 and drop carriage returns.
int OpenForCheck(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }
