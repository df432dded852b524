/*
 * Builds a modal pick-list dialog on the stack. A search box filters the list by case-insensitive
 * substring, and OK, a double-click or Cancel ends it. The chosen text is read after exec returns,
 * while the dialog still owns its children.
 */
#include "ChoiceDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

std::optional<QString> ChoiceDialog::choose(QWidget *parent, const QString &title,
                                            const QStringList &items)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto *search = new QLineEdit(&dialog);
    auto *list = new QListWidget(&dialog);
    list->addItems(items);
    // The first item starts selected, so OK without typing returns it. An empty list has no
    // current item and yields nullopt.
    list->setCurrentRow(0);
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString &text) {
        QListWidgetItem *firstShown = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            item->setHidden(!item->text().contains(text, Qt::CaseInsensitive));
            if (!item->isHidden() && !firstShown)
                firstShown = item;
        }
        // OK takes what is shown, never an item the search has hidden.
        if (!list->currentItem() || list->currentItem()->isHidden())
            list->setCurrentItem(firstShown);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(search);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    // A cleared or hidden current item makes OK give nullopt, the same as Cancel.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem()
        || list->currentItem()->isHidden())
        return std::nullopt;
    return list->currentItem()->text();
}
