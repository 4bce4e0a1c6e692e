// How a window class finds its definition among files: by the class its
// top-level object names, the first of two wins, and the second is reported
// with the place of its class name.

#include "FormDefinitions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FormDefinitionsTest : public testing::Test
{
protected:
    // Writes a definition file and tells its path.
    void write(const char *name, const QByteArray &text, QString &path)
    {
        path = m_dir.filePath(QLatin1StringView(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    QTemporaryDir m_dir;
};

TEST_F(FormDefinitionsTest, FindsEachClassByItsTopLevelObject)
{
    QString first, second, broken, noColon;
    ASSERT_NO_FATAL_FAILURE(write("a.form", "// comment\nobject Form1: TForm1\nend\n", first));
    ASSERT_NO_FATAL_FAILURE(
        write("b.form", "OBJECT Form2 : TForm2\n  Caption = 'x'\nend\n", second));
    ASSERT_NO_FATAL_FAILURE(write("c.form", "objekt Form3: TForm3\nend\n", broken));
    ASSERT_NO_FATAL_FAILURE(write("d.form", "object Form4 TForm4\nend\n", noColon));
    const platform::FormDefinitions definitions({first, second, broken, noColon});

    EXPECT_EQ(definitions.pathOf(QStringLiteral("TForm1")), first);
    EXPECT_EQ(definitions.pathOf(QStringLiteral("TForm2")), second);
    EXPECT_TRUE(definitions.pathOf(QStringLiteral("TForm3")).isEmpty());
    EXPECT_TRUE(definitions.pathOf(QStringLiteral("TForm4")).isEmpty());
    EXPECT_TRUE(definitions.pathOf(QStringLiteral("Form1")).isEmpty());
    EXPECT_TRUE(definitions.duplicates().empty());
}

TEST_F(FormDefinitionsTest, ASecondDefinitionOfAClassIsReportedAndTheFirstKept)
{
    QString first, second;
    ASSERT_NO_FATAL_FAILURE(write("Unit1.form", "object Form1: TForm1\nend\n", first));
    ASSERT_NO_FATAL_FAILURE(write("Unit4.form", "\nobject Other:  TForm1\nend\n", second));
    const platform::FormDefinitions definitions({first, second});

    EXPECT_EQ(definitions.pathOf(QStringLiteral("TForm1")), first);
    ASSERT_EQ(definitions.duplicates().size(), 1u);
    EXPECT_EQ(definitions.duplicates().front().toString().toStdString(),
              "Unit4.form:2:16: class 'TForm1' is already defined in Unit1.form");
}

} // namespace
