#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/TransferObserver.h"

enum TBoxKind : int32_t { bkInformation, bkWarning, bkCritical, bkQuestion };
enum TBoxAnswer : int32_t { baOk, baYes, baNo };

enum TSessionState : int32_t {
    ssIdle,
    ssUpdating,
    // Stopped, but the update still unwinds below: no new one may start yet.
    ssStopping,
    ssReading,
};

// What a front end (the window, the command line) gives an update session:
// where its events and texts go and how the operator answers it. Texts come
// as ids with arguments, for the front end to compose in its language.
class TSessionFrontEnd : public TTransferObserver {
  public:
    // The password as typed, or nothing when the operator withdrew.
    virtual std::optional<std::string> AskPassword(bool bootUpdate) = 0;
    // A message to acknowledge; a bkQuestion is answered baYes or baNo.
    virtual TBoxAnswer ShowBox(const TOperatorText& text, const TOperatorText& caption,
                               TBoxKind kind) = 0;
    virtual void StateChanged(TSessionState state) = 0;
};
