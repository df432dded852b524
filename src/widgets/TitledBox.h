#pragma once

#include <QGroupBox>

// A titled frame round one grid, with an optional bar (navigator, buttons) above it; the
// catalogue windows build their panes of it.
class TitledBox : public QGroupBox
{
public:
    TitledBox(const QString &title, const QString &name, QWidget *content,
              QWidget *bar = nullptr);
};
