/*
 * Declares the text box class: a rectangle whose tail holds border and solid flags, the text
 * lines, vertical and horizontal alignment bytes and a word-wrap flag.
 */
#pragma once

#include "TMyRectangle.h"

#include <QStringList>

// A text box.
class TMyText : public TMyRectangle
{
public:
    using TMyRectangle::TMyRectangle;
    QString ClassName() const override { return QStringLiteral("TMyText"); }
    void LoadFromStream(ByteReader &in, const FormatVersion &version) override;
    void SaveToStream(ByteWriter &out) const override;

    quint8 IsBorder = 0;
    quint8 IsSolid = 0;
    QStringList Lines;
    quint8 VAlignment = 0; // vaTop
    quint8 HAlignment = 0; // taLeftJustify
    quint8 WordWrap = 0;
};
