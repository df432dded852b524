/*
 * TMyShape record unchanged; only the stored class name differs.
 */
#pragma once

#include "TMyShape.h"

class TMyBLine : public TMyShape
{
public:
    using TMyShape::TMyShape;
    QString ClassName() const override { return QStringLiteral("TMyBLine"); }
};
