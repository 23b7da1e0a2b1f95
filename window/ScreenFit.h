#pragma once
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

// `wanted`, or less where the screen `widget` is on is smaller: a view opens
// as wide as its columns where there is room, and never beyond the screen.
inline QSize FittedToScreen(const QSize& wanted, const QWidget* widget) {
    const QScreen* screen = widget->screen();
    if (!screen)
        return wanted;
    const QRect room = screen->availableGeometry();
    return wanted.boundedTo(QSize(room.width() * 9 / 10, room.height() * 9 / 10));
}
