// The program's three windows in-process: the hand-over between them, the
// notices, focus and the closing rules, as a person at the keyboard and
// mouse meets them. ctest runs every case in a process of its own.

#include "ProgramWindows.h"
#include "TApplication.h"
#include "UiTest.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using uitest::Notice;
using uitest::press;

using uitest::visibleForms;

namespace {

const QString GroupsNotice = QStringLiteral("Формируются студенческие группы в файл ...");
const QString HeadNotice = QStringLiteral("Создаётся приказ о назанчении старосты ");

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The control a window had as its focus when it was last shown.
struct FocusWhenShown : QObject
{
    explicit FocusWhenShown(QWidget &window) { window.installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            focus = static_cast<QWidget *>(watched)->focusWidget();
        return false;
    }
    QWidget *focus = nullptr;
};

} // namespace

class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(uitest::startProgram()); }

    // Hidden windows activate nothing on the offscreen platform; at a real
    // desktop the window manager does it, so the tests do it here.
    static void settle(TForm *expectedActive) { ASSERT_TRUE(uitest::waitActive(expectedActive)); }
};

TEST_F(ProgramTest, TheRoadOfOneTypicalUse)
{
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form1});
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_EQ(focused(), Form1->Button1);

    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form2});
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    EXPECT_EQ(focused(), Form2->Button1);

    press(Form2, Qt::Key_Tab);
    uitest::type(QStringLiteral("очная"));
    press(Form2, Qt::Key_Tab);
    uitest::type(QStringLiteral("английский"));
    press(Form2, Qt::Key_Tab);
    ASSERT_EQ(focused(), Form2->Button2);

    Notice notice;
    uitest::answerNextNotice(notice);
    press(Form2, Qt::Key_Return);
    EXPECT_TRUE(notice.seen);
    EXPECT_EQ(notice.text, GroupsNotice);
    EXPECT_EQ(notice.title, QStringLiteral(" "));
    EXPECT_EQ(notice.icon, QMessageBox::NoIcon);
    EXPECT_EQ(notice.buttons.size(), 1);
    EXPECT_EQ(notice.owner, Form2);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form2));
    EXPECT_EQ(focused(), Form2->Button2);
    EXPECT_EQ(Form2->Edit1->text(), QStringLiteral("очная"));
    EXPECT_EQ(Form2->Memo1->toPlainText(), QStringLiteral("английский"));

    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form1});
    EXPECT_FALSE(Application->Terminated());
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    EXPECT_EQ(focused(), Form1->Button1);

    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    EXPECT_EQ(Form2->Edit1->text(), QStringLiteral("очная"));
    EXPECT_EQ(Form2->Memo1->toPlainText(), QStringLiteral("английский"));
    EXPECT_EQ(focused(), Form2->Button1);
}

// Both task windows share their behaviour; the table gives what differs.
struct Task
{
    const char *name;
    TForm *(*window)();
    QPushButton *(*menuButton)();
    QPushButton *(*openButton)();
    QPushButton *(*actionButton)();
    std::vector<QWidget *> (*tabOrder)();
    QString notice;
};

const Task Tasks[] = {
    {"Groups", [] { return static_cast<TForm *>(Form2); },
     [] { return static_cast<QPushButton *>(Form2->Button1); },
     [] { return static_cast<QPushButton *>(Form1->Button1); },
     [] { return static_cast<QPushButton *>(Form2->Button2); },
     [] {
         return std::vector<QWidget *>{Form2->Button1, Form2->Edit1, Form2->Memo1, Form2->Button2};
     },
     GroupsNotice},
    {"Heads", [] { return static_cast<TForm *>(Form3); },
     [] { return static_cast<QPushButton *>(Form3->Button1); },
     [] { return static_cast<QPushButton *>(Form1->Button2); },
     [] { return static_cast<QPushButton *>(Form3->Button2); },
     [] {
         return std::vector<QWidget *>{Form3->Button1, Form3->Edit1, Form3->Button2, Form3->Edit2};
     },
     HeadNotice},
};

void PrintTo(const Task &task, std::ostream *out)
{
    *out << task.name;
}

class TaskTest : public ProgramTest, public ::testing::WithParamInterface<Task>
{
protected:
    // Opens the task's window from the main menu, as a click does.
    void open()
    {
        QTest::mouseClick(GetParam().openButton(), Qt::LeftButton);
        ASSERT_EQ(visibleForms(), std::vector<TForm *>{GetParam().window()});
        ASSERT_NO_FATAL_FAILURE(settle(GetParam().window()));
    }
};

TEST_P(TaskTest, FirstFocusIsOnMainMenuSoEnterGoesStraightBack)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TForm *window = GetParam().window();
    EXPECT_EQ(focused(), GetParam().menuButton());
    press(window, Qt::Key_Return);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form1});
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    EXPECT_EQ(focused(), GetParam().openButton());
}

TEST_P(TaskTest, TabVisitsTheControlsInTabOrderAndWraps)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TForm *window = GetParam().window();
    const auto order = GetParam().tabOrder();
    for (size_t i = 1; i <= order.size(); ++i) {
        press(window, Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i % order.size()]) << "after " << i << " Tab";
    }
}

TEST_P(TaskTest, TheNoticeIsTheSameWhateverTheFieldsHold)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TForm *window = GetParam().window();
    for (const QString &typed : {QString(), QStringLiteral("Петров Пётр Петрович")}) {
        auto *field = static_cast<QLineEdit *>(GetParam().tabOrder()[1]);
        field->setText(typed);
        GetParam().actionButton()->setFocus(Qt::TabFocusReason);
        Notice notice;
        uitest::answerNextNotice(notice, Qt::Key_Return, [&](QMessageBox *) {
            // The window underneath takes no input while the notice is up.
            press(window, Qt::Key_Tab);
        });
        press(window, Qt::Key_Space);
        EXPECT_TRUE(notice.seen);
        EXPECT_EQ(notice.text, GetParam().notice);
        EXPECT_EQ(notice.title, QStringLiteral(" "));
        EXPECT_EQ(notice.buttons.size(), 1);
        EXPECT_EQ(field->text(), typed);
        EXPECT_TRUE(visibleForms() == std::vector<TForm *>{window});
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(focused(), GetParam().actionButton());
    }
}

TEST_P(TaskTest, TypedTextSurvivesTheRoundTripThroughTheMainMenu)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TForm *window = GetParam().window();
    press(window, Qt::Key_Tab);
    uitest::type(QStringLiteral("Сидорова"));
    QTest::mouseClick(GetParam().menuButton(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(static_cast<QLineEdit *>(GetParam().tabOrder()[1])->text(),
              QStringLiteral("Сидорова"));
    // The button used to leave the window still has the focus.
    EXPECT_EQ(focused(), GetParam().menuButton());
}

TEST_P(TaskTest, ACloseRequestFromOutsideEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TForm *window = GetParam().window();
    window->windowHandle()->close();
    EXPECT_TRUE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Tasks, TaskTest, ::testing::ValuesIn(Tasks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgramTest, MainMenuButtonsAnswerEnterAndSpaceButNotModifiedEnter)
{
    for (const auto modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
        press(Form1, Qt::Key_Return, modifier);
        EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form1}) << modifier;
    }
    press(Form1, Qt::Key_Space);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form2});
}

TEST_F(ProgramTest, TabAndArrowsMoveBetweenTheTwoMainMenuButtons)
{
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left}) {
        press(Form1, key);
        EXPECT_EQ(focused(), Form1->Button2) << key;
        press(Form1, key);
        EXPECT_EQ(focused(), Form1->Button1) << key;
    }
}

TEST_F(ProgramTest, TheMainMenuComesBackWhereTheUserLeftIt)
{
    Form1->move(40, 50);
    Form1->resize(450, 260);
    const QRect moved = Form1->frameGeometry();
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(settle(Form3));
    QTest::mouseClick(Form3->Button1, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    EXPECT_EQ(Form1->frameGeometry(), moved);
    EXPECT_EQ(focused(), Form1->Button2);
}

// Keys typed ahead reach the window that had the window system's focus,
// which may be one the program has hidden already.
TEST_F(ProgramTest, InputThatReachesAHiddenWindowIsNotActedOn)
{
    press(Form1, Qt::Key_Return);
    ASSERT_EQ(visibleForms(), std::vector<TForm *>{Form2});
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    press(Form1, Qt::Key_Tab);
    press(Form1, Qt::Key_Return);
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form2});

    press(Form2, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    EXPECT_EQ(focused(), Form1->Button1);
}

// The window system's news that a window became active may come after the
// program hid it again. Qt then moves that window's focus off the control it
// can no longer show; the user must find the focus where they left it.
TEST_F(ProgramTest, ALateActivationOfAHiddenWindowDoesNotMoveItsFocus)
{
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    // What Qt does when the window system says a window became active.
    QApplication::setActiveWindow(Form1);
    press(Form1, Qt::Key_Return);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form2});

    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    press(Form2, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form1));
    EXPECT_EQ(focused(), Form1->Button1);
}

// Keys typed ahead can reach a window that has just been shown before the
// window system makes it active. After a late activation while it was
// hidden, Enter there must still press the control the user left focused,
// not the next one, which opens another window.
TEST_F(ProgramTest, AWindowShownAfterALateActivationHasItsFocusBeforeItIsActive)
{
    press(Form1, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    QApplication::setActiveWindow(Form1);
    QApplication::setActiveWindow(Form2);

    // The offscreen platform activates a window as soon as it is shown, so
    // the focus is looked at the moment the window shows.
    FocusWhenShown seen(*Form1);
    press(Form2, Qt::Key_Return);
    ASSERT_EQ(visibleForms(), std::vector<TForm *>{Form1});
    EXPECT_EQ(seen.focus, Form1->Button1);
    press(Form1, Qt::Key_Return);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form2});
}

TEST_F(ProgramTest, EnterInTheLanguageFieldStartsANewLineInsideIt)
{
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    Form2->Memo1->setFocus(Qt::TabFocusReason);
    uitest::type(QStringLiteral("немецкий"));
    press(Form2, Qt::Key_Return);
    uitest::type(QStringLiteral("французский"));
    EXPECT_EQ(Form2->Memo1->toPlainText(), QStringLiteral("немецкий\nфранцузский"));
    EXPECT_EQ(Form2->Memo1->height(), 25);
    EXPECT_EQ(visibleForms(), std::vector<TForm *>{Form2});
}

TEST_F(ProgramTest, ClosingTheMainMenuEndsTheProgram)
{
    Form1->windowHandle()->close();
    EXPECT_TRUE(Application->Terminated());
}

// What a person sees of each window: every control inside the window at
// the window's own size, none over another, and every caption within its
// control. Where the windows stand, how large they are and what they are
// called is checked on real desktops by the end-to-end tests, and what
// each control says by the screen reader case below.
TEST_F(ProgramTest, EveryWindowShowsEachControlWholeAndApart)
{
    for (TForm *window :
         {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2), static_cast<TForm *>(Form3)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->Show();
        std::vector<std::pair<QWidget *, QRect>> controls;
        for (QWidget *control : window->findChildren<QWidget *>()) {
            if (qobject_cast<QPushButton *>(control) || qobject_cast<QLabel *>(control) ||
                qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control))
                controls.emplace_back(control,
                                      QRect(control->mapTo(window, QPoint(0, 0)), control->size()));
        }
        ASSERT_GE(controls.size(), 2u);
        for (const auto &[control, place] : controls) {
            const std::string name = control->objectName().toStdString();
            EXPECT_TRUE(window->rect().contains(place)) << name << " lies outside the window";
            const auto *button = qobject_cast<QPushButton *>(control);
            const auto *label = qobject_cast<QLabel *>(control);
            if (button || label) {
                const QString caption = button ? button->text() : label->text();
                EXPECT_LE(QFontMetrics(control->font()).horizontalAdvance(caption), place.width())
                    << name << "'s caption is cut off";
            }
            for (const auto &[other, otherPlace] : controls)
                EXPECT_TRUE(other == control || !place.intersects(otherPlace))
                    << name << " covers " << other->objectName().toStdString();
        }
        window->Hide();
    }
}

TEST_F(ProgramTest, AScreenReaderCanNameEveryWindowButtonAndField)
{
    auto name = [](QObject *object) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    const std::pair<QObject *, const char *> named[] = {
        {Form1, "Перевод абитуриентов в студенты 1-го курса"},
        {Form1->Button1, "Сформировать студенческие группы"},
        {Form2, "Сформировать списки студенческих групп"},
        {Form2->Edit1, "Форма обучения:"},
        {Form2->Memo1, "Изучаемый язык:"},
        {Form2->Button2, "Сформировать"},
        {Form3, "Назначение старост групп"},
        {Form3->Edit1, "Ф.И.О:"},
        {Form3->Edit2, "Группа:"},
        {Form3->Button2, "Назначить старостой"},
    };
    for (const auto &[object, expected] : named)
        EXPECT_EQ(name(object), QString::fromUtf8(expected)) << object->objectName().toStdString();
    for (TForm *window :
         {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2), static_cast<TForm *>(Form3)})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
    // Each field is labelled by the label above it, and that label is the label for it.
    const std::pair<QObject *, QObject *> captions[] = {
        {Form2->Edit1, Form2->Label1},
        {Form2->Memo1, Form2->Label2},
        {Form3->Edit1, Form3->Label1},
        {Form3->Edit2, Form3->Label2},
    };
    for (const auto &[field, label] : captions) {
        EXPECT_EQ(uitest::related(field, QAccessible::Label), std::vector<QObject *>{label})
            << field->objectName().toStdString();
        EXPECT_EQ(uitest::related(label, QAccessible::Labelled), std::vector<QObject *>{field})
            << label->objectName().toStdString();
    }

    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(settle(Form2));
    Notice notice;
    QString spoken;
    uitest::answerNextNotice(notice, Qt::Key_Return, [&](QMessageBox *box) {
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text() == GroupsNotice)
                spoken = name(label);
    });
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);
    EXPECT_EQ(spoken, GroupsNotice);
}
