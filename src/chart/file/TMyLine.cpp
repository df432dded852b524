/*
 * Reads and writes a line's arrow tail after the common shape record, in the same order both ways:
 * a four-byte angle, then one byte each for length, offset and style.
 */
#include "TMyLine.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyLine::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyShape::LoadFromStream(in, version);
    ArrowAngle = in.readInt32("ArrowAngle");
    ArrowLength = in.readUInt8("ArrowLength");
    ArrowOffset = in.readUInt8("ArrowOffset");
    ArrowStyle = in.readUInt8("ArrowStyle");
}

void TMyLine::SaveToStream(ByteWriter &out) const
{
    TMyShape::SaveToStream(out);
    out.writeInt32(ArrowAngle);
    out.writeUInt8(ArrowLength);
    out.writeUInt8(ArrowOffset);
    out.writeUInt8(ArrowStyle);
}
