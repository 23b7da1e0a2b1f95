#pragma once
#include <string>

#include "images/ImageAttributes.h"
#include "platform/ResourceStore.h"

// Which working files were joined completely. An image that was not joined
// must not be downloaded: its file is missing.
struct TExtractionResult {
    bool LoaderJoined = false;
    bool CodeJoined = false;
    // The system's reason ("No space left on device") when an image failed
    // because a file could not be written to the directory; empty when it
    // failed because a part could not be read from the store, or succeeded.
    std::string LoaderWriteError;
    std::string CodeWriteError;
};

// Writes the loader and code images of the chosen set as part files in
// `directory`, joins them into Loader.hex and Code.hex there, and removes the
// part files. The caller shows the boxes for the images that failed.
TExtractionResult ExtractImages(TResourceStore& store, const TImageAttributes& attributes,
                                bool bootSet, const std::string& directory);

// Joins base.1 .. base.count in `directory` into base.extension; returns its path.
std::string JoinParts(const std::string& directory, const std::string& base, int count,
                      const std::string& extension);
