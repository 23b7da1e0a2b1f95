// The settings values the program parses itself: the password digest, the
// settings text check and a port binding, on arbitrary bytes.
#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <openssl/evp.h>
#include <string>
#include <unistd.h>

#include "fuzz/FuzzCheck.h"
#include "qt/PortMap.h"
#include "qt/Settings.h"
#include "passwords/FactoryPasswords.h"

namespace {

std::string Base64(const std::vector<uint8_t>& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                    static_cast<int>(bytes.size()));
    return out;
}

std::string Encode(const TPasswordDigest& digest) {
    return "pbkdf2-sha256$" + std::to_string(digest.Iterations) + "$" + Base64(digest.Salt) + "$" +
           Base64(digest.Hash);
}

void CheckDigest(std::string_view text) {
    TPasswordDigest digest;
    if (!ParsePasswordDigest(text, digest)) {
        FUZZ_CHECK(!PasswordMatchesDigest("pelican", std::string(text)));
        return;
    }
    FUZZ_CHECK(digest.Iterations >= 1 && digest.Iterations <= MaxPasswordDigestIterations);
    FUZZ_CHECK(!digest.Salt.empty() && digest.Hash.size() == 32);
    // The fields written out again read back the same.
    const std::string again = Encode(digest);
    TPasswordDigest reread;
    FUZZ_CHECK(ParsePasswordDigest(again, reread));
    FUZZ_CHECK(reread.Iterations == digest.Iterations && reread.Salt == digest.Salt &&
               reread.Hash == digest.Hash);
    if (digest.Iterations <= 8)
        FUZZ_CHECK(PasswordMatchesDigest("pelican", std::string(text)) ==
                   PasswordMatchesDigest("pelican", again));
}

// Text the check accepts must be read by QSettings without complaint, and a
// binding read from it is one device or one refusal, never both or neither.
void CheckSettingsText(const QByteArray& text) {
    const QString problem = QString::fromStdString(ComposeText(SettingsTextProblem(text)));
    if (!problem.isEmpty()) {
        static const QRegularExpression lineNumber(QStringLiteral("^line (\\d+) "));
        const QRegularExpressionMatch match = lineNumber.match(problem);
        if (match.hasMatch())
            FUZZ_CHECK(match.captured(1).toLongLong() <= text.count('\n') + 1);
        return;
    }
    // A fresh name each time: QSettings caches what it read per file.
    static int serial = 0;
    const QString path = QStringLiteral("/tmp/settings_fuzz-%1-%2.ini").arg(getpid()).arg(++serial);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    {
        const TSettings settings(path);
        FUZZ_CHECK(settings.Problem().isEmpty());
        for (int n : {1, 2}) {
            const TPortBinding binding = PortBindingForCom(n, settings);
            FUZZ_CHECK(binding.Device.isEmpty() != binding.Problem.Empty());
            FUZZ_CHECK(binding.Device.isEmpty() || binding.Device.startsWith(QLatin1Char('/')));
        }
    }
    QFile::remove(path);
}

void CheckBoundPath(const QString& path) {
    if (!BoundPathProblem(QStringLiteral("Ports/COM1"), path).Empty())
        return;
    FUZZ_CHECK(path.startsWith(QLatin1Char('/')));
    for (const QChar c : path)
        FUZZ_CHECK(c.category() != QChar::Other_Control);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDigest(bytes);
    const QByteArray text(bytes.data(), static_cast<qsizetype>(size));
    CheckSettingsText(text);
    CheckSettingsText("[Ports]\nCOM1=" + text);
    CheckBoundPath(QString::fromUtf8(text));
    return 0;
}
