#pragma once

#include <QDialog>
#include <vector>

class QListWidget;

// The dialog in which the user shows, hides and orders a grid's columns or a window's groups.
class ColumnChooser : public QDialog
{
    Q_OBJECT
public:
    struct Item
    {
        QString key;
        QString caption;
        bool visible = true;
        bool operator==(const Item &) const = default;
    };

    explicit ColumnChooser(QWidget *parent = nullptr);

    void setItems(const std::vector<Item> &items);
    std::vector<Item> items() const; // in the order the user left them
    QListWidget *list() const { return m_list; }
    void moveCurrent(int step);

private:
    QListWidget *m_list;
};
