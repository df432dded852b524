#pragma once

#include "GridColumn.h"

#include <QString>
#include <QVariant>

// The text a grid shows for a stored value of one of its columns: dates in the workstation's
// short form, money to the cent, ticks as 1 / 0, look-ups by their listed name. The cells, the
// find box and the group captions all show this text.
class GridFormat
{
public:
    static QString text(const GridColumn &column, const QVariant &value);
};
