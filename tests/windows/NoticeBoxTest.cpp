// The notice box laid out as the classic message box, read from its
// widgets and its pixels; and its coming back when a window manager
// minimises it while the program's window stays on screen, since that
// window takes no input then. The desktop tests do the same at the screen.

#include "LayerForm.h"
#include "TApplication.h"
#include "UiTest.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct Layout
{
    QRect box, text, ink;
    std::vector<QRect> buttons;
    QFontInfo font{QFont()}, windowFont{QFont()};
};

// The rectangle of the pixels darker than the face colour inside an area.
QRect inkIn(const QImage &image, const QRect &area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Shows a notice over a window of the layer and measures it while it is up.
void noticeLayout(const QString &text, int flags, Layout &seen)
{
    TLayerForm *form = nullptr;
    Application->CreateForm(form);
    form->Show();
    ASSERT_TRUE(uitest::waitActive(form));
    uitest::Notice notice;
    uitest::answerNextNotice(notice, Qt::Key_Return, [&](QMessageBox *box) {
        const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        seen.box = box->rect();
        seen.text = label->geometry();
        seen.ink = inkIn(image, label->geometry().adjusted(-5, -5, 5, 5));
        seen.font = label->fontInfo();
        for (QAbstractButton *button : box->buttons())
            seen.buttons.push_back(QRect(button->mapTo(box, QPoint(0, 0)), button->size()));
    });
    seen.windowFont = form->fontInfo();
    Application->MessageBox(text, QStringLiteral(" "), flags);
    ASSERT_TRUE(notice.seen);
}

// At 96 dpi: 11 pixels round the text, the same between it and the
// button, and below the button; the button 75 by 23, centred; the text in
// the windows' font.
TEST(NoticeBoxTest, IsLaidOutAsTheClassicMessageBox)
{
    Layout seen;
    ASSERT_NO_FATAL_FAILURE(
        noticeLayout(QStringLiteral("Формируются студенческие группы в файл ..."), 0, seen));
    ASSERT_EQ(seen.buttons.size(), 1u);
    const QRect button = seen.buttons.front();
    EXPECT_EQ(seen.text.left(), 11);
    EXPECT_EQ(seen.text.top(), 11);
    EXPECT_EQ(seen.box.right() - seen.text.right(), 11);
    EXPECT_EQ(button.top() - seen.text.bottom() - 1, 11);
    EXPECT_EQ(seen.box.bottom() - button.bottom(), 11);
    EXPECT_EQ(button.size(), QSize(75, 23));
    EXPECT_LE(std::abs(button.left() - (seen.box.right() - button.right())), 1);
    EXPECT_EQ(seen.font.pixelSize(), 11);
    EXPECT_EQ(seen.font.family(), seen.windowFont.family());
    EXPECT_EQ(seen.font.pixelSize(), seen.windowFont.pixelSize());
    // The ink lies inside the text's box, no more than a letter's side
    // bearing from its ends.
    ASSERT_FALSE(seen.ink.isEmpty());
    EXPECT_LE(std::abs(seen.ink.left() - seen.text.left()), 2);
    EXPECT_LE(std::abs(seen.ink.right() - seen.text.right()), 2);
    EXPECT_GE(seen.ink.top(), seen.text.top());
    EXPECT_LE(seen.ink.bottom(), seen.text.bottom());
}

// A box with an icon and several buttons keeps the classic button size and
// the space between buttons.
TEST(NoticeBoxTest, EveryButtonHasTheClassicSize)
{
    Layout seen;
    ASSERT_NO_FATAL_FAILURE(noticeLayout(QStringLiteral("Сохранить?"), 0x23, seen));
    ASSERT_EQ(seen.buttons.size(), 3u);
    for (const QRect &button : seen.buttons)
        EXPECT_EQ(button.size(), QSize(75, 23));
    std::vector<int> lefts;
    for (const QRect &button : seen.buttons)
        lefts.push_back(button.left());
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts[1] - lefts[0], 75 + 6);
    EXPECT_EQ(lefts[2] - lefts[1], 75 + 6);
}

TEST(NoticeBoxTest, MinimisedAloneItComesBackOnTop)
{
    TLayerForm *form = nullptr;
    Application->CreateForm(form);
    form->Show();
    ASSERT_TRUE(uitest::waitActive(form));
    bool minimised = false, restored = false;
    uitest::Notice notice;
    uitest::answerNextNotice(notice, Qt::Key_Return, [&](QMessageBox *box) {
        box->setWindowState(box->windowState() | Qt::WindowMinimized);
        minimised = bool(box->windowState() & Qt::WindowMinimized);
        restored = QTest::qWaitFor(
            [box] { return !(box->windowState() & Qt::WindowMinimized) && box->isVisible(); },
            2000);
    });
    Application->MessageBox(QStringLiteral("Сообщение"), QStringLiteral(" "), 0);
    ASSERT_TRUE(notice.seen);
    EXPECT_TRUE(minimised);
    EXPECT_TRUE(restored);
}

} // namespace
