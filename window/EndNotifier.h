#pragma once
#include <QString>

// Tells an operator who is not looking at the window that an update ended.
// Nothing here may wait for an answer or fail the update.
class TEndNotifier {
  public:
    virtual ~TEndNotifier() = default;
    // `summary` says that an update ended, `body` how; `sound` asks for a
    // sound as well.
    virtual void UpdateEnded(const QString& summary, const QString& body, bool sound) = 0;
};
