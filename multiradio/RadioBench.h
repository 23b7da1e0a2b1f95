#pragma once
#include <QJsonObject>
#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "multiradio/BenchRadio.h"

// Several radios, one process each, started with one password and stopped
// together or one by one. The radios share nothing but the password.
class TRadioBench final : public QObject {
    Q_OBJECT
  public:
    TRadioBench(const std::vector<TPortChoice>& ports, const TBenchCommand& command,
                QObject* parent = nullptr);

    size_t Count() const { return m_Radios.size(); }
    TBenchRadio& Radio(size_t index) { return *m_Radios[index]; }
    const TBenchRadio& Radio(size_t index) const { return *m_Radios[index]; }

    void StartAll(const std::optional<std::string>& password);
    void StopAll();
    bool Running() const;
    bool AllFinished() const;

    // Once all have finished: the most serious of their outcomes, and one
    // object with each radio's result under "results", in the ports' order.
    TSessionOutcome CombinedOutcome() const;
    QJsonObject CombinedResult() const;

  signals:
    void AllRadiosFinished();

  private:
    TBenchCommand m_Command;
    std::vector<std::unique_ptr<TBenchRadio>> m_Radios;
};
