#pragma once
#include <QGroupBox>

#include "images/ImageAttributes.h"

class QGridLayout;
class QLabel;
class QRadioButton;

// "Intended Target Radio": which radios the embedded firmware set is for, and,
// for a set that carries both, the choice of the application or the boot
// images. The choice is locked while an update runs, so the window never
// shows another choice than the one being sent.
class TTargetPanel final : public QGroupBox {
    Q_OBJECT

  public:
    explicit TTargetPanel(QWidget* parent);

    // Until the set's record was read the design captions stay.
    void ShowAttributes(const TImageAttributes& attributes);
    // Puts the choice's heading in `row` at `column`, Application beside it
    // and Boot below. The choice is hidden until OfferChoice.
    void PlaceChoiceIn(QGridLayout& grid, int row, int column);
    void OfferChoice();
    bool IsBootChosen() const;
    void LockChoice(bool locked);

  private:
    QLabel* m_SeriesHeading;
    QLabel* m_Series;
    QLabel* m_UpgradeTypeHeading;
    QLabel* m_UpgradeType;
    QLabel* m_PlatformHeading;
    QLabel* m_Platform;
    QLabel* m_BranchHeading;
    QLabel* m_Branch;
    QLabel* m_ChoiceHeading;
    QRadioButton* m_Application;
    QRadioButton* m_Boot;
};
