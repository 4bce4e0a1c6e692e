// The windows after the main window are built once it is on screen. These
// cases start the program without waiting for that and act at once, as a
// person pressing a key in the program's first millisecond would: whatever
// they reach must be whole, exactly as if it had been built at start-up.
// ctest runs every case in a process of its own.

#include "FormBuilder.h"
#include "FormDefinitions.h"
#include "LayerForm.h"
#include "ProgramWindows.h"
#include "UiTest.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window and every control of it with what a person could tell it by,
// one a line. The controls are looked at first: reading the design or the
// tab order would build a window that is not built yet.
std::string describe(const TForm &form)
{
    QStringList lines{form.windowTitle()};
    for (const QWidget *control : form.findChildren<QWidget *>()) {
        // Qt's own parts of a window are named by Qt.
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_"))
            continue;
        const QRect r = control->geometry();
        QString text = control->property("text").toString();
        lines << QStringLiteral("%1 %2 %3,%4 %5x%6 %7%8")
                     .arg(control->objectName(),
                          QLatin1StringView(control->metaObject()->className()))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(text,
                          control->isVisibleTo(&form) ? QString() : QStringLiteral(" hidden"));
    }
    lines.sort();
    const QRect bounds = form.design().bounds;
    lines << QStringLiteral("%1,%2 %3x%4")
                 .arg(bounds.x())
                 .arg(bounds.y())
                 .arg(bounds.width())
                 .arg(bounds.height());
    for (const QWidget *stop : form.tabStops())
        lines << QStringLiteral("tab stop ") + stop->objectName();
    return lines.join(u'\n').toStdString();
}

// The window is as the same window built on its own from its definition,
// as start-up built every window before.
template <class T> void expectAsFreshlyBuilt(const T &window)
{
    T reference;
    const QString path = platform::FormDefinitions::resources().pathOf(
        QLatin1StringView(T::staticMetaObject.className()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    ASSERT_FALSE(
        platform::FormBuilder::load(reference, file.readAll(), QFileInfo(path).fileName()));
    EXPECT_EQ(describe(window), describe(reference));
}

void createProgramWindows()
{
    Application->Initialize();
    for (const ProgramForm &form : ProgramForms)
        form.create();
}

} // namespace

TEST(DeferredBuildTest, AKeyBeforeTheFirstFrameFindsTheTaskWindowWhole)
{
    createProgramWindows();
    Form1->Show();
    ASSERT_FALSE(Form2->isBuilt()) << "the case must start before the task windows are built";

    uitest::press(Form1, Qt::Key_Return);
    EXPECT_EQ(uitest::visibleForms(), std::vector<TForm *>{Form2});
    ASSERT_NO_FATAL_FAILURE(expectAsFreshlyBuilt(*Form2));
    ASSERT_TRUE(uitest::waitActive(Form2));
    EXPECT_EQ(QApplication::focusWidget(), Form2->Button1);

    // And back: the main menu was whole from the start.
    uitest::press(Form2, Qt::Key_Return);
    EXPECT_EQ(uitest::visibleForms(), std::vector<TForm *>{Form1});
}

TEST(DeferredBuildTest, EveryWindowIsBuiltOnceTheMainWindowIsDrawnWithoutAnyInput)
{
    createProgramWindows();
    ASSERT_FALSE(Application->allFormsBuilt());
    Form1->Show();
    EXPECT_TRUE(QTest::qWaitFor([] { return Application->allFormsBuilt(); }));
    ASSERT_NO_FATAL_FAILURE(expectAsFreshlyBuilt(*Form2));
    ASSERT_NO_FATAL_FAILURE(expectAsFreshlyBuilt(*Form3));
}

TEST(DeferredBuildTest, AWindowShownByAnyMeansIsWhole)
{
    createProgramWindows();
    ASSERT_FALSE(Form3->isBuilt());
    Form3->show();
    EXPECT_TRUE(Form3->isVisible());
    ASSERT_NO_FATAL_FAILURE(expectAsFreshlyBuilt(*Form3));
}

TEST(DeferredBuildTest, AWindowsDesignAndTabOrderAreThereBeforeItIsBuilt)
{
    createProgramWindows();
    ASSERT_FALSE(Form2->isBuilt());
    EXPECT_EQ(Form2->design().caption, QStringLiteral("Сформировать списки студенческих групп"));
    EXPECT_EQ(Form2->tabStops().size(), size_t(4));
    ASSERT_NO_FATAL_FAILURE(expectAsFreshlyBuilt(*Form2));
}
