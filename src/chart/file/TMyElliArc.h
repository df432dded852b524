#pragma once

#include "TMyShape.h"

// An elliptic arc, chord or sector.
class TMyElliArc : public TMyShape
{
public:
    using TMyShape::TMyShape;
    QString ClassName() const override { return QStringLiteral("TMyElliArc"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    quint8 ArcMode = 0; // amCircle
    quint8 ArcStyle = 0; // asArc
};
