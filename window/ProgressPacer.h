#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

class QProgressBar;

// Moves a progress bar at most once per turn of the event loop, and only by
// a thousandth of its range or more: a fast link reports every block, and a
// repaint per block costs the host more than the block's own exchange. The
// newest position is kept; the range's ends are shown at once, so neither a
// new image's start nor a finished image waits for the loop.
class TProgressPacer final : public QObject {
  public:
    // The bar's own pacer, made on its first use and living as long as the bar.
    static TProgressPacer& Of(QProgressBar& bar);

    // Drops what was held for the old range and shows `minimum`.
    void SetRange(int32_t minimum, int32_t maximum);
    void SetPosition(int32_t position);
    // Shows what is held now, however little it moved.
    void Flush();
    // After each move of the bar.
    std::function<void()> OnMoved;

  private:
    explicit TProgressPacer(QProgressBar& bar);
    bool MovesEnough(int32_t position) const;
    void Show(int32_t position);
    void ShowHeld();

    QProgressBar& m_Bar;
    std::optional<int32_t> m_Held;
    bool m_Queued = false;
};
