// Built with a qt.conf that points Qt at a folder without translations, as
// on a system where Qt's Russian texts are not installed: the program still
// starts, and Qt's own texts stay in Qt's English.

#include "LayerForm.h"
#include "QtTexts.h"
#include "TApplication.h"

#include <QFileInfo>
#include <QLibraryInfo>

#include <gtest/gtest.h>

namespace {

TEST(QtEnglishTest, WithoutTheTranslationTheProgramStartsInQtsEnglish)
{
    ASSERT_FALSE(QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                   QStringLiteral("/qtbase_ru.qm")));
    TLayerForm *form = nullptr;
    Application->CreateForm(form);
    form->Show();
    ASSERT_TRUE(uitest::waitActive(form));
    QStringList menu, notice;
    ASSERT_NO_FATAL_FAILURE(menu = uitest::contextMenuTexts(form->Edit1));
    EXPECT_TRUE(menu.contains(QStringLiteral("Select All")));
    ASSERT_NO_FATAL_FAILURE(notice = uitest::noticeTexts([] {
                                Application->MessageBox(QStringLiteral("Сообщение"),
                                                        QStringLiteral(" "), 0);
                            }));
    EXPECT_EQ(notice, QStringList{QStringLiteral("OK")});
}

} // namespace
