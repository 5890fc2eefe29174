#pragma once
#include <string>

#include "dialogue/dialogue.h"

[[noreturn]] void MenuLoop(Dialogue& dialogue);
/// Polls until "1" or "2"; other keys beep.
std::string WaitForChoice();
void IndexQuery(Dialogue& dialogue);
void NumberQuery(Dialogue& dialogue);
