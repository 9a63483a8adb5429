#pragma once
// The files a download into FILE goes through on its way: the part beside FILE, a temporary
// file beside it, and the way a given FILE is to be written.
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace orvalis::engine::tools {

// Where a download into `file` is written until it has succeeded: ".NAME.orvalis-part" in the
// same folder, so the rename that ends it never crosses file systems.
std::string PartFile(const std::string& file);

// A new file beside `file`, named ".NAME.orvalis-XXXXXX", into `path`; with the mode of `old`
// (the file it is to replace) or, without one, the mode a new file gets. Nullptr on failure.
FILE* OpenBeside(const std::string& file, const struct stat* old, std::string& path);

// Whether a download without -o must not take `name`: a file of that name is there, or the
// part of an earlier download into it.
bool NameTaken(const std::string& name);

// Whether a file download into `file` goes through its part (PartFile): a regular file or a
// new one does; a device such as /dev/null or a pipe, which a rename must never replace, is
// written itself. A symbolic link to a regular file stays a link: `file` becomes the file it
// leads to, which is the one replaced.
bool GoesThroughPart(std::string& file);

}  // namespace orvalis::engine::tools
