// A million characters pasted into each text field: the field keeps them
// all, and they survive the way through the main menu and back. How long the
// hand-over takes then is measured by the benchmarks, not here.

#include "ProgramWindows.h"
#include "TApplication.h"
#include "TEdit.h"
#include "TMemo.h"
#include "UiTest.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMenu>

#include <malloc.h>

namespace {

constexpr qsizetype HugeLength = 1'000'000;

// Words of the kind the fields hold, Cyrillic and Latin, repeated up to the length.
QString hugeText()
{
    const QString words = QStringLiteral("Иванова Мария Сергеевна, группа ИВТ-21, English ");
    QString text;
    text.reserve(HugeLength);
    while (text.size() < HugeLength)
        text += words;
    text.truncate(HugeLength);
    return text;
}

struct Field
{
    const char *name;
    TForm *(*window)();
    QPushButton *(*openButton)();
    QPushButton *(*menuButton)();
    QWidget *(*field)();
    QString (*text)();
};

const Field Fields[] = {
    {"GroupsEdit1", [] { return static_cast<TForm *>(Form2); },
     [] { return static_cast<QPushButton *>(Form1->Button1); },
     [] { return static_cast<QPushButton *>(Form2->Button1); },
     [] { return static_cast<QWidget *>(Form2->Edit1); }, [] { return Form2->Edit1->text(); }},
    {"GroupsMemo1", [] { return static_cast<TForm *>(Form2); },
     [] { return static_cast<QPushButton *>(Form1->Button1); },
     [] { return static_cast<QPushButton *>(Form2->Button1); },
     [] { return static_cast<QWidget *>(Form2->Memo1); },
     [] { return Form2->Memo1->toPlainText(); }},
    {"HeadsEdit1", [] { return static_cast<TForm *>(Form3); },
     [] { return static_cast<QPushButton *>(Form1->Button2); },
     [] { return static_cast<QPushButton *>(Form3->Button1); },
     [] { return static_cast<QWidget *>(Form3->Edit1); }, [] { return Form3->Edit1->text(); }},
    {"HeadsEdit2", [] { return static_cast<TForm *>(Form3); },
     [] { return static_cast<QPushButton *>(Form1->Button2); },
     [] { return static_cast<QPushButton *>(Form3->Button1); },
     [] { return static_cast<QWidget *>(Form3->Edit2); }, [] { return Form3->Edit2->text(); }},
};

void PrintTo(const Field &field, std::ostream *out)
{
    *out << field.name;
}

} // namespace

class HugeInputTest : public ::testing::TestWithParam<Field>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::startProgram());

        QTest::mouseClick(GetParam().openButton(), Qt::LeftButton);
        ASSERT_TRUE(uitest::waitActive(GetParam().window()));
        QGuiApplication::clipboard()->setText(huge);
        QTest::mouseClick(GetParam().field(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), GetParam().field());
        uitest::press(GetParam().window(), Qt::Key_V, Qt::ControlModifier);
        // Sizes first, so that a failure does not print a million characters.
        ASSERT_EQ(GetParam().text().size(), HugeLength);
        ASSERT_TRUE(GetParam().text() == huge);
    }

    const QString huge = hugeText();
};

TEST_P(HugeInputTest, PastedTextSurvivesTheRoundTripThroughTheMainMenu)
{
    TForm *window = GetParam().window();
    QTest::mouseClick(GetParam().menuButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::waitActive(Form1));
    QTest::mouseClick(GetParam().openButton(), Qt::LeftButton);
    ASSERT_TRUE(uitest::waitActive(window));
    ASSERT_EQ(GetParam().text().size(), HugeLength);
    EXPECT_TRUE(GetParam().text() == huge);
}

// Keys typed after the paste edit the whole text, and undo takes them back.
TEST_P(HugeInputTest, TypingAndUndoingChangeOnlyWhatWasTyped)
{
    TForm *window = GetParam().window();
    uitest::type(QStringLiteral("ёж"));
    ASSERT_EQ(GetParam().text().size(), HugeLength + 2);
    EXPECT_TRUE(GetParam().text() == huge + QStringLiteral("ёж"));
    uitest::press(window, Qt::Key_Backspace);
    EXPECT_TRUE(GetParam().text() == huge + QStringLiteral("ё"));
    uitest::press(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(GetParam().text() == huge + QStringLiteral("ёж"));
    // The single-line field undoes the typed run alone; Qt's memo, whose
    // document joins typing to the insertion right before it, the paste too.
    uitest::press(window, Qt::Key_Z, Qt::ControlModifier);
    const bool lineField = qobject_cast<TEdit *>(GetParam().field());
    ASSERT_EQ(GetParam().text().size(), lineField ? HugeLength : 0);
    EXPECT_TRUE(GetParam().text() == (lineField ? huge : QString()));
}

INSTANTIATE_TEST_SUITE_P(Fields, HugeInputTest, ::testing::ValuesIn(Fields),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Bytes the heap has handed out and not had back, mapped blocks included.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// A text pasted into a short field costs the field about what its
// characters take, however it goes on: not Qt's layout of the whole line
// or paragraph, which would hold the text once more and a record for each
// of its characters, nor a record for undo for each character pasted or
// deleted; pasted from the keyboard or from the field's menu. At most
// twice what the characters take, for the text and a copy of it on its way
// to the clipboard.
struct HugePaste
{
    const char *name;
    QWidget *(*field)();
    QString (*text)();
    bool fromTheMenu;
};

const HugePaste HugePastes[] = {
    {"LineFieldFromTheKeyboard", [] { return static_cast<QWidget *>(Form2->Edit1); },
     [] { return Form2->Edit1->text(); }, false},
    {"LineFieldFromTheMenu", [] { return static_cast<QWidget *>(Form2->Edit1); },
     [] { return Form2->Edit1->text(); }, true},
    {"MemoFromTheKeyboard", [] { return static_cast<QWidget *>(Form2->Memo1); },
     [] { return Form2->Memo1->toPlainText(); }, false},
    {"MemoFromTheMenu", [] { return static_cast<QWidget *>(Form2->Memo1); },
     [] { return Form2->Memo1->toPlainText(); }, true},
};

void PrintTo(const HugePaste &paste, std::ostream *out)
{
    *out << paste.name;
}

class HugePasteTest : public ::testing::TestWithParam<HugePaste>
{};

TEST_P(HugePasteTest, APasteTakesLittleMoreThanItsCharacters)
{
    const bool fromTheMenu = GetParam().fromTheMenu;
    ASSERT_TRUE(uitest::startProgram());
    QWidget *field = GetParam().field();
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    ASSERT_TRUE(uitest::waitActive(Form2));
    QGuiApplication::clipboard()->setText(hugeText());
    QWidget *clicked = qobject_cast<TMemo *>(field) ? Form2->Memo1->viewport() : field;
    QTest::mouseClick(clicked, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QCoreApplication::processEvents();
    const std::size_t before = heapInUse();
    std::size_t most = before;
    if (fromTheMenu) {
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    clicked->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(clicked, &menuAsked);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        // Qt's menu: undo, redo, cut, copy, paste, ...
        QList<QAction *> actions;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                actions << action;
        }
        ASSERT_GE(actions.size(), 5);
        ASSERT_TRUE(actions[4]->isEnabled());
        actions[4]->trigger();
        menu->close();
        QCoreApplication::processEvents();
        ASSERT_EQ(GetParam().text().size(), HugeLength);
        most = std::max(most, heapInUse());
    }
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_End, Qt::NoModifier},    {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_Z, Qt::ControlModifier}};
    if (fromTheMenu)
        keys.erase(keys.begin());
    for (const auto &[key, modifiers] : keys) {
        uitest::press(Form2, key, modifiers);
        QCoreApplication::processEvents();
        most = std::max(most, heapInUse());
    }
    ASSERT_EQ(GetParam().text().size(), HugeLength);
    EXPECT_TRUE(GetParam().text() == QGuiApplication::clipboard()->text());
    const double perCharacter = double(most - before) / double(HugeLength);
    EXPECT_LE(perCharacter, 4.0);
}

INSTANTIATE_TEST_SUITE_P(Pastes, HugePasteTest, ::testing::ValuesIn(HugePastes),
                         [](const auto &info) { return std::string(info.param.name); });
