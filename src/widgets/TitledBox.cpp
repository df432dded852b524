/*
 * Puts the optional bar above the content in a tight vertical layout inside a group box with the
 * given title and object name.
 */
#include "TitledBox.h"

#include <QVBoxLayout>

TitledBox::TitledBox(const QString &title, const QString &name, QWidget *content, QWidget *bar)
    : QGroupBox(title)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    if (bar)
        layout->addWidget(bar);
    layout->addWidget(content);
}
