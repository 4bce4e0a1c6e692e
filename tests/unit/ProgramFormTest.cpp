// The program's own definitions pass the checker against their window
// classes, and only against those.

#include "FormChecker.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct ProgramForm
{
    const char *file;
    const QMetaObject *formClass;
    // A window class that the same definition must be refused for.
    const QMetaObject *otherClass;
};

void PrintTo(const ProgramForm &form, std::ostream *out)
{
    *out << form.file;
}

class ProgramFormTest : public testing::TestWithParam<ProgramForm>
{};

TEST_P(ProgramFormTest, PassesTheCheckForItsOwnClassOnly)
{
    const QString name = QLatin1StringView(GetParam().file);
    QFile file(QStringLiteral(PROGRAM_FORMS_DIR "/") + name);
    // Without this stop an unreadable file would reach the checker as an empty definition.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().file;
    const QByteArray source = file.readAll();

    // The checker gets only the class's meta-object, so no window is created here.
    const auto error = platform::checkForm(source, *GetParam().formClass, name);
    // The streamed text is evaluated only when the expectation fails, which is just when there is
    // an error to dereference.
    EXPECT_FALSE(error.has_value()) << error->toString().toStdString();
    EXPECT_TRUE(platform::checkForm(source, *GetParam().otherClass, name).has_value());
}

// The wrong classes go round in a ring: Unit1 is tried against TForm2, Unit2 against TForm3 and
// Unit3 against TForm1.
INSTANTIATE_TEST_SUITE_P(
    Program, ProgramFormTest,
    testing::Values(ProgramForm{"Unit1.form", &TForm1::staticMetaObject, &TForm2::staticMetaObject},
                    ProgramForm{"Unit2.form", &TForm2::staticMetaObject, &TForm3::staticMetaObject},
                    ProgramForm{"Unit3.form", &TForm3::staticMetaObject,
                                &TForm1::staticMetaObject}),
    [](const auto &info) {
        // The dot is not allowed in a test name, so "Unit1.form" is cut to "Unit1".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

} // namespace
