/*
 * Declares the ruler line class, whose stored tail adds a show-user-info flag, a tick style and
 * the user-info text.
 */
#pragma once

#include "TMyLine.h"

// A measuring ruler.
class TMyRuleLine : public TMyLine
{
public:
    using TMyLine::TMyLine;
    QString ClassName() const override { return QStringLiteral("TMyRuleLine"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    quint8 ShowUserInfo = 0;
    quint8 TickStyle = 0; // tsLine
    QString UserInfo;
};
