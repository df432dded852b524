#pragma once

#include "TMyShape.h"

// A straight line; the other lines derive from it and share its arrow tail.
class TMyLine : public TMyShape
{
public:
    using TMyShape::TMyShape;
    QString ClassName() const override { return QStringLiteral("TMyLine"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    qint32 ArrowAngle = 30;
    quint8 ArrowLength = 10;
    quint8 ArrowOffset = 0;
    quint8 ArrowStyle = 0; // ANone
};
