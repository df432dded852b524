/*
 * Declares the link-point shape: a rectangle-family class whose only extra stored field is a
 * one-byte Size, default 4.
 */
#pragma once

#include "TMyRectangle.h"

// A point to which connectors attach.
class TMyLinkPoint : public TMyRectangle
{
public:
    using TMyRectangle::TMyRectangle;
    QString ClassName() const override { return QStringLiteral("TMyLinkPoint"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    quint8 Size = 4;
};
