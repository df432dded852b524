/*
 * Adds a text box's tail after the rectangle record: border and solid flag bytes, then, from XPa
 * on, the text lines, vertical and horizontal alignment and word wrap. Older records keep the
 * defaults for these.
 */
#include "TMyText.h"

#include "ByteReader.h"
#include "ByteWriter.h"

void TMyText::LoadFromStream(ByteReader &in, const FormatVersion &version)
{
    TMyRectangle::LoadFromStream(in, version);
    IsBorder = in.readUInt8("IsBorder");
    IsSolid = in.readUInt8("IsSolid");
    if (version.from(FormatVersion::XPa)) {
        const qint32 count = in.readCount("Lines", 4);
        // Lines is cleared so reading replaces any existing text rather than adding to it.
        Lines.clear();
        Lines.reserve(count);
        for (qint32 i = 0; i < count; ++i)
            Lines.append(in.readCountedText("Lines"));
        VAlignment = in.readUInt8("VAlignment");
        HAlignment = in.readUInt8("HAlignment");
        WordWrap = in.readUInt8("WordWrap");
    }
}

void TMyText::SaveToStream(ByteWriter &out) const
{
    TMyRectangle::SaveToStream(out);
    // Always written in the XPa layout, whatever version was read.
    out.writeBool(IsBorder);
    out.writeBool(IsSolid);
    out.writeInt32(qint32(Lines.size()));
    for (const QString &line : Lines)
        out.writeCountedText(line, "A text line");
    out.writeUInt8(VAlignment);
    out.writeUInt8(HAlignment);
    out.writeBool(WordWrap);
}
