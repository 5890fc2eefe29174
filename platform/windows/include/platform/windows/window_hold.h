#pragma once
// A console window that the program alone holds closes when the program ends, before its
// last screen can be read: such a window is kept until a key is pressed.
namespace windows {

/// When the program is its console's only process, says in the window's title that a
/// key closes it and waits for that key; the screen stays as the program left it.
/// Started from a command prompt, the program shares the console: nothing happens.
void HoldLonelyWindow();

}  // namespace windows
