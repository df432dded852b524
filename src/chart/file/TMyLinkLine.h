#pragma once

#include "TMyLine.h"

// A connector between link points of two shapes (by ShapeNo and link-point index).
class TMyLinkLine : public TMyLine
{
public:
    using TMyLine::TMyLine;
    QString ClassName() const override { return QStringLiteral("TMyLinkLine"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    qint32 StartSpNo = -1;
    qint32 StartSpPtId = -1;
    qint32 EndSpNo = -1;
    qint32 EndSpPtId = -1;
    quint8 LinkLineDrawStyle = 0; // lldsHV
};
