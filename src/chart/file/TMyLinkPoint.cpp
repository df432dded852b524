/*
 * Appends a one-byte Size to the rectangle record, on load and on save alike.
 */
#include "TMyLinkPoint.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyLinkPoint::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyRectangle::LoadFromStream(in, version);
    Size = in.readUInt8("Size");
}

void TMyLinkPoint::SaveToStream(ByteWriter &out) const
{
    TMyRectangle::SaveToStream(out);
    out.writeUInt8(Size);
}
