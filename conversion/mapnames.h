// The names a source map written beside an MSD file gives its files: the MSD
// file by its own name, and each source by its path from the map's folder.
#pragma once

#include <string>

/// The name of the MSD file at `strMsdPath`, without its folder.
std::string MapFileField(const std::string& strMsdPath);

/// The path of `strSourcePath` from the folder of `strMapPath`, both as given
/// on the command line, with "/" between names (on Windows "\" is taken for
/// one too; on POSIX it is a byte of a name, as ":" is). A
/// path that cannot be related to the map's folder without knowing the
/// current folder (one absolute, the other not, or a map folder that goes up
/// with "..") is given as it stands.
std::string MapSourceName(const std::string& strMapPath, const std::string& strSourcePath);
