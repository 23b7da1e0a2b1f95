#include "qt/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SmallFile.h"
#include "qt/QtTexts.h"
#include "session/SessionTexts.h"
#include "settingsfile/KnownSettings.h"
#include "texts/PlatformTexts.h"

namespace {

const QString SettingsFileName = QStringLiteral("Brantwick/brantwick.ini");

std::string SystemError(int error) {
    return QString::fromLocal8Bit(strerror(error)).toStdString();
}

TOperatorText Unreadable(int error) {
    return Text(otSettingsUnreadableBecause, {SystemError(error)});
}

TOperatorText TooLarge() {
    return Text(otSettingsTooLarge, {std::to_string(MaxSettingsFileBytes)});
}

// "<file>: <why>"
TOperatorText OfFile(const QString& path, const TOperatorText& problem) {
    return Text(otFileProblem, {path.toStdString(), problem});
}

// What identifies one state of the file on disk; a stat that fails is a
// state too.
QByteArray Stamp(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return "errno " + QByteArray::number(errno);
    // Mode and owner count as well as size and time, so a file made readable by chmod is checked
    // again. Neither form of the stamp is empty, so an empty stamp in a source forces a check.
    return QByteArray::number(quint64(info.st_dev)) + ' ' +
           QByteArray::number(quint64(info.st_ino)) + ' ' +
           QByteArray::number(quint64(info.st_mode)) + ' ' +
           QByteArray::number(quint64(info.st_uid)) + ' ' +
           QByteArray::number(qint64(info.st_size)) + ' ' +
           QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_mtim.tv_nsec));
}

TOperatorText KindProblem(mode_t mode) {
    if (S_ISDIR(mode))
        return Text(otSettingsIsFolder);
    return Text(otSettingsNotRegular);
}

// The file is read only once it is known to be a regular one: opening a FIFO
// would wait for a writer, and a device may act on being opened.
TOperatorText ProblemOfFile(const QString& path, std::vector<TMisplacedSetting>& misplaced) {
    misplaced.clear();
    const TSmallFile file =
        ReadSmallFile(QFile::encodeName(path).toStdString(), MaxSettingsFileBytes);
    switch (file.Result) {
    case sfMissing:
        // Absent, or under something that is not a folder: nothing to read.
        return {};
    case sfNotRegular:
        return KindProblem(file.Mode);
    case sfTooLarge:
        return TooLarge();
    case sfUnreadable:
        return Unreadable(file.Error);
    case sfRead:
        break;
    }
    const TSettingsText text = ReadSettingsText(file.Text);
    if (!text.Problem.Empty())
        return text.Problem;
    const QSettings reader(path, QSettings::IniFormat);
    switch (reader.status()) {
    case QSettings::NoError:
        misplaced = MisplacedSettings(text);
        return {};
    case QSettings::AccessError:
        return Text(otSettingsUnreadable);
    case QSettings::FormatError:
        break;
    }
    return Text(otSettingsNotIni);
}

TOperatorText WriteProblem(const QString& path) {
    const QFileInfo file(path);
    if (file.isDir())
        return Text(otSettingsIsFolder);
    const QFileInfo folder(file.absolutePath());
    if (folder.exists() && !folder.isDir())
        return Text(otSettingsParentNotFolder, {folder.filePath().toStdString()});
    if (file.exists() && !file.isWritable())
        return Text(otSettingsReadOnly);
    return Text(otSettingsNotWritable);
}

// QSettings writes its groups and their keys in its own order and drops
// comments; the file gets back what the operator wrote, with only the one
// value set as QSettings wrote it.
TOperatorText KeepLayout(const QString& file, const std::string& before, const QString& key) {
    const std::string path = QFile::encodeName(file).toStdString();
    const TSmallFile after = ReadSmallFile(path, MaxSettingsFileBytes);
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    const std::string group = slash < 0 ? std::string() : key.left(slash).toStdString();
    const std::string name = key.mid(slash + 1).toStdString();
    const std::optional<std::string> written =
        after.Result == sfRead ? WrittenValue(after.Text, group, name) : std::nullopt;
    // What QSettings wrote stays, and the check of the value read back decides.
    if (!written || !ReadSettingsText(before).Problem.Empty())
        return {};
    const std::string laidOut = WithValue(before, group, name, *written);
    if (laidOut == after.Text)
        return {};
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(laidOut.data(), qint64(laidOut.size())) != qint64(laidOut.size()) ||
        !out.commit())
        return WriteProblem(file);
    return {};
}

bool IsPasswordSetting(const QString& key) {
    return key == QLatin1String(ApplicationPasswordSetting) ||
           key == QLatin1String(BootPasswordSetting);
}

// Every absolute folder of XDG_CONFIG_DIRS, in its order, as QSettings reads
// them; /etc/xdg where none is set.
QStringList SystemSettingsFiles() {
    QStringList files;
    // With XDG_CONFIG_DIRS set to "/a:rel:/b", the files under /a and /b are listed in that order
    // and "rel" is skipped. The list is never empty, which SystemFilePath relies on.
    const QStringList folders =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders)
        if (QDir::isAbsolutePath(folder))
            files << QDir::cleanPath(folder) + QLatin1Char('/') + SettingsFileName;
    if (files.isEmpty())
        files << QStringLiteral("/etc/xdg/") + SettingsFileName;
    files.removeDuplicates();
    return files;
}

QString UserSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + SettingsFileName;
}

bool SameFile(const QString& a, const QString& b) {
    // Comparing cleaned paths works even when the file does not exist yet; device and inode then
    // catch one file reached by two names, such as through a link.
    if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
        QDir::cleanPath(QFileInfo(b).absoluteFilePath()))
        return true;
    struct stat first {};
    struct stat second {};
    return stat(QFile::encodeName(a).constData(), &first) == 0 &&
           stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace

TSettings::TSettings() : TSettings(UserSettingsFile(), false) {}

TSettings::TSettings(const QString& filePath) : TSettings(filePath, true) {}

TSettings::TSettings(const QString& written, bool writtenOnly) : m_WrittenOnly(writtenOnly) {
    m_Sources.push_back({written, {}, {}, {}, nullptr});
    for (const QString& system : SystemSettingsFiles()) {
        if (!m_WritesSystemFile && SameFile(written, system)) {
            m_WritesSystemFile = true;
            m_PasswordOrder.push_back(0);
            continue;
        }
        m_PasswordOrder.push_back(m_Sources.size());
        m_Sources.push_back({system, {}, {}, {}, nullptr});
    }
    if (!m_WritesSystemFile)
        m_PasswordOrder.push_back(0);
    Refresh();
}

TSettings::~TSettings() = default;

void TSettings::Refresh(TSource& source) const {
    const QByteArray stamp = Stamp(source.path);
    if (stamp == source.stamp)
        return;
    source.stamp = stamp;
    source.problem = ProblemOfFile(source.path, source.misplaced);
    if (!source.problem.Empty())
        source.reader.reset();
    // The values follow a file repaired (or damaged) while the program runs.
    else if (source.reader)
        source.reader->sync();
    else
        source.reader = std::make_unique<QSettings>(source.path, QSettings::IniFormat);
}

void TSettings::Refresh() const {
    for (TSource& source : m_Sources)
        Refresh(source);
}

std::vector<const TSettings::TSource*> TSettings::PasswordOrder() const {
    std::vector<const TSource*> order;
    for (size_t index : m_PasswordOrder)
        order.push_back(&m_Sources[index]);
    return order;
}

const TSettings::TSource* TSettings::PasswordSource(const QString& key) const {
    const std::vector<const TSource*> order = PasswordOrder();
    const size_t holder = PasswordHolder(Layers(order, key));
    return holder < order.size() ? order[holder] : nullptr;
}

std::vector<TSettingsLayer> TSettings::Layers(const std::vector<const TSource*>& order,
                                              const QString& key) const {
    std::vector<TSettingsLayer> layers;
    for (const TSource* source : order)
        layers.push_back({source->path.toStdString(), source == &m_Sources.front(),
                          Holds(*source, key), source->problem});
    return layers;
}

std::vector<TSettingsLayer> TSettings::SystemFirstLayers(const std::string& key) const {
    Refresh();
    return Layers(PasswordOrder(), QString::fromStdString(key));
}

std::vector<TOperatorText> TSettings::Notices() const {
    Refresh();
    std::vector<TOperatorText> notices;
    for (const TSource& source : m_Sources) {
        for (const TMisplacedSetting& setting : source.misplaced)
            notices.push_back(MisplacedSettingText(source.path.toStdString(), setting));
        if (m_WrittenOnly)
            break;
    }
    return notices;
}

bool TSettings::Holds(const TSource& source, const QString& key) const {
    return source.reader && source.reader->contains(key);
}

// A key such as Ports/COM5 comes from the written file, and from the system files only if it is
// missing there and the object was not made for one given file. Password keys ignore that
// restriction: the system files are asked first in either case, so a user's own file cannot
// override them.
std::optional<QVariant> TSettings::Lookup(const QString& key) const {
    Refresh();
    if (IsPasswordSetting(key)) {
        const TSource* source = PasswordSource(key);
        return source ? std::optional<QVariant>(source->reader->value(key)) : std::nullopt;
    }
    for (const TSource& source : m_Sources) {
        if (Holds(source, key))
            return source.reader->value(key);
        if (m_WrittenOnly)
            break;
    }
    return std::nullopt;
}

QString TSettings::Value(const QString& key, const QString& fallback) const {
    const std::optional<QVariant> value = Lookup(key);
    return value ? value->toString() : fallback;
}

std::optional<QString> TSettings::RawValue(const QString& key) const {
    const std::optional<QVariant> value = Lookup(key);
    if (!value)
        return std::nullopt;
    // An unquoted a,b arrives as a list of two, for which toString would give an empty string;
    // joining it gives a,b again.
    if (value->typeId() == QMetaType::QStringList)
        return value->toStringList().join(QLatin1Char(','));
    return value->toString();
}

bool TSettings::SetValue(const QString& key, const QString& value, QString* error) {
    TSource& written = m_Sources.front();
    const QString file = written.path;
    Refresh(written);
    TOperatorText problem = written.problem;
    if (problem.Empty()) {
        const TSmallFile before =
            ReadSmallFile(QFile::encodeName(file).toStdString(), MaxSettingsFileBytes);
        QSettings& store = *written.reader;
        store.setValue(key, value);
        store.sync();
        if (store.status() == QSettings::AccessError)
            problem = WriteProblem(file);
        else if (store.status() == QSettings::FormatError)
            problem = ::Text(otSettingsNotIni);
        else
            problem = KeepLayout(file, before.Text, key);
        if (problem.Empty() && QSettings(file, QSettings::IniFormat).value(key) != value)
            problem = ::Text(otSettingsValueLost);
        if (problem.Empty())
            return true;
        // What this object holds must not differ from the file: the last
        // QSettings on a file takes its unsaved changes with it.
        written.reader.reset();
        written.stamp.clear();
        Refresh(written);
    }
    if (error)
        *error = QString::fromStdString(ComposeText(OfFile(file, problem)));
    return false;
}

QString TSettings::FilePath() const {
    return m_Sources.front().path;
}

QString TSettings::SystemFilePath() const {
    // This is the first system file, or the written file when it is that one.
    return m_Sources[m_PasswordOrder.front()].path;
}

bool TSettings::WritesSystemFile() const {
    return m_WritesSystemFile;
}

TOperatorText TSettings::ProblemText() const {
    Refresh();
    for (const TSource& source : m_Sources) {
        if (!source.problem.Empty())
            return OfFile(source.path, source.problem);
        if (m_WrittenOnly)
            break;
    }
    return {};
}

QString TSettings::Problem() const {
    return QString::fromStdString(ComposeText(ProblemText()));
}

TOperatorText TSettings::PasswordProblemText() const {
    if (TOperatorText problem = ProblemText(); !problem.Empty())
        return problem;
    return PasswordFilesProblem(*this);
}

QString TSettings::PasswordProblem() const {
    return QString::fromStdString(ComposeText(PasswordProblemText()));
}

// Goes through RawValue, so a value with unquoted commas arrives whole.
std::optional<std::string> TSettings::Text(const std::string& key) const {
    const std::optional<QString> value = RawValue(QString::fromStdString(key));
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

TOperatorText TSettings::FileProblem() const {
    return PasswordProblemText();
}

bool TSettings::Store(const std::string& key, const std::string& value, std::string* error) {
    QString why;
    const bool stored = SetValue(QString::fromStdString(key), QString::fromStdString(value), &why);
    if (!stored && error)
        *error = why.toStdString();
    return stored;
}

QString HistoryDatabase(const TSettings& settings) {
    // The INI reader splits an unquoted value at its commas.
    return settings.RawValue("History/Database").value_or(QString()).trimmed();
}

namespace {
const QString LastPortSetting = QStringLiteral("Window/LastPort");
} // namespace

int LastChosenComNumber(const TSettings& settings) {
    // "COM12" gives 12; a missing value, "ttyS0" or "COMx" gives 0. The range is not checked here,
    // so "COM99" gives 99.
    QString value = settings.Value(LastPortSetting);
    if (!value.startsWith(QLatin1String("COM")))
        return 0;
    bool number = false;
    const int n = value.mid(3).toInt(&number);
    return number ? n : 0;
}

void RememberChosenComNumber(TSettings& settings, int comNumber) {
    const QString value = QStringLiteral("COM%1").arg(comNumber);
    // Writes only when the choice differs from what a lookup gives, which spares the file a write
    // each time the same port is chosen.
    if (settings.Value(LastPortSetting) != value)
        settings.SetValue(LastPortSetting, value);
}
