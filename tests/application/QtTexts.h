#pragma once

#include "UiTest.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>

namespace uitest {

// The texts of a menu and of its submenus, without access-key marks and
// without the shortcut that follows a tab.
inline void collectTexts(const QMenu *menu, QStringList &texts)
{
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text().section(u'\t', 0, 0).remove(u'&');
        if (action->menu())
            collectTexts(action->menu(), texts);
    }
}

// Opens a context menu the way a right click does and reads it while it is
// up, whether it runs a loop of its own or not. Some controls offer none.
inline QStringList contextMenuTexts(QWidget *target, bool expected = true)
{
    QStringList texts;
    bool seen = false;
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        collectTexts(menu, texts);
        seen = true;
        menu->close();
        poll->stop();
        poll->deleteLater();
    });
    poll->start();
    // A right click: the button first, which some controls need to set up
    // their menu, then the menu request.
    const QPoint at(target->width() / 2, target->height() / 2);
    QTest::mouseClick(target, Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    const bool cameUp = QTest::qWaitFor([&] { return seen; }, expected ? 2000 : 200);
    EXPECT_TRUE(cameUp || !expected) << "no menu came up";
    if (!cameUp) {
        poll->stop();
        poll->deleteLater();
    }
    return texts;
}

// The buttons of the next message box, and the menu its text would offer
// (Qt's message box shows none, though its text can be selected).
inline QStringList noticeTexts(std::function<void()> show)
{
    Notice notice;
    QStringList menu;
    answerNextNotice(notice, Qt::Key_Return, [&menu](QMessageBox *box) {
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        menu = contextMenuTexts(label, false);
    });
    show();
    EXPECT_TRUE(notice.seen);
    return notice.buttons + menu;
}

} // namespace uitest
