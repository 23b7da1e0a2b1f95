/*
 * Finds the device path for a COM number: a non-blank binding wins for any number, else fixed
 * ranges apply, so COM34 gives /dev/ttyUSB1.
 */
#include "platform/qt/PortMap.h"

#include "platform/qt/Settings.h"

QString DevicePathForCom(int n, const TSettings& settings) {
    const QString bound = settings.Value(QStringLiteral("Ports/COM%1").arg(n)).trimmed();
    if (!bound.isEmpty())
        return bound;
    if (n >= 1 && n <= 32)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n >= 33 && n <= 48)
        return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
    if (n >= 49 && n <= HighestComNumber)
        return QStringLiteral("/dev/ttyACM%1").arg(n - 49);
    return QString();
}
