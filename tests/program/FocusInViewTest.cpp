// The program's windows on a screen of a higher resolution than their
// design's, where the controls grow and the windows keep their stored size,
// so that the windows scroll. Whenever a window shows, and wherever the
// focus moves, the focused control is in view. ctest runs these at 144 and
// 288 dpi, each case in a process of its own.

#include "ProgramWindows.h"
#include "TApplication.h"
#include "UiTest.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

using uitest::press;
using uitest::visibleForms;

namespace {

QScrollBar *windowScrollBar(QWidget &window, Qt::Orientation orientation)
{
    for (QScrollBar *bar : window.findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly))
        if (bar->orientation() == orientation)
            return bar;
    return nullptr;
}

// What of the window the controls are seen through: all of it but its
// scroll bars.
QRect view(QWidget &window)
{
    QRect seen = window.rect();
    if (QScrollBar *bar = windowScrollBar(window, Qt::Vertical); bar && bar->isVisible())
        seen.setRight(bar->geometry().left() - 1);
    if (QScrollBar *bar = windowScrollBar(window, Qt::Horizontal); bar && bar->isVisible())
        seen.setBottom(bar->geometry().top() - 1);
    return seen;
}

// In view: as much of the control is seen as the view has room for.
testing::AssertionResult inView(QWidget &window, const QWidget *control)
{
    if (!control)
        return testing::AssertionFailure() << "no control has the focus";
    const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
    const QRect seen = view(window);
    const QRect shown = place & seen;
    // A control larger than the view shows its start, where a field's text
    // and caret begin.
    if (shown.width() == std::min(place.width(), seen.width()) &&
        shown.height() == std::min(place.height(), seen.height()) && shown.x() == place.x() &&
        shown.y() == place.y())
        return testing::AssertionSuccess();
    std::ostringstream out;
    out << control->objectName().toStdString() << " of " << window.objectName().toStdString()
        << " lies at " << place.x() << ',' << place.y() << ' ' << place.width() << 'x'
        << place.height() << ", and the window shows " << seen.x() << ',' << seen.y() << ' '
        << seen.width() << 'x' << seen.height();
    return testing::AssertionFailure() << out.str();
}

int scrolled(QWidget &window)
{
    QScrollBar *bar = windowScrollBar(window, Qt::Vertical);
    return bar && bar->isVisible() ? bar->value() : 0;
}

void turnWheel(QWidget &window, int degrees)
{
    QWheelEvent wheel(QPointF(10, 10), window.mapToGlobal(QPointF(10, 10)), {},
                      QPoint(0, degrees * 8), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&window, &wheel);
}

} // namespace

class FocusInViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GE(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()), 144)
            << "these cases need a screen of a higher resolution than the design's";
        ASSERT_TRUE(uitest::startProgram());
    }

    // Hidden windows activate nothing on the offscreen platform; at a real
    // desktop the window manager does it.
    static void settle(TForm *expectedActive) { ASSERT_TRUE(uitest::waitActive(expectedActive)); }
};

// Each task window's first control in the tab order is its "Главное меню",
// at the bottom of the window.
TEST_F(FocusInViewTest, EveryWindowShowsWithItsFocusedControlInView)
{
    struct Showing
    {
        const char *step;
        Qt::Key key;
        TForm *(*shown)();
    };
    const Showing walk[] = {
        {"group lists", Qt::Key_Return, []() -> TForm * { return Form2; }},
        {"back from the group lists", Qt::Key_Return, []() -> TForm * { return Form1; }},
        {"group heads", Qt::Key_Down, nullptr},
        {"group heads", Qt::Key_Return, []() -> TForm * { return Form3; }},
        {"back from the group heads", Qt::Key_Return, []() -> TForm * { return Form1; }},
        {"group lists again", Qt::Key_Up, nullptr},
        {"group lists again", Qt::Key_Return, []() -> TForm * { return Form2; }},
    };
    EXPECT_TRUE(inView(*Form1, QApplication::focusWidget())) << "start";
    TForm *front = Form1;
    for (const Showing &step : walk) {
        SCOPED_TRACE(step.step);
        press(front, step.key);
        if (!step.shown)
            continue;
        front = step.shown();
        ASSERT_EQ(visibleForms(), std::vector<TForm *>{front});
        // As it shows, before the window system makes it active.
        EXPECT_TRUE(inView(*front, front->focusWidget()));
        ASSERT_NO_FATAL_FAILURE(settle(front));
        EXPECT_TRUE(inView(*front, QApplication::focusWidget()));
    }
    EXPECT_TRUE(windowScrollBar(*Form2, Qt::Vertical) &&
                windowScrollBar(*Form2, Qt::Vertical)->isVisible())
        << "the group lists must scroll at this resolution for the case to mean anything";
}

// The user scrolled the focused control out of sight with the wheel, went
// to the main menu and came back: the window shows that control again.
TEST_F(FocusInViewTest, AWindowShownAgainShowsTheControlLeftFocused)
{
    struct Case
    {
        int tabs;
        int wheelDegrees;
    };
    // The button at the bottom, the wheel turned up; the field at the top,
    // the wheel turned down.
    const Case cases[] = {{0, 360}, {1, -360}};
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    for (const Case &c : cases) {
        for (int i = 0; i < c.tabs; ++i)
            press(Form2, Qt::Key_Tab);
        QWidget *left = QApplication::focusWidget();
        ASSERT_TRUE(left);
        SCOPED_TRACE(left->objectName().toStdString());
        turnWheel(*Form2, c.wheelDegrees);
        ASSERT_FALSE(inView(*Form2, left)) << "the wheel must take it out of sight";
        Form2->Button1->click();
        ASSERT_NO_FATAL_FAILURE(settle(Form1));
        press(Form1, Qt::Key_Return);
        ASSERT_EQ(Form2->focusWidget(), left);
        EXPECT_TRUE(inView(*Form2, left));
        ASSERT_NO_FATAL_FAILURE(settle(Form2));
        ASSERT_EQ(QApplication::focusWidget(), left);
        EXPECT_TRUE(inView(*Form2, left));
        Form2->Button1->setFocus(Qt::OtherFocusReason);
    }
}

// Tab, Shift+Tab and the program itself moving the focus, from each control
// to each other one, in an order that goes up and down the windows.
TEST_F(FocusInViewTest, TheFocusMovedAnyWayIsInView)
{
    const auto visit = [](TForm *window) {
        const std::vector<QWidget *> &stops = window->tabStops();
        for (QWidget *from : stops) {
            const std::string name = from->objectName().toStdString();
            from->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(inView(*window, from)) << "the program, to " << name;
            press(window, Qt::Key_Tab);
            ASSERT_TRUE(inView(*window, QApplication::focusWidget())) << "Tab from " << name;
            from->setFocus(Qt::OtherFocusReason);
            press(window, Qt::Key_Tab, Qt::ShiftModifier);
            ASSERT_TRUE(inView(*window, QApplication::focusWidget())) << "Shift+Tab from " << name;
            for (QWidget *to : stops) {
                from->setFocus(Qt::OtherFocusReason);
                to->setFocus(Qt::OtherFocusReason);
                ASSERT_TRUE(inView(*window, to))
                    << "the program, from " << name << " to " << to->objectName().toStdString();
            }
        }
    };
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    ASSERT_NO_FATAL_FAILURE(visit(Form2));
    Form2->Button1->setFocus(Qt::OtherFocusReason);
    press(Form2, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    Form1->Button2->setFocus(Qt::OtherFocusReason);
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form3));
    ASSERT_NO_FATAL_FAILURE(visit(Form3));
}

// A window made smaller keeps its focused control in view, if it was in
// view; a control the user has scrolled away from stays where they put it.
TEST_F(FocusInViewTest, AResizeKeepsTheFocusedControlInViewUnlessScrolledAway)
{
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    ASSERT_EQ(QApplication::focusWidget(), Form2->Button1);
    ASSERT_TRUE(inView(*Form2, Form2->Button1));
    const QSize size = Form2->size();
    const QSize smaller(size.width(), size.height() - Form2->Button1->height());
    Form2->resize(smaller);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form2->size() == smaller; }));
    EXPECT_TRUE(inView(*Form2, Form2->Button1)) << "made smaller";

    Form2->resize(size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form2->size() == size; }));
    EXPECT_TRUE(inView(*Form2, Form2->Button1)) << "made larger again";

    turnWheel(*Form2, 360);
    ASSERT_FALSE(inView(*Form2, Form2->Button1)) << "the wheel must take it out of sight";
    const int top = scrolled(*Form2);
    Form2->resize(smaller);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form2->size() == smaller; }));
    EXPECT_EQ(scrolled(*Form2), top) << "scrolled away, made smaller";
}

// A click on a control partly out of sight does not move it from under the
// pointer while the button is down, so that a drag selects what it passes
// over; the control comes into view once the button is let go.
TEST_F(FocusInViewTest, AClickedControlComesIntoViewWhenTheButtonIsReleased)
{
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    QScrollBar *bar = windowScrollBar(*Form2, Qt::Vertical);
    ASSERT_TRUE(bar && bar->isVisible());
    // The memo's lower half below the bottom of what is seen, where the
    // window is low enough for that; it is wider than the window anyway.
    TMemo *memo = Form2->Memo1;
    QWidget *client = Form2->Button1->parentWidget();
    const int memoTop = memo->mapTo(client, QPoint(0, 0)).y();
    bar->setValue(memoTop + memo->height() / 2 - view(*Form2).height());
    ASSERT_FALSE(inView(*Form2, memo));
    const QPoint before = client->pos();
    // A point of the memo's text area that is seen.
    QWidget *area = memo->viewport();
    const QRect seen = QRect(area->mapTo(Form2, QPoint(0, 0)), area->size()) & view(*Form2);
    ASSERT_FALSE(seen.isEmpty());
    const QPoint inside = area->mapFrom(Form2, seen.center());
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(client->pos(), before) << "the memo moved while the button was down";
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_TRUE(inView(*Form2, memo));
}
