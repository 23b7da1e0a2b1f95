#pragma once
#include <string>

// mkdir -p, new folders 0700; 0 or the errno of the folder that could not be
// made.
int MakePrivateFolders(const std::string& directory);

// Opens <directory>/<name> for appending (or anew when `truncate`), creating
// the folder and the file (0600) when missing. Refused without waiting: a
// FIFO or device in its place (it could block or swallow the text), and a
// symbolic link (it could lead the text anywhere). The descriptor, or -1 with
// the reason in `problem` ("<path>: <why>").
int OpenAppendFile(const std::string& directory, const std::string& name, bool truncate,
                   std::string& problem);
