// Writes the depot's schema script, the one `brantwick-cli depot init` runs,
// as the file a DBA runs with psql: to the file named, else to stdout.
#include <QFile>
#include <QSaveFile>

#include <cstdio>

#include "history/DepotSchema.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("Usage: depot-script [FILE]\n", stderr);
        return 2;
    }
    const QByteArray script = DepotInitScript().toUtf8();
    if (argc == 1)
        return std::fwrite(script.constData(), 1, size_t(script.size()), stdout) ==
                       size_t(script.size())
                   ? 0
                   : 1;
    // Whole or not at all: a build stopped halfway leaves no half a script.
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit()) {
        std::fprintf(stderr, "depot-script: cannot write %s: %s\n", argv[1],
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
