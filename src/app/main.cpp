#include "views/QuorvaneStyle.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationDomain(QStringLiteral("local"));
    QuorvaneStyle::apply(app);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane"));
    auto *label = new QLabel(QObject::tr("Quorvane"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(960, 640);
    window.show();
    return app.exec();
}
