#include "qt/SupportFiles.h"

#include <QStandardPaths>

#include "qt/Settings.h"

QString SupportFilesDirectory() {
    // The generic location: the program's own would add the organisation and
    // application names a second time.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brantwick";
}

QString WireTracePath() {
    return SupportFilesDirectory() + "/brantwick-wire.log";
}

bool WireTraceWanted(const TSettings& settings) {
    return settings.Value("Support/WireTrace").trimmed().compare("true", Qt::CaseInsensitive) == 0;
}
