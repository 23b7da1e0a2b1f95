/*
 * Turns COM numbers into device paths, from a binding in the settings or else from a fixed table,
 * and answers questions about the device behind a port. ComPort builds the TPortChoice that the
 * other methods take, so a refused binding reaches them as an empty Device.
 */
#include "qt/PortMap.h"

#include "qt/QtTexts.h"
#include "qt/Settings.h"
#include "qt/UdevPorts.h"

namespace {

// COM35, for example, gives /dev/ttyUSB2. Numbers outside the table give an empty string.
QString BuiltInDevice(int n) {
    if (n >= 1 && n <= 32)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n >= 33 && n <= 48)
        return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
    if (n >= 49 && n <= HighestComNumber)
        return QStringLiteral("/dev/ttyACM%1").arg(n - 49);
    return QString();
}

} // namespace

TOperatorText BoundPathProblem(const QString& key, const QString& path) {
    const auto refused = [&](TTextId why) { return Text(why, {key.toStdString()}); };
    // Trimming serves this test alone. The path itself is kept as written, so one with a leading
    // space fails the next check.
    if (path.trimmed().isEmpty())
        return refused(otSettingEmpty);
    if (!path.startsWith(QLatin1Char('/')))
        return refused(otSettingNotAbsolute);
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return refused(otSettingControlCharacter);
    return {};
}

TPortBinding PortBindingForCom(int n, const TSettings& settings) {
    if (!settings.Problem().isEmpty())
        return {BuiltInDevice(n), {}};
    const QString key = QStringLiteral("Ports/COM%1").arg(n);
    const std::optional<QString> bound = settings.RawValue(key);
    if (!bound)
        return {BuiltInDevice(n), {}};
    // An empty device goes with the problem; falling back to the table could open a different port
    // than the one configured.
    if (TOperatorText problem = BoundPathProblem(key, *bound); !problem.Empty())
        return {{}, problem};
    return {*bound, {}};
}

QString DevicePathForCom(int n, const TSettings& settings) {
    return PortBindingForCom(n, settings).Device;
}

TPortChoice TSettingsPortDirectory::ComPort(int comNumber) const {
    const TPortBinding binding = PortBindingForCom(comNumber, m_Settings);
    return {"COM" + std::to_string(comNumber), binding.Device.toStdString(), binding.Problem};
}

TPortProbe TSettingsPortDirectory::Probe(const TPortChoice& port) const {
    return ProbePort(port.Device);
}

TDoctorReport TSettingsPortDirectory::Examine(const TPortChoice& port) const {
    // Without a device there is nothing to look up, so the base class answers.
    if (port.Device.empty())
        return TPortDirectory::Examine(port);
    const TUdevPorts database;
    return ExamineDevice(database, port.Device);
}

std::string TSettingsPortDirectory::SlotLabelOf(const TPortChoice& port) const {
    if (port.Device.empty())
        return {};
    const TUdevPorts database;
    return SlotLabel(SlotOf(DescribeDevice(database, port.Device), m_Settings));
}
