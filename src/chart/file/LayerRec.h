/*
 * A layer's name, id and visibility as stored in the file.
 */
#pragma once

#include <QString>

struct LayerRec
{
    QString LayerName;
    qint32 LayerId = 0;
    bool Visible = true;

    bool operator==(const LayerRec &) const = default;
};
