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
    EXPECT_TRUE(uitest::contextMenuTexts(form->Edit1).contains(QStringLiteral("Select All")));
    EXPECT_EQ(uitest::noticeTexts([] {
                  Application->MessageBox(QStringLiteral("Сообщение"), QStringLiteral(" "), 0);
              }),
              QStringList{QStringLiteral("OK")});
}

} // namespace
