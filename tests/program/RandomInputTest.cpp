// Thousands of random key presses and mouse clicks, from fixed seeds, on
// whichever of the program's windows is in front, and on the notice box
// when one is up. Whatever the order, exactly one window stays visible and
// the program goes on running, until a close request ends it.

#include "ProgramWindows.h"
#include "TApplication.h"
#include "UiTest.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using uitest::visibleForms;

namespace {

constexpr int StepsPerSeed = 6000;

struct KeyStroke
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *name;
};

// Every way of moving the focus, pressing a button or starting a line that
// the windows know, and a few they should ignore.
const KeyStroke KeyStrokes[] = {
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Tab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Return, Qt::ShiftModifier, "Shift+Return"},
    {Qt::Key_Return, Qt::ControlModifier, "Ctrl+Return"},
    {Qt::Key_Return, Qt::AltModifier, "Alt+Return"},
    {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
    {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},
};

const QString Letters = QStringLiteral("abcxyzабвгдеёжэюя");

class Walker
{
public:
    explicit Walker(unsigned seed) : m_random(seed) {}

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    // What the last event was, for the message of a failure; it is set
    // before the event is sent, as a notice may come up while it is handled.
    std::string event;

    // Sends one random event to the given window.
    void step(TForm *window)
    {
        QWindow *handle = window->windowHandle();
        const int kind = below(10);
        if (kind < 5) {
            const KeyStroke &stroke = KeyStrokes[below(int(std::size(KeyStrokes)))];
            event = stroke.name;
            QTest::keyClick(handle, stroke.key, stroke.modifiers);
            return;
        }
        if (kind < 7) {
            const QString letter = Letters.mid(below(Letters.size()), 1);
            event = "letter " + letter.toStdString();
            QTest::sendKeyEvent(QTest::Click, handle, Qt::Key_unknown, letter, Qt::NoModifier);
            return;
        }
        // Two clicks in three land on a control, the others anywhere in the
        // window, mostly between the controls.
        QPoint at;
        std::string target;
        if (kind < 9) {
            const std::vector<QWidget *> controls = controlsOf(window);
            QWidget *control = controls[below(int(controls.size()))];
            at = control->mapTo(window, QPoint(below(control->width()), below(control->height())));
            target = control->objectName().toStdString();
        } else {
            at = QPoint(below(window->width()), below(window->height()));
            target = "the window";
        }
        std::ostringstream out;
        out << "click on " << target << " at " << at.x() << ',' << at.y();
        event = out.str();
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Answers the notice box as a person would: a key or the OK button.
    std::string answer(QMessageBox *box)
    {
        QWindow *handle = box->windowHandle();
        switch (below(4)) {
        case 0:
            QTest::keyClick(handle, Qt::Key_Return);
            return "Return";
        case 1:
            QTest::keyClick(handle, Qt::Key_Escape);
            return "Escape";
        case 2:
            QTest::keyClick(handle, Qt::Key_Space);
            return "Space";
        default: {
            QAbstractButton *ok = box->buttons().front();
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier,
                              ok->mapTo(box, ok->rect().center()));
            return "click on OK";
        }
        }
    }

private:
    static std::vector<QWidget *> controlsOf(TForm *window)
    {
        std::vector<QWidget *> controls = window->tabStops();
        for (QLabel *label : window->findChildren<QLabel *>())
            if (!label->objectName().isEmpty())
                controls.push_back(label);
        return controls;
    }

    std::mt19937 m_random;
};

} // namespace

class RandomInputTest : public ::testing::TestWithParam<unsigned>
{
protected:
    void SetUp() override { ASSERT_TRUE(uitest::startProgram()); }
};

TEST_P(RandomInputTest, OneWindowStaysInFrontAndTheProgramRunsUntilClosed)
{
    Walker walker(GetParam());
    // Where the walk is: seed, step and window, the event, and the answers
    // to any notice it brought up.
    std::string place;
    std::string answers;
    auto where = [&] { return place + walker.event + answers; };
    std::string failure;
    int notices = 0;
    std::set<TForm *> reached;

    // A notice box runs its own event loop inside the step that opened it,
    // so it is answered from a timer, which also checks the windows under it.
    QTimer answerer;
    answerer.setInterval(5);
    QObject::connect(&answerer, &QTimer::timeout, &answerer, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        if (visibleForms().size() != 1 && failure.empty())
            failure = where() + ": under the notice " + std::to_string(visibleForms().size()) +
                      " windows are visible";
        ++notices;
        answers += ", answered " + walker.answer(box);
    });
    answerer.start();

    for (int step = 1; step <= StepsPerSeed; ++step) {
        const std::vector<TForm *> before = visibleForms();
        ASSERT_EQ(before.size(), 1u) << where();
        TForm *window = before.front();
        reached.insert(window);
        place = "seed " + std::to_string(GetParam()) + ", step " + std::to_string(step) + " in " +
                window->objectName().toStdString() + ": ";
        answers.clear();
        walker.step(window);

        ASSERT_EQ(failure, "");
        ASSERT_EQ(visibleForms().size(), 1u) << where();
        ASSERT_FALSE(Application->Terminated()) << where();
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr) << where();
        // Hidden windows activate nothing on the offscreen platform; at a
        // desktop the window manager brings the shown one forward.
        ASSERT_TRUE(uitest::waitActive(visibleForms().front())) << where();
    }
    answerer.stop();
    // The walk is only worth something if it reached every window and the notices.
    EXPECT_EQ(reached.size(), 3u);
    EXPECT_GT(notices, 0);

    visibleForms().front()->windowHandle()->close();
    EXPECT_TRUE(Application->Terminated()) << "closing after " << where();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInputTest, ::testing::Values(1u, 2u, 3u, 4u),
                         [](const auto &info) { return "Seed" + std::to_string(info.param); });
