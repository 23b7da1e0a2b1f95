#pragma once
#include <QString>

#include "images/ImageAttributes.h"
#include "link/RadioQueries.h"

// What the version panel shows for one block, label by label.
struct TVersionLabelTexts {
    QString FileVersion;
    QString DspVersion;
    QString ControllerVersion;
    QString HardwareRevision;
    QString SerialNumber;
    QString BootLoadVersion;
    QString TpxVersion;
};

TVersionLabelTexts FormatVersionLabels(const TVersionBlock& block, RadioType radioType);
