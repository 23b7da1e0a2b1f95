#include "qt/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString Organisation = QStringLiteral("Brantwick");
const QString Application = QStringLiteral("brantwick");

QString AtLine(int line, const char* what) {
    return QStringLiteral("line %1 %2").arg(line).arg(QLatin1String(what));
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

// What identifies one state of the file on disk; a stat that fails is a
// state too.
QByteArray Stamp(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return "errno " + QByteArray::number(errno);
    return QByteArray::number(quint64(info.st_dev)) + ' ' +
           QByteArray::number(quint64(info.st_ino)) + ' ' +
           QByteArray::number(quint64(info.st_mode)) + ' ' +
           QByteArray::number(qint64(info.st_size)) + ' ' +
           QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_mtim.tv_nsec));
}

QString ProblemOfFile(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) {
        // Absent, or under something that is not a folder: nothing to read.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return QStringLiteral("it cannot be read (%1)")
            .arg(QString::fromLocal8Bit(strerror(errno)));
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("it is a folder, not a settings file");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_size > MaxSettingsFileBytes)
        return QStringLiteral("it is larger than %1 bytes").arg(MaxSettingsFileBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    const QByteArray text = file.read(MaxSettingsFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    if (const QString problem = SettingsTextProblem(text); !problem.isEmpty())
        return problem;
    const QSettings reader(path, QSettings::IniFormat);
    switch (reader.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("it cannot be read");
    case QSettings::FormatError:
        break;
    }
    return QStringLiteral("it is not in the settings format");
}

QString WriteProblem(const QString& path) {
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("it is a folder, not a settings file");
    const QFileInfo folder(file.absolutePath());
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.filePath());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("it is read-only for this user");
    return QStringLiteral("it cannot be written");
}

} // namespace

// QSettings' own scopes give the user file and the read-only XDG system file
// behind it, whatever names the application object carries.
TSettings::TSettings() : m_Settings(MakeStore()) {
    m_Files << m_Settings->fileName()
            << QSettings(QSettings::IniFormat, QSettings::SystemScope, Organisation, Application)
                   .fileName();
}

TSettings::TSettings(const QString& filePath)
    : m_FilePath(filePath), m_Files{filePath}, m_Settings(MakeStore()) {}

TSettings::~TSettings() = default;

std::unique_ptr<QSettings> TSettings::MakeStore() const {
    if (m_FilePath.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, Organisation,
                                           Application);
    return std::make_unique<QSettings>(m_FilePath, QSettings::IniFormat);
}

QString TSettings::Value(const QString& key, const QString& fallback) const {
    return m_Settings->value(key, fallback).toString();
}

std::optional<QString> TSettings::RawValue(const QString& key) const {
    if (!m_Settings->contains(key))
        return std::nullopt;
    const QVariant value = m_Settings->value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool TSettings::SetValue(const QString& key, const QString& value, QString* error) {
    m_Settings->setValue(key, value);
    m_Settings->sync();
    const QString file = m_Settings->fileName();
    QString problem;
    if (m_Settings->status() == QSettings::AccessError)
        problem = WriteProblem(file);
    else if (m_Settings->status() == QSettings::FormatError)
        problem = QStringLiteral("it is not in the settings format");
    else if (QSettings(file, QSettings::IniFormat).value(key) != value)
        problem = QStringLiteral("the new value did not reach it");
    if (problem.isEmpty())
        return true;
    // What this object holds must not differ from the file: the last QSettings
    // on a file takes its unsaved changes with it.
    m_Settings.reset();
    m_Settings = MakeStore();
    if (error)
        *error = file + QStringLiteral(": ") + problem;
    return false;
}

QString TSettings::FilePath() const {
    return m_Settings->fileName();
}

QString TSettings::Problem() const {
    bool changed = false;
    QString first;
    for (const QString& file : m_Files) {
        const QByteArray stamp = Stamp(file);
        TCheck& check = m_Checks[file];
        if (check.stamp != stamp) {
            check = {stamp, ProblemOfFile(file)};
            changed = true;
        }
        if (first.isEmpty() && !check.problem.isEmpty())
            first = file + QStringLiteral(": ") + check.problem;
    }
    // The values follow a file repaired (or damaged) while the program runs.
    if (changed)
        m_Settings->sync();
    return first;
}

QString SettingsTextProblem(QByteArrayView text) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    if (!text.isValidUtf8())
        return QStringLiteral("it is not UTF-8 text");
    int line = 1;
    for (char c : text) {
        if (c == '\n')
            ++line;
        else if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r')
            return AtLine(line, "holds a control character");
        else if (c == 127)
            return AtLine(line, "holds a control character");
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
        if (c == ';' || c == '#') {
            while (at < size && text[at] != '\n')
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
                    return AtLine(first, "opens a quote that is not closed on that line");
                break;
            } else if (d == ';' && !quoted) {
                break;
            } else if (d == '=' && !quoted && equals < 0) {
                equals = at;
            }
        }
        if (quoted)
            return AtLine(first, "opens a quote that is not closed on that line");
        const QByteArrayView whole = Trimmed(text.sliced(start, std::min(at, size) - start));
        if (whole.startsWith('[')) {
            const qsizetype close = whole.indexOf(']');
            if (close < 0)
                return AtLine(first, "opens a section name without closing it with ]");
            if (close + 1 != whole.size())
                return AtLine(first, "has text after its section name");
            continue;
        }
        if (equals < 0)
            return AtLine(first, "is neither a section, a setting (name=value) nor a comment");
        if (Trimmed(text.sliced(start, equals - start)).isEmpty())
            return AtLine(first, "has a value without a setting name");
    }
    return {};
}

std::optional<std::string> TSettings::Text(const std::string& key) const {
    const std::optional<QString> value = RawValue(QString::fromStdString(key));
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

std::string TSettings::FileProblem() const {
    return Problem().toStdString();
}

bool TSettings::Store(const std::string& key, const std::string& value, std::string* error) {
    QString why;
    const bool stored = SetValue(QString::fromStdString(key), QString::fromStdString(value), &why);
    if (!stored && error)
        *error = why.toStdString();
    return stored;
}
