#pragma once
// Looking at running processes through /proc: who runs below a process, and which namespaces
// a process lives in.
#include <sys/types.h>

#include <string>
#include <vector>

namespace orvalis::testing {

// The live processes anywhere below `pid` whose name is `name` (the kernel keeps its first 15
// characters).
std::vector<pid_t> DescendantsNamed(pid_t pid, const std::string& name);

// A file of /proc ("/proc/PID/stat"), "" when it cannot be read. A process that ends between
// the open and the read makes the read fail (ESRCH), which a stream buffer's iterator would
// throw as an exception.
std::string ReadProcFile(const std::string& path);

// The namespace of kind `kind` ("mnt", "net", "pid", ...) process `pid` lives in, as the kernel
// names it ("mnt:[4026531841]"); empty when it cannot be read.
std::string NamespaceOf(pid_t pid, const std::string& kind);

// Whether `path` exists as process `pid` sees the file system (its own mounts and root).
bool SeenBy(pid_t pid, const std::string& path);

}  // namespace orvalis::testing
