/*
 * Reads and writes the base shape record, then the two one-byte arc fields, in the same order both
 * ways.
 */
#include "TMyElliArc.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyElliArc::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyShape::LoadFromStream(in, version);
    ArcMode = in.readUInt8("ArcMode");
    ArcStyle = in.readUInt8("ArcStyle");
}

void TMyElliArc::SaveToStream(ByteWriter &out) const
{
    TMyShape::SaveToStream(out);
    out.writeUInt8(ArcMode);
    out.writeUInt8(ArcStyle);
}
