/*
 * TMyGroup record unchanged; only the stored class name differs.
 */
#pragma once

#include "TMyGroup.h"

class TMyCombine : public TMyGroup
{
public:
    using TMyGroup::TMyGroup;
    QString ClassName() const override { return QStringLiteral("TMyCombine"); }
};
