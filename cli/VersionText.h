#pragma once
#include <string>
#include <utility>
#include <vector>

#include "images/ImageAttributes.h"
#include "link/RadioQueries.h"

// The version panel's headings and values for one block, in the panel's order.
struct TVersionLine {
    std::string Heading; // "File Format Version"
    std::string Key;     // "fileFormatVersion", for machine-readable output
    std::string Value;
};

std::vector<TVersionLine> FormatVersionLines(const TVersionBlock& block, RadioType radioType);
