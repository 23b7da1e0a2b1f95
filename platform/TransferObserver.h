#pragma once
#include <cstdint>
#include <string>

// How the downloads, the queries and the update session report to whoever
// watches them: a window, a command line, a log, a test. Nothing here may
// block for long; a front end that needs the operator's answer asks through
// its own interface.
class TTransferObserver {
  public:
    virtual ~TTransferObserver() = default;
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void SetProgressRange(int32_t minimum, int32_t maximum) = 0;
    virtual void SetProgressPosition(int32_t position) = 0;
    // Names what the bar now counts ("Loader", "Code", "Page 2 of 3").
    virtual void SetProgressLabel(const std::string&) {}
};

// Watches nothing: for callers that only want the result.
class TSilentObserver final : public TTransferObserver {
  public:
    void ShowStatus(const std::string&) override {}
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgressPosition(int32_t) override {}
};
