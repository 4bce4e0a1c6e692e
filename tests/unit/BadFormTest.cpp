// Every faulty definition in forms/bad is loaded into a test window; the
// message it produces must be exactly the one in the .expected file beside it.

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
    // FORMS_DIR has to be a string literal, since it is joined to "/bad" at compile time.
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
    // ADD_FAILURE records the failure and goes on, as a function returning a value cannot use
    // ASSERT. The caller then gets an empty array.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

class BadFormTest : public testing::TestWithParam<std::string>
{};

TEST_P(BadFormTest, ReportsTheExpectedMessage)
{
    const QString name = QString::fromStdString(GetParam());
    const QByteArray source = readFile(badFormsDir() + u'/' + name + QStringLiteral(".form"));
    const QString expected =
        QString::fromUtf8(readFile(badFormsDir() + u'/' + name + QStringLiteral(".expected")))
            .trimmed();
    // An empty or unreadable .expected file stops the test here, before an empty text could be
    // compared with anything.
    ASSERT_FALSE(expected.isEmpty());

    TTestForm form;
    const auto error = platform::FormBuilder::load(form, source, name + QStringLiteral(".form"));
    // This has to be an ASSERT: the next line dereferences the error.
    ASSERT_TRUE(error.has_value()) << "the definition was accepted";
    EXPECT_EQ(error->toString().toStdString(), expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Folder, BadFormTest, testing::ValuesIn(badFormNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "a-b" becomes "a_b". Two files whose names differ only in
                             // such characters would clash.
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
    // Equal counts, together with a definition found for each message below, leave no definition
    // without its message.
    EXPECT_EQ(size_t(expected.size()), badFormNames().size());
    for (const QString &file : expected)
        EXPECT_TRUE(QFileInfo::exists(badFormsDir() + u'/' + QFileInfo(file).completeBaseName() +
                                      QStringLiteral(".form")))
            << file.toStdString();
}

} // namespace
