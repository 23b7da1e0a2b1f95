#pragma once
// The firmware set this program embeds, as a benchmark checks a radio
// against it: the images the radio must keep and the erase pause it gets.
#include <string>
#include <vector>

#include "bench/support/EmbeddedResource.h"
#include "download/FlashUpdate.h"
#include "images/ImageAttributes.h"
#include "platform/MessagePump.h"
#include "qt/QtResourceStore.h"
#include "tests/support/RadioProcess.h"
#include "tests/support/SavedImages.h"

struct TSampleSet {
    int RadioType = 0;
    int PauseTicks = 0;
    double PauseSeconds = 0;
    std::vector<uint8_t> Loader; // as the radio keeps them
    std::vector<uint8_t> Code;

    // False when the embedded attributes cannot be read.
    bool Load() {
        TQtResourceStore resources;
        TImageAttributes attributes;
        if (!LoadImageAttributes(resources, attributes))
            return false;
        RadioType =
            IntendedRadioType(attributes.Series, attributes.Branch, attributes.Platform == 0);
        PauseTicks = ErasePauseFor(RadioType, false).Ticks;
        PauseSeconds = PauseTicks * TickMilliseconds / 1000.0;
        std::string code;
        for (int n = 1; n <= attributes.AppCodeParts; ++n)
            code += EmbeddedResource(QString("CODE_%1").arg(n));
        Loader = AsSent(SRecordData(EmbeddedResource("LOADER_1")));
        Code = AsSent(SRecordData(code));
        return true;
    }

    // Empty when the radio that saved into `dir` kept both images whole; else
    // what differs.
    std::string ImagesProblem(const TTempDir& dir) const {
        const std::string loader = Difference(ReadWhole(dir.File("image1.bin")), Loader);
        const std::string code = Difference(ReadWhole(dir.File("image2.bin")), Code);
        std::string problem;
        if (!loader.empty())
            problem = "loader image differs from the set: " + loader;
        if (!code.empty())
            problem += std::string(problem.empty() ? "" : "; ") +
                       "code image differs from the set: " + code;
        return problem;
    }
};
