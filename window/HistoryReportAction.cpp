/*
 * Turns the selected serial number into a saved PDF in one blocking pass. Run checks the serial
 * number, fetches the latest update from a source made for this call, asks for a path, writes the
 * report and tells the outcome. The steps that involve the operator go through the callbacks
 * m_ChooseFile and m_Tell, which the constructor fills with dialogs and the setters may replace.
 */
#include "window/HistoryReportAction.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <optional>

#include "qt/Translations.h"
#include "report/UpdateReport.h"
#include "session/SerialNumber.h"

namespace {

QString Shown(const TOperatorText& text) {
    return QString::fromStdString(ComposeText(text, OperatorTextTranslator()));
}

// Drawing a page takes a moment; the pointer says so meanwhile.
class TBusyCursor {
  public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; a copy would
    // restore twice.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

THistoryReportAction::THistoryReportAction(TOpenSource openSource,
                                           std::function<QString()> selectedSerial, QWidget* parent)
    : QObject(parent), m_OpenSource(std::move(openSource)),
      m_SelectedSerial(std::move(selectedSerial)) {
    m_ChooseFile = [](QWidget* owner, const QString& suggested) {
        return QFileDialog::getSaveFileName(owner, tr("Customer Report"), suggested,
                                            tr("PDF files (*.pdf)"));
    };
    m_Tell = [](QWidget* owner, const QString& text, bool problem) {
        QMessageBox box(problem ? QMessageBox::Warning : QMessageBox::Information,
                        tr("Customer Report"), text, QMessageBox::Ok, owner);
        box.exec();
    };
}

QWidget* THistoryReportAction::ParentWidget() const {
    return qobject_cast<QWidget*>(parent());
}

bool THistoryReportAction::Run() {
    const std::optional<std::string> serial =
        WholeSerialNumber(m_SelectedSerial().trimmed().toStdString());
    if (!serial) {
        m_Tell(ParentWidget(), tr("Select a record of the radio whose report you want."), true);
        return false;
    }
    // Looked up before the file is asked for: a radio without an update has
    // no report to save.
    TOperatorText problem;
    std::optional<THistoryRecord> update;
    {
        // A depot's answer is bounded by its connect and statement timeouts.
        const TBusyCursor busy;
        // The block ends before a message box opens, so the operator does not face it under a wait
        // pointer. The source is closed by then too.
        if (const std::unique_ptr<THistorySource> source = m_OpenSource(problem))
            update = LatestUpdate(*source, *serial, problem);
    }
    if (!update) {
        m_Tell(ParentWidget(), Shown(problem), true);
        return false;
    }
    const QString suggested =
        QDir::homePath() + "/" + tr("report-%1.pdf").arg(QString::fromStdString(*serial));
    const QString path = m_ChooseFile(ParentWidget(), suggested);
    // An empty path is a cancel and ends without a message, unlike the other failures.
    if (path.isEmpty())
        return false;
    {
        const TBusyCursor busy;
        problem = WriteUpdateReport(*update, path);
    }
    if (!problem.Empty()) {
        m_Tell(ParentWidget(), Shown(problem), true);
        return false;
    }
    // Both values go in through one arg call: chained calls would also replace a "%2" that came in
    // with the first value.
    m_Tell(ParentWidget(),
           tr("Wrote the report on the latest update of %1 to %2.")
               .arg(QString::fromStdString(*serial), QFileInfo(path).absoluteFilePath()),
           false);
    return true;
}
