#pragma once

#include "TForm.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <vector>

namespace uitest {

// Presses and releases a key through the window system, as a person's key
// press arrives: at the window, then at its focused control.
inline void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Types text, Cyrillic included, into whichever control has the focus.
inline void type(const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}

// The objects that a screen reader is told stand in this relation to the
// object, as Qt's accessibility interfaces report them to AT-SPI.
inline std::vector<QObject *> related(QObject *object, QAccessible::Relation relation)
{
    std::vector<QObject *> objects;
    for (const auto &[other, kind] :
         QAccessible::queryAccessibleInterface(object)->relations(relation))
        objects.push_back(other->object());
    return objects;
}

inline bool waitActive(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// What a modal message box showed while it was up.
struct Notice
{
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool otherWindowsBlocked = false;
    QWidget *owner = nullptr;
};

// Arms a timer that waits for the next modal message box, records it, runs
// the optional probe while it is up, and closes it with the given key.
inline void answerNextNotice(Notice &notice, Qt::Key key = Qt::Key_Return,
                             std::function<void(QMessageBox *)> probe = {})
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [&notice, poll, key, probe] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        notice.seen = true;
        notice.title = box->windowTitle();
        notice.text = box->text();
        notice.icon = box->icon();
        notice.owner = box->parentWidget();
        for (QAbstractButton *button : box->buttons())
            notice.buttons << button->text();
        if (probe)
            probe(box);
        QTest::keyClick(box, key);
    });
    poll->start();
}

} // namespace uitest
