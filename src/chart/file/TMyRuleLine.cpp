/*
 * Extends the line record with a ruler's tail: a user-info flag byte, a tick-style byte and a
 * counted user-info text, written back in that order.
 */
#include "TMyRuleLine.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyRuleLine::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyLine::LoadFromStream(in, version);
    ShowUserInfo = in.readUInt8("ShowUserInfo");
    TickStyle = in.readUInt8("TickStyle");
    UserInfo = in.readCountedText("UserInfo");
}

void TMyRuleLine::SaveToStream(ByteWriter &out) const
{
    TMyLine::SaveToStream(out);
    out.writeBool(ShowUserInfo);
    out.writeUInt8(TickStyle);
    out.writeCountedText(UserInfo, "UserInfo");
}
