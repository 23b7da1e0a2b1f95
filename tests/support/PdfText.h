#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <string>

// What poppler's tools (package poppler-utils) read from a PDF: a missing
// tool fails the test rather than passing it unread.
inline std::string PopplerOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << tool.toStdString() << " does not start: install poppler-utils";
        return {};
    }
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// The text of a PDF; with `layout`, each line as it stands on the page, so
// that cells side by side stay on one line.
inline std::string PdfText(const std::string& path, bool layout = false) {
    QStringList arguments;
    if (layout)
        arguments << "-layout";
    arguments << "-enc"
              << "UTF-8" << QString::fromStdString(path) << "-";
    return PopplerOutput("pdftotext", arguments);
}

// pdfinfo's "Pages:", "Page size:" and the rest, one per line.
inline std::string PdfInfo(const std::string& path) {
    return PopplerOutput("pdfinfo", {QString::fromStdString(path)});
}
