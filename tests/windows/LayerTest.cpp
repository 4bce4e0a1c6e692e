// The layer's windows and controls, one window per case: keys, focus, the
// message box, the closing rules and the handling of a failing handler.
// ctest runs every case in a process of its own, so each starts afresh.

#include "LayerForm.h"
#include "TApplication.h"
#include "TEdit.h"
#include "TEditProbe.h"
#include "TMemo.h"
#include "UiTest.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

#include <gtest/gtest.h>

using uitest::Notice;
using uitest::press;

class LayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->CreateForm(form);
        Application->CreateForm(second);
        form->Show();
        ASSERT_TRUE(uitest::waitActive(form));
        ASSERT_TRUE(QTest::qWaitFor([] { return Application->allFormsBuilt(); }));
    }

    QWidget *focused() const { return QApplication::focusWidget(); }

    TLayerForm *form = nullptr;
    TLayerForm *second = nullptr;
};

struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int clicks;
};

void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class ButtonKeyTest : public LayerTest, public ::testing::WithParamInterface<KeyCase>
{};

TEST_P(ButtonKeyTest, PressesTheFocusedButtonOnlyWithTheRightKeys)
{
    ASSERT_EQ(focused(), form->Button1);
    press(form, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(form->clicks, GetParam().clicks);
    if (GetParam().clicks) {
        EXPECT_EQ(form->lastSender, form->Button1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ButtonKeyTest,
    ::testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, 1},
                      KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, 1},
                      KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, 1},
                      KeyCase{"ShiftReturn", Qt::Key_Return, Qt::ShiftModifier, 0},
                      KeyCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, 0},
                      KeyCase{"AltReturn", Qt::Key_Return, Qt::AltModifier, 0},
                      KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LayerTest, TabAndShiftTabFollowTheTabOrderAndWrapAround)
{
    const std::vector<QWidget *> order{form->Button1, form->Edit1, form->Memo1, form->Button2};
    for (size_t i = 1; i <= order.size(); ++i) {
        press(form, Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i % order.size()]) << "after " << i << " Tab";
    }
    for (size_t i = 1; i <= order.size(); ++i) {
        press(form, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), order[(order.size() * 2 - i) % order.size()])
            << "after " << i << " Shift+Tab";
    }
}

TEST_F(LayerTest, ArrowKeysOnAButtonMoveThroughTheTabStopsWrapping)
{
    press(form, Qt::Key_Down);
    EXPECT_EQ(focused(), form->Edit1);
    form->Button1->setFocus();
    press(form, Qt::Key_Left);
    EXPECT_EQ(focused(), form->Button2);
    press(form, Qt::Key_Right);
    EXPECT_EQ(focused(), form->Button1);
    form->Button2->setFocus();
    press(form, Qt::Key_Up);
    EXPECT_EQ(focused(), form->Memo1);
    // In a text field the arrows move the caret instead.
    press(form, Qt::Key_Up);
    EXPECT_EQ(focused(), form->Memo1);
}

TEST_F(LayerTest, TheFocusedButtonIsDrawnAsTheDefaultButton)
{
    EXPECT_TRUE(form->Button1->isDefault());
    EXPECT_FALSE(form->Button2->isDefault());
    form->Button2->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(form->Button1->isDefault());
    EXPECT_TRUE(form->Button2->isDefault());
}

TEST_F(LayerTest, EditSelectsItsTextWhenEnteredByKeyboardButNotByMouse)
{
    form->Edit1->setText(QStringLiteral("Иванов"));
    press(form, Qt::Key_Tab);
    ASSERT_EQ(focused(), form->Edit1);
    EXPECT_EQ(form->Edit1->selectedText(), QStringLiteral("Иванов"));

    form->Button1->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(form->Edit1->hasSelectedText());
    QTest::mouseClick(form->Edit1, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(focused(), form->Edit1);
    EXPECT_FALSE(form->Edit1->hasSelectedText());
}

TEST_F(LayerTest, EnterInAnEditClicksNothing)
{
    form->Edit1->setFocus(Qt::TabFocusReason);
    press(form, Qt::Key_Return);
    EXPECT_EQ(form->clicks, 0);
    EXPECT_EQ(focused(), form->Edit1);
}

TEST_F(LayerTest, EditHasNoLengthLimit)
{
    const QString longText(100000, u'я');
    form->Edit1->setText(longText);
    EXPECT_EQ(form->Edit1->text().size(), 100000);
    form->Edit1->setFocus(Qt::TabFocusReason);
    form->Edit1->end(false);
    uitest::type(QStringLiteral("ab"));
    EXPECT_EQ(form->Edit1->text().size(), 100002);
}

TEST_F(LayerTest, MemoTakesEnterAsANewLineAndLetsTabLeave)
{
    form->Memo1->setFocus(Qt::TabFocusReason);
    uitest::type(QStringLiteral("one"));
    press(form, Qt::Key_Return);
    uitest::type(QStringLiteral("two"));
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(form->clicks, 0);
    press(form, Qt::Key_Tab);
    EXPECT_EQ(focused(), form->Button2);
}

// A paragraph wider than the field goes on below at its right edge, and a
// text of more lines than the field shows scrolls with the caret: neither
// brings up a scroll bar.
TEST_F(LayerTest, MemoWrapsAtItsRightEdgeAndScrollsWithoutScrollBars)
{
    TMemo *memo = form->Memo1;
    memo->setFocus(Qt::TabFocusReason);
    const QString paragraph = QStringLiteral("слово ").repeated(20).trimmed();
    memo->setPlainText(paragraph + QStringLiteral("\nвторая\nтретья\nчетвёртая\nпятая"));
    QTextCursor cursor(memo->document());
    const QRect first = memo->cursorRect(cursor);
    cursor.setPosition(int(paragraph.size()));
    const QRect last = memo->cursorRect(cursor);
    EXPECT_GT(last.top(), first.top()) << "the paragraph is wrapped";
    EXPECT_LE(last.right(), memo->viewport()->width()) << "its end is in view";

    press(form, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(memo->viewport()->rect().contains(memo->cursorRect()))
        << "the caret's line is in view";
    EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
    EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
}

// Clicked, it leaves the focus where it was; Tab passes it by (see the tab
// order case above).
TEST_F(LayerTest, ALabelNeverTakesTheFocus)
{
    QTest::mouseClick(form->Label1, Qt::LeftButton);
    EXPECT_EQ(focused(), form->Button1);
}

TEST_F(LayerTest, ALabelCaptionsTheNearestFieldBelowItForAScreenReader)
{
    using uitest::related;
    const std::vector<QObject *> label{form->Label1}, edit{form->Edit1};
    EXPECT_EQ(related(form->Edit1, QAccessible::Label), label);
    EXPECT_EQ(related(form->Label1, QAccessible::Labelled), edit);
    // The memo lies below the field: it is named by the label, as the
    // nearest text above it, but the label is the field's caption.
    EXPECT_TRUE(related(form->Memo1, QAccessible::Label).empty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Memo1)->text(QAccessible::Name),
              form->Label1->text());
    for (QObject *object :
         {static_cast<QObject *>(form->Label1), static_cast<QObject *>(form->Edit1)})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name),
                  QStringLiteral("Имя & фамилия:"))
            << object->objectName().toStdString();
}

// A label related to a field is, for Qt, an access key's owner; the '&' in
// its caption must still be shown as written and move the focus nowhere.
TEST_F(LayerTest, ARelatedLabelShowsItsAmpersandAndGivesNoAccessKey)
{
    QLabel plain(form->Label1->text());
    plain.setTextFormat(Qt::PlainText);
    plain.setAlignment(form->Label1->alignment());
    plain.setMargin(0);
    plain.setIndent(0);
    plain.setAutoFillBackground(true);
    plain.setFont(form->Label1->font());
    plain.setPalette(form->Label1->palette());
    plain.resize(form->Label1->size());
    EXPECT_EQ(form->Label1->grab().toImage(), plain.grab().toImage());

    // The caption's '&' stands before a space: Alt+Space would be its key.
    press(form, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(focused(), form->Button1);
}

// A handler that reaches into another window before showing it finds that
// window built, even when it runs before the main window's first frame.
TEST(LayerDeferredBuildTest, AHandlerFindsEveryOtherWindowBuilt)
{
    TLayerForm *form = nullptr;
    TLayerForm *second = nullptr;
    Application->CreateForm(form);
    Application->CreateForm(second);
    form->Show();
    ASSERT_FALSE(second->isBuilt()) << "the case must start before the second window is built";
    QString seen;
    form->onButton1 = [&] {
        seen = second->Edit1 ? second->Edit1->objectName() : QStringLiteral("no Edit1");
    };
    press(form, Qt::Key_Return);
    EXPECT_EQ(form->clicks, 1);
    EXPECT_EQ(seen, QStringLiteral("Edit1"));
}

TEST_F(LayerTest, WindowTakesItsOuterGeometryAndCaptionFromTheDefinition)
{
    EXPECT_EQ(form->frameGeometry(), QRect(100, 80, 300, 260));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Проверка & слоя"));
    EXPECT_EQ(form->font().pixelSize(), 11);
}

// The window's own scroll bars, not those inside its controls.
QScrollBar *windowScrollBar(QWidget *window, Qt::Orientation orientation)
{
    for (QScrollBar *bar : window->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly))
        if (bar->orientation() == orientation)
            return bar;
    return nullptr;
}

TEST_F(LayerTest, AWindowSmallerThanItsControlsScrolls)
{
    QWidget *client = form->Button1->parentWidget();
    const QRect buttonGeometry = form->Button1->geometry();
    // A window that fits its controls has no scroll bars at all, and its
    // controls' area fills it.
    EXPECT_EQ(windowScrollBar(form, Qt::Vertical), nullptr);
    EXPECT_EQ(client->geometry(), form->rect());

    form->resize(120, 100);
    QScrollBar *vertical = windowScrollBar(form, Qt::Vertical);
    QScrollBar *horizontal = windowScrollBar(form, Qt::Horizontal);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_TRUE(horizontal->isVisible());
    EXPECT_EQ(form->Button1->geometry(), buttonGeometry);
    // The bars sit at the window's edges and scroll as far as the controls reach.
    EXPECT_EQ(vertical->geometry().right(), form->width() - 1);
    EXPECT_EQ(horizontal->geometry().bottom(), form->height() - 1);
    EXPECT_EQ(vertical->maximum(), 225 - (form->height() - horizontal->height()));
    // The square between the two bars is the window's own: no control
    // scrolled under it shows through.
    const QPoint corner(vertical->geometry().center().x(), horizontal->geometry().center().y());
    QWidget *atCorner = form->childAt(corner);
    ASSERT_NE(atCorner, nullptr);
    EXPECT_TRUE(atCorner != client && !client->isAncestorOf(atCorner))
        << "the corner shows " << atCorner->metaObject()->className();

    // Tabbing to a control out of sight scrolls it into view.
    form->Memo1->setFocus(Qt::TabFocusReason);
    press(form, Qt::Key_Tab);
    press(form, Qt::Key_Tab);
    ASSERT_EQ(focused(), form->Button1);
    EXPECT_GT(vertical->value(), 0);
    const int top = form->Button1->mapTo(form, QPoint(0, 0)).y();
    EXPECT_GE(top, 0);
    EXPECT_LE(top + form->Button1->height(), form->height() - horizontal->height())
        << "the focused button lies below what can be seen";

    // The wheel scrolls back up, a page at most for each turn.
    const int scrolled = vertical->value();
    QWheelEvent up(QPointF(10, 10), form->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form, &up);
    EXPECT_LT(vertical->value(), scrolled);
    EXPECT_EQ(client->y(), -vertical->value());

    // Made large again, it has no scroll bars, and the controls are where
    // they were at the start.
    form->resize(300, 260);
    EXPECT_FALSE(vertical->isVisible());
    EXPECT_FALSE(horizontal->isVisible());
    EXPECT_EQ(client->geometry(), form->rect());
}

TEST_F(LayerTest, AWindowShownAgainReturnsTheFocusToTheControlLastUsed)
{
    press(form, Qt::Key_Tab);
    press(form, Qt::Key_Tab);
    ASSERT_EQ(focused(), form->Memo1);
    form->Hide();
    second->Show();
    ASSERT_TRUE(uitest::waitActive(second));
    EXPECT_EQ(focused(), second->Button1);
    second->Hide();
    form->Show();
    ASSERT_TRUE(uitest::waitActive(form));
    EXPECT_EQ(focused(), form->Memo1);
}

TEST_F(LayerTest, MessageBoxIsModalWithOneOkButtonAndReturnsFocus)
{
    ASSERT_EQ(focused(), form->Button1);
    Notice notice;
    int clicksWhileUp = -1;
    uitest::answerNextNotice(notice, Qt::Key_Return, [&](QMessageBox *) {
        press(form, Qt::Key_Space);
        press(form, Qt::Key_Tab);
        clicksWhileUp = form->clicks;
    });
    const int result = Application->MessageBox("Текст уведомления", " ", 0);
    EXPECT_TRUE(notice.seen);
    EXPECT_EQ(notice.title, QStringLiteral(" "));
    EXPECT_EQ(notice.text, QStringLiteral("Текст уведомления"));
    EXPECT_EQ(notice.icon, QMessageBox::NoIcon);
    EXPECT_EQ(notice.buttons.size(), 1);
    EXPECT_EQ(notice.owner, form);
    EXPECT_EQ(clicksWhileUp, 0);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(focused(), form->Button1);
}

TEST_F(LayerTest, MessageBoxFlagsChooseButtonsIconAndResult)
{
    struct Case
    {
        int flags;
        Qt::Key key;
        int buttons;
        QMessageBox::Icon icon;
        int result;
    };
    const Case cases[] = {
        {0x00, Qt::Key_Escape, 1, QMessageBox::NoIcon, 1},
        {0x01, Qt::Key_Escape, 2, QMessageBox::NoIcon, 2},
        {0x24, Qt::Key_Return, 2, QMessageBox::Question, 6},
        {0x30, Qt::Key_Return, 1, QMessageBox::Warning, 1},
        {0x42, Qt::Key_Return, 3, QMessageBox::Information, 3},
    };
    for (const Case &c : cases) {
        Notice notice;
        uitest::answerNextNotice(notice, c.key);
        EXPECT_EQ(Application->MessageBox("?", "Вопрос", c.flags), c.result) << c.flags;
        EXPECT_EQ(notice.buttons.size(), c.buttons) << c.flags;
        EXPECT_EQ(notice.icon, c.icon) << c.flags;
    }
}

TEST_F(LayerTest, AFailingHandlerIsReportedAndTheProgramGoesOn)
{
    form->Button2->setFocus(Qt::TabFocusReason);
    Notice notice;
    uitest::answerNextNotice(notice);
    press(form, Qt::Key_Return);
    EXPECT_TRUE(notice.seen);
    EXPECT_EQ(notice.icon, QMessageBox::Critical);
    EXPECT_EQ(notice.title, Application->Title());
    EXPECT_EQ(notice.text, QStringLiteral("Сбой в обработчике"));
    EXPECT_EQ(notice.buttons.size(), 1);
    EXPECT_FALSE(Application->Terminated());
    ASSERT_TRUE(uitest::waitActive(form));
    form->Button1->setFocus(Qt::TabFocusReason);
    press(form, Qt::Key_Return);
    EXPECT_EQ(form->clicks, 1);
}

TEST_F(LayerTest, CloseHidesASecondaryWindowAndEndsTheProgramOnTheMainOne)
{
    second->Show();
    second->Close();
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(Application->Terminated());
    second->Close();
    EXPECT_FALSE(Application->Terminated());
    form->Close();
    EXPECT_TRUE(Application->Terminated());
    // Windows live until the application object goes.
    EXPECT_TRUE(form->isVisible());
}

TEST_F(LayerTest, ACloseRequestFromOutsideOnAnyWindowEndsTheProgram)
{
    form->Hide();
    second->Show();
    ASSERT_TRUE(uitest::waitActive(second));
    second->windowHandle()->close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(second->isVisible());
}

struct TitleCase
{
    const char *path;
    const char *title;
};

TEST(TitleTest, TitleIsTheFileNameCutAtItsFirstDotWithTheRestInLowerCase)
{
    const TitleCase cases[] = {
        {"/usr/bin/enrolment", "enrolment"},
        {"/opt/Enrolment.bin", "Enrolment"},
        {"ENROL.EXE", "Enrol"},
        {"/srv/a.b.c", "a"},
        {"/home/u/ПРИЁМ.x", "Приём"},
        {"/opt/.hidden", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TApplication::titleFromFileName(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.title))
            << c.path;
}

// Qt's own drawing of a short text, with its caret rectangle in reach.
struct ReferenceEdit : TEdit
{
    using QLineEdit::cursorRect;
    using TEdit::TEdit;
};

// A long text is drawn by the field itself; it must look and answer the
// mouse as Qt's own drawing of the same characters would.
class LongTextTest : public LayerTest
{
protected:
    void SetUp() override
    {
        LayerTest::SetUp();
        form->Button1->setFocus(Qt::TabFocusReason);
        edit = form->Edit1;
        edit->setText(QString(20000, u'ж') + QStringLiteral(" Иванов Пётр"));
        edit->end(false);
        image = edit->grab().toImage();
    }

    QString visible() const { return edit->text().mid(TEditProbe(*edit).firstVisibleCharacter()); }

    TEdit *edit = nullptr;
    QImage image;
};

TEST_F(LongTextTest, ShowsTheEndWhereTheCaretIsAsQtWouldDrawIt)
{
    ASSERT_GT(TEditProbe(*edit).firstVisibleCharacter(), 19000);
    TEdit reference(form->Edit1->parentWidget());
    reference.setGeometry(edit->geometry());
    reference.setText(visible());
    reference.show();
    EXPECT_EQ(image, reference.grab().toImage());

    // With the focus, the caret too: at the end of the text.
    edit->setFocus(Qt::MouseFocusReason);
    edit->end(false);
    const QImage focused = edit->grab().toImage();
    EXPECT_NE(focused, image);
    reference.setFocus(Qt::MouseFocusReason);
    reference.end(false);
    EXPECT_EQ(focused, reference.grab().toImage());

    // Home scrolls back to the very beginning.
    edit->setFocus(Qt::MouseFocusReason);
    edit->home(false);
    const QImage atHome = edit->grab().toImage();
    EXPECT_EQ(TEditProbe(*edit).firstVisibleCharacter(), 0);
    reference.setText(edit->text().left(400));
    reference.setFocus(Qt::MouseFocusReason);
    reference.home(false);
    EXPECT_EQ(atHome, reference.grab().toImage());
}

TEST_F(LongTextTest, MouseClicksDragsAndDoubleClicksFindTheCharactersUnderThem)
{
    const int first = TEditProbe(*edit).firstVisibleCharacter();
    const QString shown = visible();
    // Where Qt's own drawing of the visible part puts each caret position.
    ReferenceEdit reference(form->Edit1->parentWidget());
    reference.setGeometry(edit->geometry());
    reference.setText(shown);
    reference.show();
    auto xOf = [&](int index) {
        reference.setCursorPosition(index);
        return reference.cursorRect().center().x();
    };

    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(xOf(3), edit->height() / 2));
    EXPECT_EQ(edit->cursorPosition(), first + 3);

    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(xOf(2), edit->height() / 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(xOf(10), edit->height() / 2),
                     edit->mapToGlobal(QPointF(xOf(10), edit->height() / 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(xOf(10), edit->height() / 2));
    EXPECT_EQ(edit->selectionStart(), first + 2);
    EXPECT_EQ(edit->selectionLength(), 8);

    const int inName = int(shown.indexOf(QStringLiteral("Иванов"))) + 2;
    QTest::mouseDClick(edit, Qt::LeftButton, {}, QPoint(xOf(inName), edit->height() / 2));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Иванов"));
}
