// What stands in the way of a path that should name a folder, said as the system found it, so
// that a path too long for the system or a loop of links is not reported as a missing folder.
#pragma once

#include <string>

// 0 when `path` is a folder (a link followed to one); ENOTDIR when it is something else;
// otherwise the errno of looking it up.
int FolderErrno(const std::string& path);

// What `why`, an errno of looking a path up, means for the user: "does not exist", "not a
// directory", that the path is longer than the system takes, ...
std::string PathProblem(int why);

// Empty when `path` is a folder, else PathProblem of why not.
std::string FolderProblem(const std::string& path);
