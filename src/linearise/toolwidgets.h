#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QString>

// Small helpers the re-linearising tool's frames build their controls with.
namespace ToolWidgets {

inline QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

inline QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Room for the widest text a label shows, so that the window keeps its
// width when a read fills it.
inline void reserveWidth(QLabel *label, const QString &widest)
{
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widest) + 4);
}

} // namespace ToolWidgets
