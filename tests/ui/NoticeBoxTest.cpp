// The notice box comes back when a window manager minimises it while the
// program's window stays on screen, since that window takes no input then.
// The desktop test does the same under real window managers.

#include "LayerForm.h"
#include "TApplication.h"
#include "UiTest.h"

#include <gtest/gtest.h>

namespace {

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
