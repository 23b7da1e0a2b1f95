#pragma once
#include <QLabel>

// A label whose text may be longer than one line: it wraps at words and
// grows downwards, and the window with it.
inline QLabel* MakeWrappingLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A heading as a name: without the trailing colon a screen reader would say.
inline QString NameOfHeading(const QString& heading) {
    QString name = heading;
    if (name.endsWith(':'))
        name.chop(1);
    return name;
}
