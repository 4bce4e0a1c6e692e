// Every faulty definition in forms/bad is loaded into a test window; the
// message it produces must be exactly the one in the .expected file beside it.
// With ENROLMENT_REGENERATE_EXPECTED set, the messages are written into the
// .expected files instead, for a review of what changed before committing.

#include "FormBuilder.h"
#include "TestForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cctype>

namespace {

QString badFormsDir()
{
    return QStringLiteral(FORMS_DIR "/bad");
}

std::vector<std::string> badFormNames()
{
    std::vector<std::string> names;
    const QStringList files =
        QDir(badFormsDir()).entryList({QStringLiteral("*.form")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names.push_back(QFileInfo(file).completeBaseName().toStdString());
    return names;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

class BadFormTest : public testing::TestWithParam<std::string>
{};

bool regenerating()
{
    return qEnvironmentVariableIsSet("ENROLMENT_REGENERATE_EXPECTED");
}

TEST_P(BadFormTest, ReportsTheExpectedMessage)
{
    const QString name = QString::fromStdString(GetParam());
    const QByteArray source = readFile(badFormsDir() + u'/' + name + QStringLiteral(".form"));
    const QString expectedPath = badFormsDir() + u'/' + name + QStringLiteral(".expected");

    TTestForm form;
    const auto error = platform::FormBuilder::load(form, source, name + QStringLiteral(".form"));
    ASSERT_TRUE(error.has_value()) << "the definition was accepted";
    if (regenerating()) {
        QFile file(expectedPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(error->toString().toUtf8() + '\n');
        GTEST_SKIP() << "wrote " << expectedPath.toStdString();
    }
    const QString expected = QString::fromUtf8(readFile(expectedPath)).trimmed();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(error->toString().toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Folder, BadFormTest, testing::ValuesIn(badFormNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Guards the test above against a folder that went missing or lost its files.
TEST(BadFormFolder, HoldsADefinitionForEveryExpectedMessage)
{
    const QStringList expected =
        QDir(badFormsDir()).entryList({QStringLiteral("*.expected")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(size_t(expected.size()), badFormNames().size());
    for (const QString &file : expected)
        EXPECT_TRUE(QFileInfo::exists(badFormsDir() + u'/' + QFileInfo(file).completeBaseName() +
                                      QStringLiteral(".form")))
            << file.toStdString();
}

} // namespace
