/*
 * Carries history questions to worker threads and their answers back. Post queues a job stamped
 * with the current generation; the worker runs it through Ask, which makes, registers and if need
 * be drops the source, then emits a signal carrying the same number. Lambdas connected in Worker
 * take that signal on the reader's thread and pass it on only if the number is still current.
 * Restart raises the number, which turns work under way stale, and cancels the registered sources.
 */
#include "window/HistoryReader.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QThread>
#include <functional>
#include <memory>
#include <utility>

#include "history/HistoryFormat.h"
#include "history/HistorySource.h"

namespace {

// A batch of radios goes to the window at this many rows or after this long,
// whichever comes first: the first rows show at once, and a hundred thousand
// never arrive as one insertion the view must digest.
constexpr size_t RadiosBatchRows = 1000;
constexpr qint64 RadiosBatchMs = 100;
// How long a closing view waits for a reader's thread to end: a cancelled
// question ends at once, a connection being made does not.
constexpr unsigned long ReaderEndWaitMs = 100;

} // namespace

// The question methods run on the worker's thread, one after another, as Post queues them. That is
// why m_Source and the remembered failure need no lock, while what lies in m_Shared is atomic or
// locked.
class THistoryReader::TReadWorker final : public QObject {
    Q_OBJECT

  public:
    // Runs on the reader's thread, before moveToThread, so it opens nothing: the source is made in
    // Ask. The references come from the m_Shared member, as the parameter has been moved from;
    // this needs m_Shared declared before them.
    TReadWorker(THistoryOrigin origin, QString filePath, QString depotUri,
                std::shared_ptr<TShared> shared)
        : m_Origin(origin), m_FilePath(std::move(filePath)), m_DepotUri(std::move(depotUri)),
          m_Shared(std::move(shared)), m_Generation(m_Shared->Generation),
          m_Asking(m_Shared->Asking[origin]) {}

    void Records(int generation, const THistoryFilter& page) {
        THistoryPage result;
        TOperatorText problem;
        const bool answered = Ask(
            generation,
            [&](THistorySource& source) {
                return source.Read(
                    page,
                    [&](const THistoryRecord& record, const THistoryPosition& position) {
                        result.Records.push_back(record);
                        result.Last = position;
                        return !Stale(generation);
                    },
                    problem);
            },
            problem);
        if (Stale(generation))
            return;
        if (answered)
            emit RecordsRead(generation, result);
        else
            emit Failed(generation, hqRecords, problem);
    }

    void Count(int generation, const THistoryFilter& filter) {
        int64_t count = 0;
        TOperatorText problem;
        const bool answered = Ask(
            generation,
            [&](THistorySource& source) { return source.Count(filter, count, problem); }, problem);
        if (Stale(generation))
            return;
        if (answered)
            emit RecordsCounted(generation, count);
        else
            emit Failed(generation, hqCount, problem);
    }

    // 2,500 radios that arrive fast enough go out as 1,000, 1,000 and a closing 500 with `last`
    // set. After exactly 2,000 the closing batch is empty but still sent, since `last` is what
    // ends the question for the reader.
    void Radios(int generation, const TRadioFilter& filter) {
        TSharedTexts shared;
        std::vector<TRadioRow> batch;
        QElapsedTimer sinceBatch;
        // Started before the source is made, so a slow connection uses up the interval and the
        // first radio then goes out on its own.
        sinceBatch.start();
        TOperatorText problem;
        const bool answered = Ask(
            generation,
            [&](THistorySource& source) {
                return source.Radios(
                    filter,
                    [&](const TRadioSummary& radio) {
                        if (Stale(generation))
                            return false;
                        batch.push_back(RadioRowOf(radio, shared));
                        if (batch.size() >= RadiosBatchRows ||
                            sinceBatch.elapsed() >= RadiosBatchMs) {
                            emit RadiosRead(generation, std::exchange(batch, {}), false);
                            sinceBatch.restart();
                        }
                        return true;
                    },
                    problem);
            },
            problem);
        if (Stale(generation))
            return;
        if (answered)
            emit RadiosRead(generation, batch, true);
        else
            emit Failed(generation, hqRadios, problem);
    }

    void Export(int generation, const THistoryFilter& filter, const QString& path) {
        THistoryExport result;
        result.Path = path;
        // QSaveFile writes to a temporary file and replaces `path` only on commit: a failed or
        // stale export leaves an earlier file there as it was. A path that cannot be opened is
        // reported before the source is asked.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(HistoryCsvHeader()) < 0) {
            result.WriteProblem = file.errorString();
            emit RecordsExported(generation, result);
            return;
        }
        // Streamed a record at a time: the whole history never sits in
        // memory, whatever its length.
        bool written = true;
        const bool answered = Ask(
            generation,
            [&](THistorySource& source) {
                return source.Read(
                    filter,
                    [&](const THistoryRecord& record, const THistoryPosition&) {
                        written = file.write(HistoryCsvRow(record)) >= 0;
                        result.Records += written;
                        return written && !Stale(generation);
                    },
                    result.ReadProblem);
            },
            result.ReadProblem);
        if (Stale(generation))
            return; // the file is left unwritten
        // The order of the tests matters: commit runs only after the rows were written and the
        // source answered. When the read failed instead, Written becomes false and ReadProblem
        // holds the reason.
        if (!written || (answered && !file.commit()))
            result.WriteProblem = file.errorString();
        else
            result.Written = answered;
        emit RecordsExported(generation, result);
    }

  signals:
    void RecordsRead(int generation, const THistoryPage& page);
    void RecordsCounted(int generation, qint64 count);
    void RadiosRead(int generation, const std::vector<TRadioRow>& rows, bool last);
    void RecordsExported(int generation, const THistoryExport& result);
    void Failed(int generation, THistoryQuestion question, const TOperatorText& problem);

  private:
    bool Stale(int generation) const { return generation != m_Generation.load(); }

    // Puts `ask` to the source, made on first use, where Restart can cancel
    // it; false with `problem` when it was not answered. Once a question of
    // a generation failed, the others fail alike without asking: a depot
    // that did not answer the page would keep its count waiting as long.
    bool Ask(int generation, const std::function<bool(THistorySource&)>& ask,
             TOperatorText& problem) {
        if (Stale(generation))
            return false;
        // Generations start at 0, so the initial -1 matches none. The failure is remembered per
        // worker: a failed depot does not fail this station's questions, and a Restart lets the
        // depot be tried again.
        if (generation == m_FailedGeneration) {
            problem = m_FailedProblem;
            return false;
        }
        if (!m_Source)
            m_Source =
                m_Origin == hoDepot ? DepotHistory(m_DepotUri, problem) : FileHistory(m_FilePath);
        bool answered = false;
        if (m_Source) {
            {
                const std::lock_guard<std::mutex> lock(m_Asking.Lock);
                // Tested again under the lock because Restart raises the generation before taking
                // it. Either this sees the new number and asks nothing, or the source is
                // registered first and Restart finds it to cancel.
                if (Stale(generation))
                    return false;
                m_Asking.Source = m_Source.get();
                m_Asking.Generation = generation;
                m_Asking.Cancelled = false;
            }
            answered = ask(*m_Source);
            bool cancelled = false;
            {
                // Unregistered under the lock before the source can be destroyed, so Restart never
                // calls Cancel on a dead one.
                const std::lock_guard<std::mutex> lock(m_Asking.Lock);
                m_Asking.Source = nullptr;
                cancelled = m_Asking.Cancelled;
            }
            // A cancelled source answers nothing more: the next question
            // makes another.
            if (cancelled)
                m_Source.reset();
        }
        if (!answered) {
            m_FailedGeneration = generation;
            m_FailedProblem = problem;
        }
        return answered;
    }

    const THistoryOrigin m_Origin;
    const QString m_FilePath;
    const QString m_DepotUri;
    const std::shared_ptr<TShared> m_Shared;
    const std::atomic<int>& m_Generation;
    TAsking& m_Asking;
    std::unique_ptr<THistorySource> m_Source;
    int m_FailedGeneration = -1;
    TOperatorText m_FailedProblem;
};

THistoryReader::THistoryReader(QString filePath, QString depotUri, QObject* parent)
    : QObject(parent), m_FilePath(std::move(filePath)), m_DepotUri(std::move(depotUri)),
      m_Shared(std::make_shared<TShared>()) {}

THistoryReader::~THistoryReader() {
    // A depot's statement ends at once, a stream at its next row.
    Restart();
    for (TWorker& worker : m_Workers) {
        if (!worker.Thread)
            continue;
        // quit takes effect once the running job returns. A thread that outlasts the wait must
        // lose its parent, or the reader's destruction would delete a running QThread, which Qt
        // answers by ending the program.
        worker.Thread->quit();
        if (worker.Thread->wait(ReaderEndWaitMs))
            continue;
        // Within the connect timeout the thread ends, its worker and source
        // with it; the window need not wait for that.
        worker.Thread->setParent(nullptr);
        // The thread may finish between the wait and this connect, and the signal would be missed;
        // the isFinished test covers that. A second deleteLater is harmless.
        connect(worker.Thread, &QThread::finished, worker.Thread, &QObject::deleteLater);
        if (worker.Thread->isFinished())
            worker.Thread->deleteLater();
    }
}

// m_Waiting is touched only on the reader's thread and goes to 0 here, as answers of older
// generations are not counted down. With three questions open it drops from 3 to 0, and their late
// answers change nothing.
void THistoryReader::Restart() {
    const int generation = ++m_Shared->Generation;
    m_Waiting = 0;
    for (TAsking& asking : m_Shared->Asking) {
        const std::lock_guard<std::mutex> lock(asking.Lock);
        if (asking.Source && asking.Generation != generation) {
            asking.Source->Cancel();
            asking.Cancelled = true;
        }
    }
}

// Makes the thread and worker at the first question and returns the same ones after that. The
// worker has no parent, since moveToThread refuses an object with one, and the thread starts only
// after the connections are made.
THistoryReader::TReadWorker& THistoryReader::Worker(THistoryOrigin origin) {
    TWorker& made = m_Workers[origin];
    if (made.Worker)
        return *made.Worker;
    made.Thread = new QThread(this);
    made.Thread->setObjectName(origin == hoDepot ? "depot reader" : "history reader");
    made.Worker = new TReadWorker(origin, m_FilePath, m_DepotUri, m_Shared);
    made.Worker->moveToThread(made.Thread);
    // Its source closes on its own thread, as its connection must.
    connect(made.Thread, &QThread::finished, made.Worker, &QObject::deleteLater);
    // Each answer is taken only while it is one to a question still asked.
    const auto answered = [this](int generation, bool last) {
        if (generation != m_Shared->Generation.load())
            return false;
        // `last` counts as 1 or 0: a batch of radios that is not the closing one leaves its
        // question waiting.
        m_Waiting -= last;
        return true;
    };
    connect(
        made.Worker, &TReadWorker::RecordsRead, this,
        [this, answered](int generation, const THistoryPage& page) {
            if (answered(generation, true))
                emit RecordsRead(page);
        },
        Qt::QueuedConnection);
    connect(
        made.Worker, &TReadWorker::RecordsCounted, this,
        [this, answered](int generation, qint64 count) {
            if (answered(generation, true))
                emit RecordsCounted(count);
        },
        Qt::QueuedConnection);
    connect(
        made.Worker, &TReadWorker::RadiosRead, this,
        [this, answered](int generation, const std::vector<TRadioRow>& rows, bool last) {
            if (answered(generation, last))
                emit RadiosRead(rows, last);
        },
        Qt::QueuedConnection);
    connect(
        made.Worker, &TReadWorker::RecordsExported, this,
        [this, answered](int generation, const THistoryExport& result) {
            if (answered(generation, true))
                emit RecordsExported(result);
        },
        Qt::QueuedConnection);
    connect(
        made.Worker, &TReadWorker::Failed, this,
        [this, answered](int generation, THistoryQuestion question, const TOperatorText& problem) {
            if (answered(generation, true))
                emit Failed(question, problem);
        },
        Qt::QueuedConnection);
    made.Thread->start();
    return *made.Worker;
}

// Runs on the reader's thread. The generation is read now, not when the job runs, so a Restart in
// between makes the job stale. Jobs for one origin run in the order posted; those for the other
// run beside them.
template <class TJob> void THistoryReader::Post(THistoryOrigin origin, TJob job) {
    ++m_Waiting;
    TReadWorker* worker = &Worker(origin);
    QMetaObject::invokeMethod(
        worker,
        [job = std::move(job), worker, generation = m_Shared->Generation.load()] {
            job(*worker, generation);
        },
        Qt::QueuedConnection);
}

void THistoryReader::ReadRecords(THistoryOrigin origin, const THistoryFilter& page) {
    // The filter is copied into the job, as the caller's may be gone by the time it runs.
    Post(origin, [page](TReadWorker& worker, int generation) { worker.Records(generation, page); });
}

void THistoryReader::CountRecords(THistoryOrigin origin, const THistoryFilter& filter) {
    Post(origin,
         [filter](TReadWorker& worker, int generation) { worker.Count(generation, filter); });
}

void THistoryReader::ReadRadios(THistoryOrigin origin, const TRadioFilter& filter) {
    Post(origin,
         [filter](TReadWorker& worker, int generation) { worker.Radios(generation, filter); });
}

void THistoryReader::ExportRecords(THistoryOrigin origin, const THistoryFilter& filter,
                                   const QString& path) {
    Post(origin, [filter, path](TReadWorker& worker, int generation) {
        worker.Export(generation, filter, path);
    });
}

#include "HistoryReader.moc"
