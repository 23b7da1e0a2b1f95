#pragma once
#include <QString>

class QLabel;
class QTableView;
class QVBoxLayout;
class QWidget;

// What the history's views are built of alike: a table of rows of one
// height, and a status line with a warning icon shown for a problem.
QTableView* AddRowTable(QWidget& view, QVBoxLayout& layout, const char* objectName,
                        const QString& accessibleName);
struct TStatusLine {
    QLabel* Icon = nullptr;
    QLabel* Text = nullptr;
};
TStatusLine AddStatusLine(QWidget& view, QVBoxLayout& layout, const char* objectName);
