/*
 * TMyPolyLine record unchanged; only the stored class name differs.
 */
#pragma once

#include "TMyPolyLine.h"

class TMyFreeLine : public TMyPolyLine
{
public:
    using TMyPolyLine::TMyPolyLine;
    QString ClassName() const override { return QStringLiteral("TMyFreeLine"); }
};
