#pragma once
#include <QCoreApplication>
#include <QList>
#include <functional>

class QAction;
class QFrame;
class QWidget;

// What the menus do, the same wherever they are shown: the main window's
// commands, so that the bench opens the one history, log and About.
struct TMenuCommands {
    std::function<void()> Exit;
    std::function<void()> ShowBench;
    std::function<void()> ShowUpdateHistory;
    std::function<void()> ShowRadios;
    std::function<void()> ShowUpdateLog;
    std::function<void()> ShowAbout;
};

// The row of menus (File, View, History, Help) across the top of `window`,
// its actions named as the tests find them; `fileActions`, the window's own,
// head the File menu.
class TWindowMenus {
    Q_DECLARE_TR_FUNCTIONS(TWindowMenus)
  public:
    static QFrame* MakeMenuRow(QWidget& window, const TMenuCommands& commands,
                               const QList<QAction*>& fileActions = {});
};
