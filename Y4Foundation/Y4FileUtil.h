#pragma once

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Windows-path helpers over the file system. None throws; failures are false, with the Windows error left for
// GetLastError where the call sets one.

// The folder separator used when paths are joined.
extern const Y4String Y4PathSeparator;

bool pathExists(const Y4String& path);
// Moves source to destination (destination first), also across volumes.
bool moveFile(const Y4String& destination, const Y4String& source, bool replace);
bool deleteFile(const Y4String& path);
// Creates every missing folder of the path; an existing folder is not an error.
bool createDirectories(const Y4String& path);
// Deletes the folder with everything in it, stopping at the first entry that cannot be deleted. A link inside the
// tree is removed as a link: what it points to is left alone.
bool removeDirectoryTree(const Y4String& path);
// Full path of the running program's file.
Y4String getModulePath();

}  // namespace Zorv
