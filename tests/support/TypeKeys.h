#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Keys go where the keyboard is, one at a time, as a user types them; '\t' is Tab and '\n' Enter.
inline void typeKeys(const QString &keys, int msPerKey = 0)
{
    for (const QChar key : keys) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the keyboard";
        if (key == u'\t')
            QTest::keyClick(target, Qt::Key_Tab);
        else if (key == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClick(target, key.toLatin1());
        QTest::qWait(msPerKey);
    }
}
