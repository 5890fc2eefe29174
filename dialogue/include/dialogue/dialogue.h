#pragma once
// The dialogue's state: the table it reads and the pager's page top.
#include "table/table.h"

struct Dialogue {
  Table table;
  float PageTopIndex = 0;
};
