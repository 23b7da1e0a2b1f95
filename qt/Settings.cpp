#include "qt/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qt/QtTexts.h"
#include "session/SessionTexts.h"

namespace {

const QString SettingsFileName = QStringLiteral("Brantwick/brantwick.ini");

TOperatorText AtLine(int line, TTextId what) {
    return Text(what, {std::to_string(line)});
}

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && Blank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && (Blank(text.back()) || text.back() == '\r'))
        text.chop(1);
    return text;
}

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

// Reads the file only once it is known to be a regular one: opening a FIFO
// would wait for a writer, and a device may act on being opened.
TOperatorText ProblemOfFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (stat(name.constData(), &info) != 0) {
        // Absent, or under something that is not a folder: nothing to read.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return Unreadable(errno);
    }
    if (!S_ISREG(info.st_mode))
        return KindProblem(info.st_mode);
    if (info.st_size > MaxSettingsFileBytes)
        return TooLarge();
    // Replaced by a FIFO since the look: O_NONBLOCK opens it without waiting.
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Unreadable(errno);
    QByteArray text;
    TOperatorText problem;
    if (fstat(fd, &info) != 0) {
        problem = Unreadable(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = KindProblem(info.st_mode);
    } else {
        text.resize(MaxSettingsFileBytes + 1);
        qsizetype size = 0;
        while (size < text.size()) {
            const ssize_t got =
                read(fd, text.data() + size, static_cast<size_t>(text.size() - size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                problem = Unreadable(errno);
                break;
            }
            if (got == 0)
                break;
            size += got;
        }
        text.truncate(size);
        if (problem.Empty() && size > MaxSettingsFileBytes)
            problem = TooLarge();
    }
    close(fd);
    if (!problem.Empty())
        return problem;
    if (TOperatorText textProblem = SettingsTextProblem(text); !textProblem.Empty())
        return textProblem;
    const QSettings reader(path, QSettings::IniFormat);
    switch (reader.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return Text(otSettingsUnreadable);
    case QSettings::FormatError:
        break;
    }
    return Text(otSettingsNotIni);
}

// Only this user and root may change a file whose password digests count;
// a sticky folder (/tmp) keeps others from replacing a file they do not own.
TOperatorText TrustProblem(const QString& path) {
    const uid_t self = geteuid();
    const auto foreign = [self](uid_t owner) { return owner != self && owner != 0; };
    constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;
    struct stat file {};
    if (stat(QFile::encodeName(path).constData(), &file) == 0 && S_ISREG(file.st_mode) &&
        ((file.st_mode & OthersWrite) != 0 || foreign(file.st_uid)))
        return Text(otSettingsOthersMayChange);
    struct stat folder {};
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    if (stat(folderName.constData(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
        (foreign(folder.st_uid) ||
         ((folder.st_mode & OthersWrite) != 0 && (folder.st_mode & S_ISVTX) == 0)))
        return Text(otSettingsFolderOthersMayChange);
    return {};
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

bool IsPasswordSetting(const QString& key) {
    return key == QLatin1String(ApplicationPasswordSetting) ||
           key == QLatin1String(BootPasswordSetting);
}

// Every absolute folder of XDG_CONFIG_DIRS, in its order, as QSettings reads
// them; /etc/xdg where none is set.
QStringList SystemSettingsFiles() {
    QStringList files;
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
    m_Sources.push_back({written, {}, {}, nullptr});
    for (const QString& system : SystemSettingsFiles()) {
        if (!m_WritesSystemFile && SameFile(written, system)) {
            m_WritesSystemFile = true;
            m_PasswordOrder.push_back(0);
            continue;
        }
        m_PasswordOrder.push_back(m_Sources.size());
        m_Sources.push_back({system, {}, {}, nullptr});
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
    source.problem = ProblemOfFile(source.path);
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
    for (const TSource* source : PasswordOrder())
        if (Holds(*source, key))
            return source;
    return nullptr;
}

bool TSettings::Holds(const TSource& source, const QString& key) const {
    return source.reader && source.reader->contains(key);
}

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
        QSettings& store = *written.reader;
        store.setValue(key, value);
        store.sync();
        if (store.status() == QSettings::AccessError)
            problem = WriteProblem(file);
        else if (store.status() == QSettings::FormatError)
            problem = ::Text(otSettingsNotIni);
        else if (QSettings(file, QSettings::IniFormat).value(key) != value)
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
    // Every file a digest is looked for in before it is found must be sound
    // and trusted: the first to hold one decides.
    for (const char* setting : {ApplicationPasswordSetting, BootPasswordSetting}) {
        for (const TSource* source : PasswordOrder()) {
            TOperatorText problem = source->problem;
            if (problem.Empty())
                problem = TrustProblem(source->path);
            if (!problem.Empty())
                return OfFile(source->path, problem);
            if (Holds(*source, QLatin1String(setting)))
                break;
        }
    }
    return {};
}

QString TSettings::PasswordProblem() const {
    return QString::fromStdString(ComposeText(PasswordProblemText()));
}

TOperatorText TSettings::PasswordNotice(const char* setting) const {
    Refresh();
    const QString key = QLatin1String(setting);
    const TSource& written = m_Sources.front();
    const TSource* holder = PasswordSource(key);
    if (!holder || holder == &written || !Holds(written, key))
        return {};
    return ::Text(otPasswordSettingUnused,
                  {setting, written.path.toStdString(), holder->path.toStdString()});
}

std::string TSettings::PasswordOverride(const char* setting) const {
    Refresh();
    const QString key = QLatin1String(setting);
    const TSource& written = m_Sources.front();
    const TSource* holder = PasswordSource(key);
    if (!holder || holder == &written)
        return {};
    return (key + QStringLiteral(" is set for every user in %1, which holds over %2")
                      .arg(holder->path, written.path))
        .toStdString();
}

TOperatorText SettingsTextProblem(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (!text.isValidUtf8())
        return Text(otSettingsNotUtf8);
    int line = 1;
    for (char c : text) {
        if (c == '\n')
            ++line;
        else if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r')
            return AtLine(line, otSettingsLineControl);
        else if (c == 127)
            return AtLine(line, otSettingsLineControl);
    }

    // Lines as QSettings splits them: a quote runs on over line ends, a
    // backslash takes the next character with it, and a ';' outside quotes
    // starts a comment.
    line = 1;
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
            ++at;
            continue;
        }
        if (Blank(c) || c == '\r') {
            ++at;
            continue;
        }
        // QSettings ends a comment at a lone CR too: what follows is a line.
        if (c == ';' || c == '#') {
            while (at < size && text[at] != '\n' && text[at] != '\r')
                ++at;
            continue;
        }
        const int first = line;
        const qsizetype start = at;
        qsizetype equals = -1;
        bool quoted = false;
        for (; at < size; ++at) {
            const char d = text[at];
            if (d == '\\') {
                if (++at < size && text[at] == '\r' && at + 1 < size && text[at + 1] == '\n')
                    ++at;
                if (at < size && text[at] == '\n')
                    ++line;
            } else if (d == '"') {
                quoted = !quoted;
            } else if (d == '\n' || d == '\r') {
                if (quoted)
                    return AtLine(first, otSettingsLineOpenQuote);
                break;
            } else if (d == ';' && !quoted) {
                break;
            } else if (d == '=' && !quoted && equals < 0) {
                equals = at;
            }
        }
        if (quoted)
            return AtLine(first, otSettingsLineOpenQuote);
        const QByteArrayView whole = Trimmed(text.sliced(start, std::min(at, size) - start));
        if (whole.startsWith('[')) {
            const qsizetype close = whole.indexOf(']');
            if (close < 0)
                return AtLine(first, otSettingsLineOpenSection);
            if (close + 1 != whole.size())
                return AtLine(first, otSettingsLineAfterSection);
            continue;
        }
        if (equals < 0)
            return AtLine(first, otSettingsLineNoSetting);
        if (Trimmed(text.sliced(start, equals - start)).isEmpty())
            return AtLine(first, otSettingsLineNoName);
    }
    return {};
}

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
    QString value = settings.Value(LastPortSetting);
    if (!value.startsWith(QLatin1String("COM")))
        return 0;
    bool number = false;
    const int n = value.mid(3).toInt(&number);
    return number ? n : 0;
}

void RememberChosenComNumber(TSettings& settings, int comNumber) {
    const QString value = QStringLiteral("COM%1").arg(comNumber);
    if (settings.Value(LastPortSetting) != value)
        settings.SetValue(LastPortSetting, value);
}
