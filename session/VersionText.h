#pragma once
#include <string>
#include <utility>
#include <vector>

#include "images/ImageAttributes.h"
#include "link/RadioQueries.h"
#include "texts/OperatorTexts.h"

// The version panel's headings and values for one block, in the panel's order.
struct TVersionLine {
    TOperatorText Heading; // "File Format Version"
    std::string Key;       // "fileFormatVersion", for machine-readable output
    TOperatorText Value;   // the radio's numbers, or "Not Applicable"

    // In English, as the log, the history and --json keep it.
    std::string ValueText() const { return ComposeText(Value); }
    bool operator==(const TVersionLine&) const = default;
};

std::vector<TVersionLine> FormatVersionLines(const TVersionBlock& block, RadioType radioType);
