#include "window/WindowMenus.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <utility>

#include "window/ControlNames.h"

QFrame* TWindowMenus::MakeMenuRow(QWidget& window, const TMenuCommands& commands,
                                  const QList<QAction*>& fileActions) {
    auto* row = new QFrame(&window);
    auto* fileMenu = new QMenu(tr("&File"), &window);
    fileMenu->addActions(fileActions);
    auto* viewMenu = new QMenu(tr("&View"), &window);
    auto* historyMenu = new QMenu(tr("Hi&story"), &window);
    auto* helpMenu = new QMenu(tr("&Help"), &window);
    const struct {
        QMenu* menu;
        QString text;
        const char* name;
        const std::function<void()>& command;
    } actions[] = {
        {fileMenu, tr("E&xit"), ControlName::ExitCommand, commands.Exit},
        {viewMenu, tr("&Bench"), ControlName::BenchCommand, commands.ShowBench},
        {historyMenu, tr("&Update History..."), ControlName::UpdateHistoryCommand,
         commands.ShowUpdateHistory},
        {historyMenu, tr("&Radios..."), ControlName::RadiosCommand, commands.ShowRadios},
        {helpMenu, tr("Show Update &Log"), ControlName::ShowUpdateLogCommand,
         commands.ShowUpdateLog},
        {helpMenu, tr("&About"), ControlName::AboutCommand, commands.ShowAbout},
    };
    for (const auto& action : actions) {
        QAction* made = action.menu->addAction(action.text);
        made->setObjectName(action.name);
        QObject::connect(made, &QAction::triggered, &window, action.command);
    }
    const std::pair<QMenu*, const char*> menus[] = {{fileMenu, ControlName::FileMenuButton},
                                                    {viewMenu, ControlName::ViewMenuButton},
                                                    {historyMenu, ControlName::HistoryMenuButton},
                                                    {helpMenu, ControlName::HelpMenuButton}};
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (auto [menu, name] : menus) {
        auto* button = new QToolButton(row);
        button->setObjectName(name);
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The caption alone, without the drop-down arrow a menu button draws.
        button->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
        layout->addWidget(button);
    }
    layout->addStretch();
    return row;
}
