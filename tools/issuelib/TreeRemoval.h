// Removing a folder and all it holds, without following a link anywhere in it.
#pragma once

// Removes `name` in the folder open as `parentFd` and, when it is a folder, everything in
// it; a symbolic link is removed itself, never followed.
void RemoveTreeAt(int parentFd, const char* name);
