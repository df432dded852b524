/*
 * Adds a connector's tail after the line record: start and end shape numbers and link-point
 * indexes as four-byte ints, then a draw-style byte.
 */
#include "TMyLinkLine.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyLinkLine::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyLine::LoadFromStream(in, version);
    StartSpNo = in.readInt32("StartSpNo");
    StartSpPtId = in.readInt32("StartSpPtId");
    EndSpNo = in.readInt32("EndSpNo");
    EndSpPtId = in.readInt32("EndSpPtId");
    // Records older than XP5 have no draw-style byte and keep the default; the writer always
    // writes it.
    if (version.from(FormatVersion::XP5))
        LinkLineDrawStyle = in.readUInt8("LinkLineDrawStyle");
}

void TMyLinkLine::SaveToStream(ByteWriter &out) const
{
    TMyLine::SaveToStream(out);
    out.writeInt32(StartSpNo);
    out.writeInt32(StartSpPtId);
    out.writeInt32(EndSpNo);
    out.writeInt32(EndSpPtId);
    out.writeUInt8(LinkLineDrawStyle);
}
