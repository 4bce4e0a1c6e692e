// Every text that Qt itself shows in the program's windows is Russian, in
// whatever locale the program runs (ctest runs this file in a German one),
// and without Qt's translation the program carries on in Qt's English.

#include "QtTexts.h"
#include "LayerForm.h"
#include "QtTranslation.h"
#include "TApplication.h"
#include "UiTest.h"

#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool isRussian(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

class QtTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->CreateForm(form);
        form->Show();
        ASSERT_TRUE(uitest::waitActive(form));
    }

    TLayerForm *form = nullptr;
};

struct TextsCase
{
    const char *name;
    QStringList (*texts)(TLayerForm *form);
};

const TextsCase Cases[] = {
    {"single-line field's context menu",
     [](TLayerForm *form) {
         form->Edit1->setText(QStringLiteral("текст"));
         form->Edit1->selectAll();
         return uitest::contextMenuTexts(form->Edit1);
     }},
    {"multi-line field's context menu",
     [](TLayerForm *form) {
         form->Memo1->setPlainText(QStringLiteral("текст"));
         form->Memo1->selectAll();
         return uitest::contextMenuTexts(form->Memo1->viewport());
     }},
    {"window scroll bar's context menu",
     [](TLayerForm *form) {
         // A window has scroll bars only while it is smaller than its controls.
         form->resize(60, 60);
         QStringList texts;
         for (QScrollBar *bar : form->findChildren<QScrollBar *>(Qt::FindDirectChildrenOnly))
             texts += uitest::contextMenuTexts(bar);
         return texts;
     }},
    {"notice box",
     [](TLayerForm *) {
         return uitest::noticeTexts(
             [] { Application->MessageBox(QStringLiteral("Сообщение"), QStringLiteral(" "), 0); });
     }},
    {"error box",
     [](TLayerForm *form) {
         return uitest::noticeTexts([form] { QTest::mouseClick(form->Button2, Qt::LeftButton); });
     }},
};

TEST_F(QtTextsTest, EveryTextQtShowsIsRussianWhateverTheLocale)
{
    // The locale this runs in is not Russian, so it cannot be what chose
    // the language.
    ASSERT_NE(QLocale::system().language(), QLocale::Russian);
    for (const TextsCase &c : Cases) {
        SCOPED_TRACE(c.name);
        QStringList texts;
        ASSERT_NO_FATAL_FAILURE(texts = c.texts(form));
        EXPECT_FALSE(texts.isEmpty());
        for (const QString &text : texts)
            EXPECT_TRUE(isRussian(text)) << text.toStdString();
    }
}

TEST(QtTranslationTest, WithoutTheTranslationQtKeepsItsEnglish)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(platform::installQtTranslation(*QCoreApplication::instance(), empty.path()));
    // The one the program installed at its start is still there.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}

} // namespace
