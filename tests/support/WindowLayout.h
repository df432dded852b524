#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// What a window's picture must show of its controls: each shown control whole inside the
// window, with a size, and none lying over another. One line per fault; a hidden control is
// passed over, and counted out of shown.
inline QStringList layoutFaults(QWidget &window, const QList<QWidget *> &controls,
                                int *shown = nullptr)
{
    QStringList faults;
    QList<QPair<QString, QRect>> places;
    for (QWidget *control : controls) {
        if (!control->isVisible())
            continue;
        const QString name = control->objectName();
        const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
        if (place.isEmpty())
            faults.append(name + QStringLiteral(" has no size"));
        else if (!window.rect().contains(place))
            faults.append(name + QStringLiteral(" reaches out of the window"));
        for (const auto &[otherName, other] : places) {
            if (place.intersects(other))
                faults.append(name + QStringLiteral(" lies over ") + otherName);
        }
        places.append({name, place});
    }
    if (shown)
        *shown = int(places.size());
    return faults;
}
