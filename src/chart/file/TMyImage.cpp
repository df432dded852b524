/*
 * Extends the rectangle record with the picture and its display fields, reading only what the
 * file's version carries and always writing them all.
 */
#include "TMyImage.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyImage::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyRectangle::LoadFromStream(in, version);
    Bitmap = in.readBitmapBlob("the picture");
    // Files older than XP9, or of unknown version, keep the defaults for these fields.
    if (version.from(FormatVersion::XP9)) {
        Brightness = in.readInt32("Brightness");
        Contrast = in.readInt32("Contrast");
        Transparent = in.readUInt8("Transparent");
        Border = in.readUInt8("Border");
        GrayScale = in.readUInt8("GrayScale");
    }
    if (version.from(FormatVersion::XPi)) {
        TransparentColor = in.readInt32("TransparentColor");
        // Stored as an int32 and narrowed to a byte; it is written back as an int32.
        TransparentMode = quint8(in.readInt32("TransparentMode"));
    }
}

void TMyImage::SaveToStream(ByteWriter &out) const
{
    TMyRectangle::SaveToStream(out);
    // Every field is written unconditionally, matching the newest layout that writeBytes declares.
    out.writeBitmapBlob(Bitmap);
    out.writeInt32(Brightness);
    out.writeInt32(Contrast);
    out.writeBool(Transparent);
    out.writeBool(Border);
    out.writeBool(GrayScale);
    out.writeInt32(TransparentColor);
    out.writeInt32(TransparentMode);
}
