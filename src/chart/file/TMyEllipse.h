/*
 * TMyRectangle record unchanged; only the stored class name differs.
 */
#pragma once

#include "TMyRectangle.h"

class TMyEllipse : public TMyRectangle
{
public:
    using TMyRectangle::TMyRectangle;
    QString ClassName() const override { return QStringLiteral("TMyEllipse"); }
};
