// The program's own definitions pass the checker against their window
// classes, and only against those.

#include "FormChecker.h"
#include "FormDefinitions.h"
#include "ProgramForms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// The definition of a window class among the program's files, found as the
// program finds it among its resources.
QString definitionOf(const QMetaObject &formClass)
{
    static const platform::FormDefinitions definitions = [] {
        const QDir dir(QStringLiteral(PROGRAM_FORMS_DIR));
        QStringList paths;
        for (const QString &name : dir.entryList({QStringLiteral("*.form")}, QDir::Files))
            paths << dir.filePath(name);
        return platform::FormDefinitions(paths);
    }();
    return definitions.pathOf(QLatin1StringView(formClass.className()));
}

class ProgramFormTest : public testing::TestWithParam<size_t>
{};

TEST_P(ProgramFormTest, PassesTheCheckForItsOwnClassOnly)
{
    const QMetaObject &formClass = *ProgramForms[GetParam()].formClass;
    // Another window of the program, whose class the definition is not of.
    const QMetaObject &otherClass =
        *ProgramForms[(GetParam() + 1) % std::size(ProgramForms)].formClass;
    const QString path = definitionOf(formClass);
    ASSERT_FALSE(path.isEmpty()) << formClass.className();
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray source = file.readAll();

    const auto error = platform::checkForm(source, formClass, name);
    EXPECT_FALSE(error.has_value()) << error->toString().toStdString();
    EXPECT_TRUE(platform::checkForm(source, otherClass, name).has_value());
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramFormTest,
                         testing::Range(size_t(0), std::size(ProgramForms)), [](const auto &info) {
                             const QString path = definitionOf(*ProgramForms[info.param].formClass);
                             return QFileInfo(path).completeBaseName().toStdString();
                         });

} // namespace
