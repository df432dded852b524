#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// A list to pick one item from, narrowed by typing, with OK and Cancel.
//
//     if (const auto name = ChoiceDialog::choose(this, QStringLiteral("Search"), names))
//         fillFrom(*name);
class ChoiceDialog
{
public:
    // The item chosen; nullopt when the user cancels.
    static std::optional<QString> choose(QWidget *parent, const QString &title,
                                         const QStringList &items);
};
