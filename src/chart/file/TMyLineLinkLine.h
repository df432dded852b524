/*
 * A link-point shape class adding only its own class name.
 */
#pragma once

#include "TMyLinkPoint.h"

class TMyLineLinkLine : public TMyLinkPoint
{
public:
    using TMyLinkPoint::TMyLinkPoint;
    QString ClassName() const override { return QStringLiteral("TMyLineLinkLine"); }
};
