// The single files written for the user: screen dumps, pictures, screenshots, the issue
// tools' pictures. A file is made beside its place under a name of its own and moved into
// the place only once all of it was written and closed, so that a write that fails (a full
// disk, a file size limit) leaves what stood there as it was, and only our own unfinished
// file is ever removed. Nothing but a regular file is replaced: a symbolic link, a device, a
// named pipe (whose open would wait for a reader for ever) or a directory in the place is
// refused, named, and left alone.
#pragma once

#include <string>
#include <string_view>

// Whether `path` may be written: nothing of that name is there, or a regular file is.
// Otherwise false, and `error` says "cannot write WHAT PATH: it is a named pipe" and the like
// (`what` may be empty: "cannot write PATH: ...").
bool CheckOutputFile(const std::string& path, const std::string& what, std::string& error);

// Writes all of `bytes` as the file `path`, in the way above. A file that is replaced keeps
// its permissions; a new one gets 0666 less the umask, as any program's.
bool WriteOutputFile(const std::string& path, const std::string& what, std::string_view bytes, std::string& error);
