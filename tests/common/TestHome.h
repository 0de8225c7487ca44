/*
 * Holds a temporary home for the life of one object and supplies main() macros that create it
 * before anything else. QTemporaryDir removes the tree when the object dies, after the destructor
 * body has run. In both macros the home is declared first. The environment is therefore set before
 * the application or the test object reads it, and the home outlives both, because they are
 * destroyed in reverse order.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Points HOME and the XDG directories at a fresh temporary directory for the life of the
// object, so tests never read or write the real home directory.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    // path() is empty when QTemporaryDir could not create the directory.
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    // HOME as it was before construction, which the destructor restores.
    QByteArray m_oldHome;
};

// QTEST_GUILESS_MAIN / QTEST_MAIN with a temporary HOME that exists before the test object.
#define QUORVANE_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        TestHome home;                                                                                       \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// Same as the macro above, but with a QCoreApplication and without the 96 DPI attribute, for tests
// that need no widgets.
#define QUORVANE_TEST_GUILESS_MAIN(TestObject)                                                               \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        TestHome home;                                                                                       \
        QCoreApplication app(argc, argv);                                                                    \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
